/*
 * Contact dialog with a single link label. Its target comes from SupportUrl(): the trimmed
 * "SUPPORT"/"url" entry of the ini file, or kSupportUrl when that entry is empty. Activating the
 * link calls openUrl, which passes the address to the desktop. When that fails, openUrl logs the
 * address and shows it in an error box.
 */
#include "ui/shell/dlgservicesupport.h"
#include "ui_dlgservicesupport.h"

#include "core/common/bchelper.h"
#include "core/common/logging.h"
#include "ui/common/messagebox.h"

#include <QDesktopServices>
#include <QLayout>
#include <QUrl>

// Used only when the ini entry is missing or blank.
const QString DlgServiceSupport::kSupportUrl = QStringLiteral("https://www.orvix.example/support/contact");

DlgServiceSupport::DlgServiceSupport(QWidget *parent) : QDialog(parent), m_ui(new Ui::DlgServiceSupport)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The label shows rich text with the address as its link target, and the tooltip shows the
    // plain address.
    m_ui->labWeb->setText(tr("<a href = %1>CONTACT US</a>").arg(SupportUrl()));
    m_ui->labWeb->setToolTip(SupportUrl());
    QFont linkFont = m_ui->labWeb->font();
    linkFont.setPointSize(12);
    linkFont.setBold(true);
    m_ui->labWeb->setFont(linkFont);
    // linkActivated passes the href text, so openUrl receives the same address that SupportUrl
    // returned.
    connect(m_ui->labWeb, &QLabel::linkActivated, this, &DlgServiceSupport::openUrl);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

DlgServiceSupport::~DlgServiceSupport()
{
    delete m_ui;
}

QString DlgServiceSupport::SupportUrl()
{
    const QString strUrl = bcHelper::ReadAppIniConfig(bcHelper::GetAppIniPath(), QStringLiteral("SUPPORT"),
                                                      QStringLiteral("url"))
                               .trimmed();
    return strUrl.isEmpty() ? kSupportUrl : strUrl;
}

void DlgServiceSupport::openUrl(QString url)
{
    // QDesktopServices::openUrl returns false when no handler accepts the address; only then does
    // the error path run.
    if (QDesktopServices::openUrl(QUrl(url)))
        return;
    qCWarning(lcUi) << "@@@ cannot open" << url;
    ShowCriticalBox(this, tr("Critical"),
                    tr("The contact page could not be opened. Please open %1 in a web browser.").arg(url));
}
