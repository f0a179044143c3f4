/*
 * Turns one received reply datagram into a DiscoveryReply. Fixed slots are cut out of the datagram
 * and ended at their first zero byte. The sender's IPv4 address is taken from the datagram's
 * source, not its payload, and both it and the MAC slot must pass validation before any field is
 * written.
 */
#include "core/discovery/discoveryreply.h"

#include "core/common/gfunction.h"

namespace DiscoveryDatagram {
namespace {
struct Slot
{
    int offset;
    int width;
};
// Offsets and widths match the layout table in the header; each slot follows the previous one
// directly.
constexpr Slot kMacSlot{40, 32};
constexpr Slot kDisplaySlot{72, 32};
constexpr Slot kBuildingSlot{104, 256};
constexpr Slot kFloorSlot{360, 256};
constexpr Slot kHostNameSlot{616, 256};

QByteArray slotText(const QByteArray &datagram, Slot slot)
{
    return SlotText(datagram, slot.offset, slot.width);
}

// The sender as dotted-quad text, or empty when it has no IPv4 form.
QByteArray senderText(const QHostAddress &sender)
{
    bool isIPv4 = false;
    const quint32 ipv4 = sender.toIPv4Address(&isIPv4);
    // A sender with no IPv4 form, or the all-zero address, gives empty text, which then fails the
    // address check.
    if (!isIPv4 || ipv4 == 0)
        return QByteArray();
    return QHostAddress(ipv4).toString().toLatin1();
}
} // namespace

QByteArray SlotText(const QByteArray &datagram, int offset, int width)
{
    // A 100-byte datagram gives empty building text (offset 104 is past the end), and display text
    // from mid(72, 32), which returns only the 28 bytes present.
    if (offset < 0 || width <= 0 || offset >= datagram.size())
        return QByteArray();
    QByteArray text = datagram.mid(offset, width);
    const int end = text.indexOf('\0');
    if (end >= 0)
        text.truncate(end);
    return text;
}

bool ParseReply(const QByteArray &datagram, const QHostAddress &sender, DiscoveryReply *pReply)
{
    const QByteArray address = senderText(sender);
    const QByteArray mac = slotText(datagram, kMacSlot);
    // The reply is rejected before *pReply is touched, so a rejected datagram leaves the caller's
    // struct unchanged.
    if (!IsValidIPAddress(QString::fromLatin1(address)) || !IsValidMacAddress(QString::fromUtf8(mac)))
        return false;
    if (pReply) {
        pReply->strMac = mac;
        pReply->strDisplay = slotText(datagram, kDisplaySlot);
        pReply->strBuilding = slotText(datagram, kBuildingSlot);
        pReply->strFloor = slotText(datagram, kFloorSlot);
        pReply->strHostName = slotText(datagram, kHostNameSlot);
        pReply->strIpAddr = address;
    }
    return true;
}
} // namespace DiscoveryDatagram
