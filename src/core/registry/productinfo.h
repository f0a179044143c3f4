#pragma once

#include <QSet>
#include <QString>

#include <array>

// Audio channel numbers used by the "vol_gain" and "vol_phantom_power" lists.
enum E_AudioChannel {
    E_AC_LINE_IN = 1,
    E_AC_LINE_OUT = 2,
    E_AC_MIC = 3,
};

// One unit model from the product configuration ("/hoiprod/product").
struct ProductInfo
{
    std::array<bool, 4> m_arrGainChannels{};         // "vol_gain", indexed by E_AudioChannel
    std::array<bool, 4> m_arrPhantomPowerChannels{}; // "vol_phantom_power", indexed likewise
    bool m_bOldApi = false;                          // "old_api"
    int m_nLineInCount = 0;                          // "vol_line_in_count"
    int m_nLineOutCount = 0;                         // "vol_line_out_count"
    int m_nMicCount = 0;                             // "vol_mic_count"
    QString m_strId;                                 // "id": host-name prefix before the first "-"
    QString m_strName;                               // "name": display name
    QString m_strType;                               // "type": "tx" or "rx"
    QString m_strTx;                                 // "tx": compatible product ids joined by "|"
    QString m_strParamPrefix;                        // "param_prefix"
    QString m_strTxVideoInput;                       // "tx_video_input"
    QString m_strForceResolution;                    // "force_resolution"
    QString m_strEdidPath;                           // "edidpath"
    QSet<const ProductInfo *> m_setLinkedProducts;   // the products that "tx" names

    bool HasGain(int nChannel) const;
    bool HasPhantomPower(int nChannel) const;
    // Sets the flags of the channel names in a comma-separated list ("line-in,mic");
    // other items, empty ones included, are ignored.
    static void ParseChannels(const QString &strList, std::array<bool, 4> &flags);
};
