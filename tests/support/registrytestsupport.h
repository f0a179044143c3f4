#pragma once

#include "core/registry/hoidevmgr.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

// A product configuration with the two models the simulated fleet uses, plus one that is
// hidden, written to a temporary folder and loaded into a registry.
inline QString WriteTestProductConfig(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<hoiprod log_enable=\"true\">\n"
               "  <product id=\"TXE\" name=\"Encoder\" type=\"tx\"/>\n"
               "  <product id=\"RXE\" name=\"Decoder\" type=\"rx\" tx=\"TXE\"/>\n"
               "  <product id=\"ODD\" name=\"Odd\" type=\"xx\"/>\n"
               "  <product id=\"HID\" name=\"Hidden\" type=\"tx\" show=\"no\"/>\n"
               "</hoiprod>\n");
    return path;
}

// The unit count of the last finished search told by the registry's search-stop signal
// (its first argument), or -1 before any search ended.
inline int LastSearchStopCount(const QSignalSpy &stops)
{
    return stops.isEmpty() ? -1 : stops.last().first().toInt();
}
