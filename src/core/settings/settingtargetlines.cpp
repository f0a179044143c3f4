/*
 * Splits a profile's command lines into two sets: all of them, and all but the first room line. It
 * then hands each target one of those sets, depending on whether another unit that carries the
 * host name is its owner.
 */
#include "core/settings/settingtargetlines.h"

#include "core/registry/hostnamerules.h"

namespace {
const QLatin1String kRoomLine("set dev pos room ");
}

CSettingTargetLines::CSettingTargetLines(const CHOIDevMgr &mgr, const QStringList &listCommands)
    : m_listCommands(listCommands)
{
    const int nRoom = RoomLineIndex(listCommands);
    if (nRoom < 0)
        return;
    // Only the first room line counts, and the text after its prefix is the host name, so "set dev
    // pos room Lab2" gives "Lab2".
    m_strHostName = listCommands.at(nRoom).mid(kRoomLine.size());
    if (m_strHostName.isEmpty())
        return;
    // An early return leaves m_carriers and m_listWithoutRoom empty, and the room line stays in
    // every target's lines.
    m_carriers = HostNameRules::FindCarriers(mgr, m_strHostName);
    m_listWithoutRoom = listCommands;
    m_listWithoutRoom.removeAt(nRoom);
}

QStringList CSettingTargetLines::LinesFor(const CHOIDev *pTarget, CHOIDev **ppOwner) const
{
    CHOIDev *pOwner = HostNameRules::OwnerAmong(m_carriers, pTarget);
    if (ppOwner)
        *ppOwner = pOwner;
    // A found owner means the name already belongs to another unit, so this target gets every line
    // except the room line.
    return pOwner ? m_listWithoutRoom : m_listCommands;
}

int CSettingTargetLines::RoomLineIndex(const QStringList &listCommands)
{
    for (int i = 0; i < listCommands.size(); ++i) {
        if (listCommands.at(i).startsWith(kRoomLine))
            return i;
    }
    return -1;
}
