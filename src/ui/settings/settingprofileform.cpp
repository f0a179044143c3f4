/*
 * Builds the form shared by the room settings page and the batch panel, and keeps the profile's
 * command lines. A profile comes either as a unit's answer, where TakeProfile asks for a save file
 * and passes on to TakeProfileSavedAs, or from a file through Browse and LoadProfileFile. Both
 * paths end in ReplaceCommands, which parses the bytes into m_listCommands. m_bCopied gates the
 * copy path: BeginCopy clears it, a handled answer sets it, and later answers are dropped. A
 * handled copy shows the tip label for kTipsMs through a one-shot timer that exists only while the
 * tip shows.
 */
#include "ui/settings/settingprofileform.h"

#include "core/common/logging.h"
#include "core/device/hoidev.h"
#include "core/settings/parserrspsyncpfs.h"
#include "ui/common/messagebox.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QLabel *Heading(const QString &strText, QWidget *parent)
{
    auto *label = new QLabel(strText, parent);
    label->setObjectName(QStringLiteral("labelSettingHeading"));
    label->setStyleSheet(QStringLiteral("font:bold 15px; color:#2579B4;"));
    return label;
}

// Every action button gets the same minimum size and a pointing-hand cursor; its object name is
// given as plain text.
QPushButton *Button(const QString &strText, const char *objectName, QWidget *parent)
{
    auto *button = new QPushButton(strText, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setMinimumSize(150, 36);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QFrame *Rule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
} // namespace

SettingProfileForm::SettingProfileForm(QWidget *parent)
    : QWidget(parent), m_pBtnCopy(Button(tr("COPY SETTINGS"), "btnCopy", this)),
      m_pBtnBrowse(Button(tr("BROWSE"), "btnBrowse", this)),
      m_pBtnApply(Button(tr("APPLY"), "btnApply", this)), m_pLabelRoom(new QLabel(this)),
      m_pLabelTips(new QLabel(tr("Settings already copied."), this)), m_pEditPath(new QLineEdit(this)),
      m_pApplyRow(new QHBoxLayout), m_pLowerArea(new QVBoxLayout)
{
    m_pLabelRoom->setObjectName(QStringLiteral("labelSettingRoom"));
    m_pLabelTips->setObjectName(QStringLiteral("labelTips"));
    m_pLabelTips->setStyleSheet(QStringLiteral("color:#35A800; font:bold;"));
    // The tip stays hidden until a copy has been handled.
    m_pLabelTips->hide();
    m_pEditPath->setObjectName(QStringLiteral("lineEditPath"));
    // Read-only: the path changes only through LoadProfileFile.
    m_pEditPath->setReadOnly(true);
    m_pEditPath->setMinimumHeight(32);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(12);

    layout->addWidget(Heading(tr("CHOOSE A ROOM TO COPY SYSTEM SETTINGS"), this));
    auto *copyRow = new QHBoxLayout;
    copyRow->addWidget(m_pLabelRoom);
    copyRow->addWidget(m_pBtnCopy);
    copyRow->addWidget(m_pLabelTips);
    copyRow->addStretch(1);
    layout->addLayout(copyRow);
    layout->addWidget(Rule(this));

    layout->addWidget(Heading(tr("UPLOAD SETTINGS FILE"), this));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_pEditPath, 1);
    fileRow->addWidget(m_pBtnBrowse);
    layout->addLayout(fileRow);
    layout->addWidget(Rule(this));

    layout->addWidget(Heading(tr("CHOOSE A BUILDING / FLOOR / ROOM TO APPLY SETTINGS TO"), this));
    m_pApplyRow->addWidget(m_pBtnApply);
    m_pApplyRow->addStretch(1);
    layout->addLayout(m_pApplyRow);
    // The lower area takes stretch 1, so whatever a page adds there gets the height left over.
    layout->addLayout(m_pLowerArea, 1);
}

void SettingProfileForm::TakeProfile(const QByteArray &profile)
{
    // Checked here as well, so a second answer does not open another save dialog.
    if (m_bCopied)
        return;
    TakeProfileSavedAs(profile, QFileDialog::getSaveFileName(this, tr("Save Config"), QString(),
                                                             tr("Config Files (*.json)")));
}

void SettingProfileForm::TakeProfileSavedAs(const QByteArray &profile, const QString &strFile)
{
    if (m_bCopied)
        return;
    // An empty name means the dialog was cancelled: no file is written, but the answer is still
    // translated.
    if (!strFile.isEmpty()) {
        // The unit's document as it came, byte for byte; a complete file or none.
        QSaveFile file(strFile);
        if (!file.open(QIODevice::WriteOnly)) {
            qCWarning(lcSettings) << "+++Cannot create" << strFile << file.errorString();
            ShowCriticalBox(this, tr("Critical"), tr("Create file failt."));
            // Returning before ReplaceCommands leaves the old lines and m_bCopied false, so a
            // later answer can still be taken.
            return;
        }
        if (file.write(profile) != profile.size() || !file.commit()) {
            qCWarning(lcSettings) << "+++Cannot write" << strFile << file.errorString();
            // The temporary file is dropped, so no partial file is left behind; unlike an open
            // failure, this path goes on to translate the answer and mark the copy handled.
            file.cancelWriting();
            ShowCriticalBox(this, tr("Critical"), tr("Write file failt."));
        }
    }
    ReplaceCommands(profile);
    m_bCopied = true;
    ShowTips();
}

void SettingProfileForm::Browse()
{
    const QString strStart =
        m_strProfileDir.isEmpty() ? QCoreApplication::applicationDirPath() : m_strProfileDir;
    const QString strFile =
        QFileDialog::getOpenFileName(this, tr("Open Config"), strStart, tr("Config Files (*.json)"));
    if (!strFile.isEmpty())
        LoadProfileFile(strFile);
}

bool SettingProfileForm::LoadProfileFile(const QString &strFile)
{
    m_pEditPath->setText(strFile);
    QFile file(strFile);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcSettings) << "+++Cannot open" << strFile << file.errorString();
        ShowCriticalBox(this, tr("Critical"), tr("Open file failt."));
        return false;
    }
    QByteArray profile;
    // An oversized file is not read: profile stays empty, yet the path is kept and the call still
    // returns true.
    if (file.size() > kMaxProfileBytes)
        qCWarning(lcSettings) << "+++" << strFile << "is too large for a settings profile:" << file.size();
    else
        profile = file.readAll();
    file.close();
    m_strProfilePath = strFile;
    // Keeps everything up to and including the last '/', e.g. "/cfg/a.json" gives "/cfg/"; with no
    // '/', -1 + 1 = 0 gives an empty string, and Browse then starts in the application directory.
    m_strProfileDir = strFile.left(strFile.lastIndexOf(QLatin1Char('/')) + 1);
    ReplaceCommands(profile);
    return true;
}

void SettingProfileForm::LogCommands() const
{
    for (int n = 0; n < m_listCommands.size(); ++n)
        qCDebug(lcSettings).noquote()
            << QStringLiteral("+++Order [%1] = %2").arg(n + 1).arg(m_listCommands.at(n));
}

void SettingProfileForm::ReplaceCommands(const QByteArray &profile)
{
    ParserRspSyncPFS(profile, m_listCommands);
    qCDebug(lcSettings) << "+++Profile gives" << m_listCommands.size() << "command lines";
}

void SettingProfileForm::ShowTips()
{
    // Deleting any earlier timer restarts the full kTipsMs when a copy is repeated; the QPointer
    // is null when no tip is showing.
    delete m_pTipsTimer;
    m_pTipsTimer = new QTimer(this);
    m_pTipsTimer->setSingleShot(true);
    connect(m_pTipsTimer, &QTimer::timeout, this, &SettingProfileForm::slt_timeoutTips);
    m_pTipsTimer->start(kTipsMs);
    m_pLabelTips->show();
}

void SettingProfileForm::slt_timeoutTips()
{
    if (m_pTipsTimer) {
        m_pTipsTimer->stop();
        // deleteLater, because this slot can run from the timer's own timeout signal; nulling the
        // pointer makes IsTipShowing false at once.
        m_pTipsTimer->deleteLater();
        m_pTipsTimer = nullptr;
    }
    m_pLabelTips->hide();
}

QString SettingProfileForm::FailedLinesText(int nFailed, int nLines)
{
    return tr("Setting failed: %1 of %2 lines were not answered.").arg(nFailed).arg(nLines);
}

QString SettingProfileForm::CopyUnansweredText(const CHOIDev *pDev)
{
    return tr("%1 did not answer \"sync pfs\": nothing was copied.")
        .arg(pDev ? pDev->GetHostName() : QString());
}
