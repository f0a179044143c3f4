#pragma once

#include <QString>

class CHOIDevMgr;
class QIODevice;

// The device-list file "durezizedavi.vov": every known device with its location, its
// last known values and its schedules, and the multicast options of the search.
//
//   <vov ver custom_multicast_ip custom_multicast_ttl>
//     <devices>
//       <item .../>                    one device
//       <schedules>                    that device's schedules (a sibling, not a child)
//         <item ...>                   one schedule
//           <listtype type_time/>      its pattern values, in order
//
// Reading builds devices in the registry as it goes: a device whose "comm_type" is not
// known or whose host name names no product is left out with its schedules, and so is a
// schedule whose pattern is not 1 to 5. A damaged file keeps what was read before the
// damage; a document type declaration is refused (no entity is ever expanded). Whatever
// this reader cannot place is reported, never passed over in silence: a save writes only
// what was read, so whoever saves after such a read keeps the file as it was first.
class CDevInfoFile
{
public:
    enum E_ReadResult {
        E_RR_OK = 0,
        E_RR_OPEN_FAILED,     // missing or unreadable: nothing read
        E_RR_TOO_LARGE,       // larger than kMaxFileBytes: nothing read
        E_RR_NOT_DEVICE_LIST, // the top element is not "vov" (or there is none): nothing read
        E_RR_DAMAGED,         // not well-formed or refused part way: what came before is kept
        E_RR_UNRECOGNISED,    // well-formed, but holds elements where this layout has none (a
                              // wrapping element, another version's layout): only the
                              // elements in their known places are read
    };

    // Reads the file at strPath into the registry (devices are appended, never replaced).
    // *pLeftOut counts the device items, schedules and list entries the file holds but the
    // registry did not take: a save writes the list without them, so whoever saves it
    // again keeps the file as it was first.
    static E_ReadResult Import(CHOIDevMgr &mgr, const QString &strPath, int *pLeftOut = nullptr);
    static E_ReadResult Read(CHOIDevMgr &mgr, QIODevice &device, int *pLeftOut = nullptr);

    // Writes the registry's device list to strPath atomically: the old file is replaced
    // only by a complete new one, so a crash or a full disk while saving leaves it intact.
    // Refuses (false, nothing written) while the registry forbids saving.
    static bool Save(const CHOIDevMgr &mgr, const QString &strPath);
    static bool Write(const CHOIDevMgr &mgr, QIODevice &device);

    // The multicast TTL a "custom_multicast_ttl" text gives: 16 unless it is a number of
    // 1 to 255.
    static int MulticastTTLFromText(const QString &text);

    // Largest device-list file read: far beyond any school's fleet with its schedules.
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
    // Most pattern values kept for one schedule (years, months or weekdays).
    static constexpr int kMaxListEntries = 1000;
};
