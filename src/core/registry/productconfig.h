#pragma once

#include "core/registry/productinfo.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;

// The product configuration "config.xml": which unit models exist. Reading is a pure
// function of the file; the registry takes the products over.
struct ProductConfig
{
    enum E_Result {
        E_PC_OK = 0,
        E_PC_OPEN_FAILED,     // file missing or unreadable: the registry stays untouched
        E_PC_BAD_TOP_ELEMENT, // no "hoiprod" top element (also an empty or unreadable document)
        E_PC_DAMAGED,         // stops being well-formed (or is refused) after the top element
    };

    E_Result m_eResult = E_PC_OPEN_FAILED;
    bool m_bLogEnable = true;                                 // "log_enable" of the top element
    std::vector<std::unique_ptr<ProductInfo>> m_listProducts; // file order, "show" false left out
    QString m_strError;                                       // why reading stopped early, if it did

    bool IsOk() const { return m_eResult == E_PC_OK; }
    // The products in file order; the configuration keeps ownership.
    QList<ProductInfo *> Products() const;

    // Reads the file at path.
    static ProductConfig Load(const QString &path);
    // Reads an open device. A document that stops being well-formed part way is damaged: the
    // products read before the fault are listed (for the log), but the configuration is not
    // usable, since a device of a product that came after the fault would be dropped. A
    // document type declaration is refused (no entity is ever expanded).
    static ProductConfig Parse(QIODevice &device);

    // Largest configuration file accepted.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
    // Largest audio channel count accepted; larger or negative counts read as 0.
    static constexpr int kMaxChannelCount = 64;
};
