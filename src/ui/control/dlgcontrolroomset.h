#pragma once

#include "ui/pages/dlgbase.h"

#include <QUrl>

class QGridLayout;
class QWebEngineProfile;
class QWebEngineView;

// The room page of the Control/monitor function: the unit's own web interface, logged in
// through the address, in an embedded web view. Every visit fetches the unit's pages anew;
// a unit that is not online shows the "offline.html" page shipped beside the program.
class DlgControlRoomSet : public DlgBase
{
    Q_OBJECT
public:
    DlgControlRoomSet(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
    ~DlgControlRoomSet() override;

    // The web login every unit accepts; sent in clear in the address.
    static QString WebUserName();
    static QString WebPassword();
    // "http://<address>/?username=<user>&pwd=<password>"
    static QUrl DeviceUrl(const QString &strIpAddr);
    // "file:///<folder of the program>/offline.html", or "about:blank" when that file is missing.
    static QUrl OfflineUrl();

    // The web view; made on the first load, so that a page never opened starts no web engine.
    QWebEngineView *GetWebView() const { return m_pWebView; }

public slots:
    void slt_onLoadData(QString strSearchText) override;
    void slt_onSearchData(QString strSearchText) override;
    void slt_finishLoading(bool ok);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateWebView();
    // Empties what the engine keeps between visits.
    void ClearCaches();

    QGridLayout *m_pLayout;
    QWebEngineProfile *m_pProfile = nullptr;
    QWebEngineView *m_pWebView = nullptr;
};
