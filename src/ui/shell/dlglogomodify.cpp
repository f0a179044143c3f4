/*
 * Lets the user pick a PNG file and replaces the user logo with it, refusing any image beyond
 * LogoHelper's limits. The size is checked first from the file's header and again after decoding.
 * The dialog asks before overwriting an existing logo and emits sig_onUpdateLogo after a
 * successful copy.
 */
#include "ui/shell/dlglogomodify.h"
#include "ui_dlglogomodify.h"

#include "core/common/gfunction.h"
#include "core/common/logging.h"
#include "ui/common/messagebox.h"
#include "ui/shell/logohelper.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLayout>
#include <QStandardPaths>

DlgLogoModify::DlgLogoModify(QWidget *parent) : QDialog(parent), m_ui(new Ui::DlgLogoModify)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The dialog takes its layout's size hint and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

DlgLogoModify::~DlgLogoModify()
{
    delete m_ui;
}

void DlgLogoModify::on_btnUpload_clicked()
{
    // The first browse starts in the pictures folder; later ones start in the folder of the last
    // chosen file.
    if (m_strLastDir.isEmpty())
        m_strLastDir = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString file =
        QFileDialog::getOpenFileName(this, tr("Open"), m_strLastDir, tr("Image Files (*.png)"));
    if (file.isEmpty())
        return;
    m_strLastDir = QFileInfo(file).absolutePath();
    UploadLogo(file);
}

bool DlgLogoModify::UploadLogo(const QString &strFile)
{
    const QString target = LogoHelper::UserLogoPath();

    QImageReader reader(strFile);
    // The file's header tells the size: a picture beyond the limits is refused before its
    // pixels are decoded, however large it claims to be.
    const QSize declared = reader.size();
    // If the header declares no size, the check waits for the decoded image below.
    if (declared.isValid() && !LogoHelper::FitsLimits(declared)) {
        qCInfo(lcUi) << "logo image width:" << declared.width() << "height:" << declared.height();
        ShowCriticalBox(this, tr("Error"), tr("Upload logo image size is larger than the specified size."));
        return false;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        // An unreadable file would otherwise pass the size check as 0 x 0.
        qCWarning(lcUi) << "@@@ cannot read image" << strFile << reader.errorString();
        ShowCriticalBox(this, tr("Error"), tr("The selected file is not a readable PNG image."));
        return false;
    }
    qCInfo(lcUi) << "logo image width:" << image.width() << "height:" << image.height();
    // This second check covers images whose header gave no size.
    if (!LogoHelper::FitsLimits(image.size())) {
        ShowCriticalBox(this, tr("Error"), tr("Upload logo image size is larger than the specified size."));
        return false;
    }

    // Answering No, or closing the question, keeps the old logo and copies nothing.
    if (QFileInfo::exists(target) &&
        ShowQuestionBox(this, tr("Confirm"), tr("The file already exists, is it replaced?"),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        qCInfo(lcUi) << "copy file failed!";
        return false;
    }
    // Replaced atomically: a failed copy keeps the old logo instead of leaving none.
    if (!CopyFileTo(strFile, target, true)) {
        qCWarning(lcUi) << "copy file failed!";
        return false;
    }
    emit sig_onUpdateLogo();
    return true;
}
