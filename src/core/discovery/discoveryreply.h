#pragma once

#include <QByteArray>
#include <QHostAddress>

// The units' answer to a multicast search request. The datagram is a row of fixed-width
// slots, each holding UTF-8 text ended by a zero byte inside the slot:
//
//   offset  width  content
//        0      8  header (not examined)
//        8     32  text (not used)
//       40     32  MAC address "xx:xx:xx:xx:xx:xx"
//       72     32  display (room) text
//      104    256  building name
//      360    256  floor name
//      616    256  host name
//
// The unit's address is not in the payload: it is the datagram's source address.
struct DiscoveryReply
{
    QByteArray strMac;
    QByteArray strDisplay;
    QByteArray strBuilding;
    QByteArray strFloor;
    QByteArray strHostName;
    QByteArray strIpAddr; // dotted quad of the sender
};

namespace DiscoveryDatagram {
constexpr quint16 kRequestPort = 3333; // units listen here for the request
constexpr quint16 kReplyPort = 3334;   // units answer here
constexpr int kRequestSize = 8;        // the request: eight zero bytes
constexpr int kMaxReplySize = 872;     // longest reply read; the rest is discarded

// The text of one slot: up to its first zero byte, never past the slot's end or the
// received bytes. A slot that lies outside the received bytes is empty.
QByteArray SlotText(const QByteArray &datagram, int offset, int width);

// Splits a received datagram (already cut to kMaxReplySize) into its slots. False, with
// *pReply untouched, when the sender is not an IPv4 address (an IPv4-mapped IPv6 sender
// counts as its IPv4 form) or the MAC slot does not hold a valid MAC address.
bool ParseReply(const QByteArray &datagram, const QHostAddress &sender, DiscoveryReply *pReply);
} // namespace DiscoveryDatagram
