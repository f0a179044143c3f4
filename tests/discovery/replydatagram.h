/*
 * Builds the fixed 872-byte reply a unit sends to a search: an 8-byte header, then three 32-byte
 * fields (a label, the MAC and the display name) and three 256-byte fields (building, floor and
 * host name), each zero-padded.
 */
#pragma once

#include <QByteArray>

// Builds a unit's reply datagram slot by slot, for the tests.
struct ReplyDatagram
{
    static void put(QByteArray &datagram, int offset, int width, const QByteArray &text)
    {
        // Pads with zeros first, so a field can be written into a short buffer: writing 32 bytes
        // at offset 40 into a 72-byte buffer needs no padding, while the same write into a 45-byte
        // buffer adds 27 zero bytes.
        if (datagram.size() < offset + width)
            datagram.append(QByteArray(offset + width - datagram.size(), '\0'));
        // Text longer than the field is cut to the field width. Shorter text leaves the bytes
        // after it unchanged, which are zero in a fresh buffer.
        datagram.replace(offset, qMin(width, text.size()), text.left(width));
    }

    static QByteArray make(const QByteArray &mac, const QByteArray &display = "Room 101",
                           const QByteArray &building = "Main", const QByteArray &floor = "1F",
                           const QByteArray &hostName = "OVX-TX-101")
    {
        // 8 + 3 × 32 + 3 × 256 = 872, so every field written below fits without growing the
        // buffer.
        QByteArray datagram(872, '\0');
        datagram.replace(0, 8, QByteArray("HDR\x01\x02\x03\x04\x05", 8));
        put(datagram, 8, 32, "unit");
        put(datagram, 40, 32, mac);
        put(datagram, 72, 32, display);
        put(datagram, 104, 256, building);
        put(datagram, 360, 256, floor);
        put(datagram, 616, 256, hostName);
        return datagram;
    }
};
