#pragma once

#include <QDialog>

namespace Ui {
class DlgPasswordModify;
}

// Changes the application password. The dialog stays open after a change.
class DlgPasswordModify : public QDialog
{
    Q_OBJECT
public:
    explicit DlgPasswordModify(QWidget *parent = nullptr);
    ~DlgPasswordModify() override;

private slots:
    void on_btnOk_clicked();
    void on_btnCancel_clicked();

private:
    Ui::DlgPasswordModify *m_ui;
};
