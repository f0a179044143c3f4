#pragma once

#include "core/device/hoidev.h"
#include "core/registry/hoidevmgr.h"
#include "registrytestsupport.h"
#include "ui/pages/locationnode.h"

#include <QTreeWidget>

// The tree's signals carry nodes; the spies record them.
Q_DECLARE_METATYPE(QTreeWidgetItem *)

// Devices for the location tree and the pages, made the way the device-list file makes them.
inline CHOIDev *AddTestDevice(CHOIDevMgr &mgr, const QString &host, const QString &mac,
                              const QString &building, const QString &floor, bool online = false,
                              const QString &ip = QString())
{
    const ProductInfo *product = mgr.FindProduct(host);
    CHOIDev *dev = mgr.CreateDevice(product ? *product : ProductInfo());
    dev->SetHostName(host);
    dev->SetMac(mac);
    dev->SetIpAddr(ip.isEmpty() ? QStringLiteral("10.1.0.%1").arg(mgr.GetDevices().size() + 1) : ip);
    dev->SetBuilding(building);
    dev->SetFloor(floor);
    mgr.AddDevice(dev);
    if (online)
        dev->slotOnDevConnect(); // as if its channel had connected; nothing is opened
    return dev;
}

// The tree below pItem as indented lines "text" (level), for comparing shapes at a glance.
inline QStringList TreeShape(const QTreeWidgetItem *pItem, int nDepth = 0)
{
    QStringList lines;
    if (!pItem)
        return lines;
    lines << QString(nDepth * 2, QLatin1Char(' ')) + pItem->text(0) +
                 QStringLiteral(" (%1)").arg(LocationNode::Level(pItem));
    for (int i = 0; i < pItem->childCount(); ++i)
        lines << TreeShape(pItem->child(i), nDepth + 1);
    return lines;
}

inline QTreeWidgetItem *FindNode(QTreeWidget *pTree, const QString &strText)
{
    const QList<QTreeWidgetItem *> found =
        pTree->findItems(strText, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.value(0);
}
