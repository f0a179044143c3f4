#pragma once

#include <QDialog>

namespace Ui {
class DlgLogin;
}

// The password login shown before the main window. m_bLoggedIn is set only when the
// password was right; closing the dialog any other way leaves it false.
class DlgLogin : public QDialog
{
    Q_OBJECT
public:
    explicit DlgLogin(QWidget *parent = nullptr);
    ~DlgLogin() override;

    bool m_bLoggedIn = false;

private slots:
    void on_btnLogin_clicked();

private:
    Ui::DlgLogin *m_ui;
};
