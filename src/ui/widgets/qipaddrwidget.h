#pragma once

#include <QFrame>
#include <QVector>

class QLineEdit;

// An IPv4 address entry: four number fields (0 to 255) between dots. Typing the third
// digit or a dot moves on to the next field; Backspace in an empty field moves back.
class QIPAddrWidget : public QFrame
{
    Q_OBJECT
public:
    explicit QIPAddrWidget(QWidget *parent = nullptr);

    // "a.b.c.d"; empty while any field is empty.
    QString Text() const;
    // Fills the fields from a valid address and returns true; anything else clears
    // them and returns false.
    bool SetText(const QString &text);
    void Clear();
    bool IsValid() const { return !Text().isEmpty(); }

    QLineEdit *Field(int index) const { return m_vecEdits.value(index); }

signals:
    void textChanged(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void slotOnFieldEdited(int index);
    void MoveTo(int index, bool selectAll);

    QVector<QLineEdit *> m_vecEdits;
};
