/*
 * Reports which audio channels of a product have gain or phantom-power control, from flag arrays
 * that ParseChannels fills from channel names; lookups check bounds first, so unknown channels
 * read false.
 */
#include "core/registry/productinfo.h"

#include <QStringList>

namespace {
bool flagAt(const std::array<bool, 4> &flags, int nChannel)
{
    // Slot 0 matches no channel, so 0, negatives and 4 or more give false.
    return nChannel > 0 && nChannel < static_cast<int>(flags.size()) &&
           flags[static_cast<std::size_t>(nChannel)];
}
} // namespace

bool ProductInfo::HasGain(int nChannel) const
{
    return flagAt(m_arrGainChannels, nChannel);
}

bool ProductInfo::HasPhantomPower(int nChannel) const
{
    return flagAt(m_arrPhantomPowerChannels, nChannel);
}

void ProductInfo::ParseChannels(const QString &strList, std::array<bool, 4> &flags)
{
    const QStringList items = strList.split(QLatin1Char(','));
    for (const QString &item : items) {
        // Matching is exact with no trimming, so "line-in, mic" sets only line-in; flags are never
        // cleared.
        if (item == QLatin1String("line-in"))
            flags[E_AC_LINE_IN] = true;
        else if (item == QLatin1String("line-out"))
            flags[E_AC_LINE_OUT] = true;
        else if (item == QLatin1String("mic"))
            flags[E_AC_MIC] = true;
    }
}
