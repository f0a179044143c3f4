#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CHOIDev;
class CHOIDevMgr;

// What each target unit gets of a profile's command lines. "set dev pos room %1" gives a unit
// its host name, and two units never share one (HostNameRules): a profile copied from one
// unit and applied to many would otherwise give them all the source's name. So a target gets
// that line only when the name is its own already or no other known unit carries it; every
// other line goes to every target as the translation has it. The translation itself is left
// as it is.
//
// Made on the GUI thread when the targets are taken (it asks the registry once for the units
// that carry the name), then asked for each target.
class CSettingTargetLines
{
public:
    CSettingTargetLines(const CHOIDevMgr &mgr, const QStringList &listCommands);

    // The host name the lines give their unit; empty when they give none (or an empty one,
    // which belongs to nobody).
    QString HostName() const { return m_strHostName; }
    // The lines for pTarget, in the translation's order. ppOwner, when given, receives the
    // other unit that carries the host name when the room line was left out, else none.
    QStringList LinesFor(const CHOIDev *pTarget, CHOIDev **ppOwner = nullptr) const;

    // The position of the line "set dev pos room ..." in listCommands, or -1.
    static int RoomLineIndex(const QStringList &listCommands);

private:
    QStringList m_listCommands;
    QStringList m_listWithoutRoom;
    QString m_strHostName;
    QList<CHOIDev *> m_carriers; // the devices that carry m_strHostName, in device-list order
};
