#include "ui/shell/dlgservicesupport.h"
#include "ui_dlgservicesupport.h"

#include "core/common/logging.h"

#include <QDesktopServices>
#include <QLayout>
#include <QUrl>

const QString DlgServiceSupport::kSupportUrl = QStringLiteral("https://www.orvix.example/support/contact");

DlgServiceSupport::DlgServiceSupport(QWidget *parent) : QDialog(parent), m_ui(new Ui::DlgServiceSupport)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_ui->labWeb->setText(tr("<a href = %1>CONTACT US</a>").arg(kSupportUrl));
    QFont linkFont = m_ui->labWeb->font();
    linkFont.setPointSize(12);
    linkFont.setBold(true);
    m_ui->labWeb->setFont(linkFont);
    connect(m_ui->labWeb, &QLabel::linkActivated, this, &DlgServiceSupport::openUrl);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

DlgServiceSupport::~DlgServiceSupport()
{
    delete m_ui;
}

void DlgServiceSupport::openUrl(QString url)
{
    if (!QDesktopServices::openUrl(QUrl(url)))
        qCWarning(lcUi) << "@@@ cannot open" << url;
}
