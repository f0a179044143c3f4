/*
 * Dialog that replaces the stored password digest after checking the old password. The OK slot
 * runs its checks in a fixed order: each of the three fields must be non-empty, the old password
 * must hash to UserPassword's effective digest, and the two new entries must match. The first
 * check that fails shows a message and returns, leaving the dialog open with the fields as typed.
 * Only after StoreDigest succeeds does it show a confirmation and accept.
 */
#include "ui/shell/dlgpasswordmodify.h"
#include "ui_dlgpasswordmodify.h"

#include "core/common/logging.h"
#include "ui/common/messagebox.h"
#include "ui/shell/userpassword.h"

#include <QLayout>

DlgPasswordModify::DlgPasswordModify(QWidget *parent) : QDialog(parent), m_ui(new Ui::DlgPasswordModify)
{
    m_ui->setupUi(this);
    // Clears the title bar's "?" context-help button, which this dialog does not use.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The dialog takes its layout's size hint and cannot be resized by the user.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

DlgPasswordModify::~DlgPasswordModify()
{
    delete m_ui;
}

void DlgPasswordModify::on_btnOk_clicked()
{
    const QString oldPassword = m_ui->lineEditOldPwd->text();
    const QString newPassword = m_ui->lineEditNewPwd1->text();
    const QString confirmation = m_ui->lineEditNewPwd2->text();
    if (oldPassword.isEmpty()) {
        ShowCriticalBox(this, tr("Error"), tr("The old password entered cannot be empty."));
        return;
    }
    if (newPassword.isEmpty()) {
        ShowCriticalBox(this, tr("Error"), tr("The new password entered cannot be empty."));
        return;
    }
    if (confirmation.isEmpty()) {
        ShowCriticalBox(this, tr("Error"),
                        tr("The new password entered for the second time cannot be empty."));
        return;
    }
    // Without a stored digest the default password is the current one, as at the login.
    if (UserPassword::Digest(oldPassword) != UserPassword::EffectiveDigest()) {
        ShowInformationBox(this, tr("Prompt"), tr("The old password entered is incorrect."));
        return;
    }
    // The match is checked only after the old password is accepted, so a wrong old password is
    // reported first even when the new entries also differ.
    if (newPassword != confirmation) {
        ShowCriticalBox(this, tr("Error"), tr("The new password entered twice is inconsistent."));
        return;
    }
    // Only the digest of the new password is handed to StoreDigest. A failed write logs a warning
    // and keeps the dialog open, so the user can try again.
    if (!UserPassword::StoreDigest(UserPassword::Digest(newPassword))) {
        qCWarning(lcUi) << "@@@ the new password could not be written to the ini file";
        ShowCriticalBox(this, tr("Error"), tr("The new password could not be saved."));
        return;
    }
    ShowInformationBox(this, tr("Prompt"), tr("Modify user password successfully."));
    accept(); // done: the dialog goes with the confirmation
}

void DlgPasswordModify::on_btnCancel_clicked()
{
    // QDialog's close path ends in reject(), so exec() in the caller returns Rejected and nothing
    // is stored.
    close();
}
