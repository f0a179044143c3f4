#pragma once

#include <QDialog>
#include <QPointer>

namespace Ui {
class DlgDevAllocationLocation;
}

class CHOIDev;
class CHOIDevMgr;
class QComboBox;

// Writes a device's building, floor and room into the unit itself. The tree moves the
// device's node once the unit reports its new position.
class DlgDevAllocationLocation : public QDialog
{
    Q_OBJECT
public:
    DlgDevAllocationLocation(CHOIDev *pDev, CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
    ~DlgDevAllocationLocation() override;

public slots:
    void slt_onBuildingCurrentIndexChanged(int index);
    void slt_onFloorCurrentIndexChanged(int index);
    void slt_onRoomCurrentIndexChanged(int index);
    void slt_onBtnOkClickedEvent();
    void slt_onBtnCancelClickedEvent();

private:
    static void Refill(QComboBox *pCombo, const QStringList &listTexts);

    Ui::DlgDevAllocationLocation *m_ui;
    QPointer<CHOIDev> m_pDev;
    CHOIDevMgr *m_pDevMgr;
    bool m_bFloorPreset = false; // the device's floor was offered once
    bool m_bRoomPreset = false;  // the device's host name was offered once
};
