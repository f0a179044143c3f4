#include "ui/control/dlgcontrolroomset.h"

#include "core/common/logging.h"
#include "core/device/hoidev.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QStyle>
#include <QStyleFactory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

DlgControlRoomSet::DlgControlRoomSet(CHOIDevMgr *pDevMgr, QWidget *parent)
    : DlgBase(pDevMgr, parent), m_pLayout(new QGridLayout(this))
{
    setWindowTitle(tr("Dialog"));
    m_pLayout->setContentsMargins(0, 0, 0, 0);
}

DlgControlRoomSet::~DlgControlRoomSet()
{
    // The page goes before the profile it was made with.
    delete m_pWebView;
    m_pWebView = nullptr;
}

QString DlgControlRoomSet::WebUserName()
{
    return QStringLiteral("admin");
}

QString DlgControlRoomSet::WebPassword()
{
    return QStringLiteral("qelm");
}

QUrl DlgControlRoomSet::DeviceUrl(const QString &strIpAddr)
{
    return QUrl(QStringLiteral("http://%1/?username=%2&pwd=%3").arg(strIpAddr, WebUserName(), WebPassword()));
}

QUrl DlgControlRoomSet::OfflineUrl()
{
    const QString strPath = QCoreApplication::applicationDirPath() + QStringLiteral("/offline.html");
    if (!QFileInfo::exists(strPath))
        return QUrl(QStringLiteral("about:blank"));
    return QUrl::fromLocalFile(strPath);
}

void DlgControlRoomSet::CreateWebView()
{
    if (m_pWebView)
        return;
    // A profile of this page only, kept in memory and without an HTTP cache: the unit's
    // pages change with its state, so each visit asks the unit again.
    m_pProfile = new QWebEngineProfile(this);
    m_pProfile->setHttpCacheType(QWebEngineProfile::NoCache);
    m_pProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_pWebView = new QWebEngineView(this);
    m_pWebView->setObjectName(QStringLiteral("webView"));
    m_pWebView->setPage(new QWebEnginePage(m_pProfile, m_pWebView));
    if (QStyle *pStyle = QStyleFactory::create(QStringLiteral("Windows"))) {
        // A widget does not own the style it is given.
        pStyle->setParent(m_pWebView);
        m_pWebView->setStyle(pStyle);
    }
    m_pLayout->addWidget(m_pWebView, 0, 0);
    connect(m_pWebView, &QWebEngineView::loadFinished, this, &DlgControlRoomSet::slt_finishLoading);
}

void DlgControlRoomSet::ClearCaches()
{
    // The profile keeps no HTTP cache, so there is none to clear. Clearing it anyway starts
    // an asynchronous removal in the engine that a load begun right after it can stall on:
    // the unit's answer arrives and the load never finishes.
    m_pProfile->clearAllVisitedLinks();
}

void DlgControlRoomSet::slt_onLoadData(QString)
{
    CreateWebView();
    ClearCaches();
    bool bOnline = false;
    CHOIDev *pDev = GetCurrentRoomDevice(bOnline);
    const QUrl url = pDev && bOnline ? DeviceUrl(pDev->GetIpAddr()) : OfflineUrl();
    qCDebug(lcUi) << "+++ web page" << (pDev && bOnline ? QStringLiteral("of the unit") : url.toString());
    m_pWebView->load(url);
    m_pWebView->show();
}

void DlgControlRoomSet::slt_onSearchData(QString strSearchText)
{
    qCDebug(lcUi) << "search" << strSearchText;
}

void DlgControlRoomSet::slt_finishLoading(bool ok)
{
    if (ok && m_pWebView)
        m_pWebView->setVisible(true);
}

void DlgControlRoomSet::resizeEvent(QResizeEvent *event)
{
    qCDebug(lcUi) << "resizeEvent";
    DlgBase::resizeEvent(event);
}
