#include "dlgservicesupport.h"
#include "ui_dlgservicesupport.h"

#include "common/logging.h"

#include <QDesktopServices>
#include <QUrl>

const QString DlgServiceSupport::kSupportUrl = QStringLiteral("https://www.orvix.example/support/contact");

DlgServiceSupport::DlgServiceSupport(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DlgServiceSupport)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_ui->labWeb->setText(tr("<a href = %1>CONTACT US</a>").arg(kSupportUrl));
    connect(m_ui->labWeb, &QLabel::linkActivated, this, &DlgServiceSupport::openUrl);
    setFixedSize(size());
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
