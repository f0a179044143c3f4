/*
 * Checks the typed password by digest, against the stored digest or, when none is stored, against
 * the default digest. On that first success with the default, the default user name and the digest
 * are written to the ini file. A correct password sets m_bLoggedIn and accepts the dialog.
 */
#include "ui/shell/dlglogin.h"
#include "ui_dlglogin.h"

#include "core/common/logging.h"
#include "ui/common/messagebox.h"
#include "ui/shell/userpassword.h"

DlgLogin::DlgLogin(QWidget *parent) : QDialog(parent), m_ui(new Ui::DlgLogin)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(size());
    m_ui->lineEditPassword->setFocus();
}

DlgLogin::~DlgLogin()
{
    delete m_ui;
}

void DlgLogin::on_btnLogin_clicked()
{
    const QString password = m_ui->lineEditPassword->text();
    if (password.isEmpty()) {
        ShowCriticalBox(this, tr("Critical"), tr("User password cannot be empty."));
        return;
    }

    const QString digest = UserPassword::Digest(password);
    const QString stored = UserPassword::StoredDigest();
    // Once a digest is stored, the default password no longer works.
    if (!stored.isEmpty()) {
        if (digest != stored) {
            ShowCriticalBox(this, tr("Critical"), tr("User password error."));
            return;
        }
    } else {
        if (digest != UserPassword::DefaultDigest()) {
            ShowCriticalBox(this, tr("Critical"), tr("User password error."));
            return;
        }
        // First login: from now on the ini file holds the digest.
        if (!UserPassword::StoreUserName(UserPassword::kDefaultUserName) ||
            !UserPassword::StoreDigest(digest))
            qCWarning(lcUi) << "@@@ the login could not be written to the ini file";
    }
    qCInfo(lcUi) << "+++ login accepted";
    m_bLoggedIn = true;
    accept();
}
