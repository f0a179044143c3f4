#pragma once
// What the device-list tests share: a product configuration, registries that never start
// their background search, and readers of the raw file.

#include "core/common/timing.h"
#include "core/registry/hoidevmgr.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <memory>

namespace DevInfoFixture {

// TXE and RXE are shown; HID is a product with "show" no.
inline QByteArray productConfig()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<hoiprod log_enable=\"true\">\n"
           "  <product id=\"TXE\" name=\"Orvix TX\" type=\"tx\"/>\n"
           "  <product id=\"RXE\" name=\"Orvix RX\" type=\"rx\" tx=\"TXE\"/>\n"
           "  <product show=\"no\" id=\"HID\" name=\"Hidden\" type=\"tx\"/>\n"
           "</hoiprod>\n";
}

inline bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A registry with the products above. The online check (a multicast search) is pushed
// far into the future, so no socket is ever opened.
inline std::unique_ptr<CHOIDevMgr> makeRegistry(const QTemporaryDir &dir)
{
    Timing::instance().onlineFirstRunMs = 24 * 3600 * 1000;
    const QString config = dir.filePath(QStringLiteral("config.xml"));
    if (!QFile::exists(config))
        writeFile(config, productConfig());
    auto mgr = std::make_unique<CHOIDevMgr>(nullptr, dir.filePath(QStringLiteral("reporting.db")));
    if (!mgr->LoadProductConfig(config))
        return nullptr;
    return mgr;
}

// One element of a file as read back: its path and its attributes in document order.
struct Element
{
    QString path;
    QList<QPair<QString, QString>> attributes;
    QStringList names() const
    {
        QStringList list;
        for (const auto &a : attributes)
            list << a.first;
        return list;
    }
    QString value(const QString &name) const
    {
        for (const auto &a : attributes)
            if (a.first == name)
                return a.second;
        return QString();
    }
};

inline QList<Element> elements(const QByteArray &xml)
{
    QList<Element> list;
    QXmlStreamReader reader(xml);
    QStringList path;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            path << reader.name().toString();
            Element e;
            e.path = QLatin1Char('/') + path.join(QLatin1Char('/'));
            for (const QXmlStreamAttribute &a : reader.attributes())
                e.attributes.append({a.name().toString(), a.value().toString()});
            list << e;
        } else if (token == QXmlStreamReader::EndElement) {
            path.removeLast();
        }
    }
    return reader.hasError() ? QList<Element>() : list;
}

} // namespace DevInfoFixture
