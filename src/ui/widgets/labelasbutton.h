#pragma once

#include <QColor>
#include <QLabel>

// A label that works as a push button: its background changes colour while the mouse
// is over it and while it is pressed, and releasing the left button over it emits
// clicked().
class LabelAsButton : public QLabel
{
    Q_OBJECT
public:
    explicit LabelAsButton(QWidget *parent = nullptr);
    explicit LabelAsButton(const QString &text, QWidget *parent = nullptr);

    void SetColors(const QColor &normal, const QColor &hover, const QColor &pressed,
                   const QColor &text = QColor(Qt::white));
    QColor CurrentBackground() const { return m_clrCurrent; }

signals:
    void clicked();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void ShowColor(const QColor &background);

    QColor m_clrNormal{37, 121, 180};
    QColor m_clrHover{52, 143, 206};
    QColor m_clrPressed{22, 82, 128};
    QColor m_clrText{Qt::white};
    QColor m_clrCurrent;
    bool m_bHovered = false;
    bool m_bPressed = false;
};
