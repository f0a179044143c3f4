// The reader of search replies: a fleet answers faster than any receive buffer holds, and
// the replies must survive a moment in which the owner's thread does something else.
#include "core/discovery/datagramreader.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

namespace {
constexpr quint16 kPort = 3334;
const QHostAddress kLoopback(QStringLiteral("127.0.0.1"));
} // namespace

class TstDatagramReader : public QObject
{
    Q_OBJECT

private slots:
    void floodWhileTheOwnerIsBusyIsKeptWholeAndInOrder()
    {
        CDatagramReader reader(1024);
        QSignalSpy ready(&reader, &CDatagramReader::OnReadyRead);
        QString error;
        QVERIFY2(reader.Bind(kPort, 8 << 20, &error), qPrintable(error));

        // Far more than the receive buffer holds, sent while this thread reads nothing.
        constexpr int kCount = 20000;
        QUdpSocket sender;
        QByteArray datagram(872, 'x');
        for (int i = 0; i < kCount; ++i) {
            datagram.replace(0, 8, QByteArray::number(i).rightJustified(8, '0'));
            QCOMPARE(sender.writeDatagram(datagram, kLoopback, kPort), qint64(datagram.size()));
            if (i % 500 == 499)
                QThread::msleep(5);
        }
        reader.Close(); // what the socket still holds is read before it closes

        QList<CDatagramReader::Datagram> all;
        while (reader.HasPending())
            all += reader.Take(256);
        QCOMPARE(all.size(), kCount);
        for (int i = 0; i < kCount; ++i) {
            QCOMPARE(all.at(i).data.left(8), QByteArray::number(i).rightJustified(8, '0'));
            QCOMPARE(all.at(i).data.size(), 872);
        }
        QCOMPARE(all.first().sender.toIPv4Address(), kLoopback.toIPv4Address());
        QTRY_COMPARE(ready.size(), 1); // told once, not once per datagram
    }

    void abortDropsWhatWasKeptAndABusyPortIsRefused()
    {
        CDatagramReader reader(1024);
        QString error;
        QVERIFY(reader.Bind(kPort, 1 << 16, &error));
        QUdpSocket sender;
        QCOMPARE(sender.writeDatagram("late", kLoopback, kPort), qint64(4));
        QTRY_VERIFY(reader.HasPending());
        reader.Abort();
        QVERIFY(!reader.HasPending());
        QVERIFY(!reader.IsBound());

        // A port held exclusively by another socket cannot be shared: the reason is told.
        QUdpSocket holder;
        QVERIFY(holder.bind(kLoopback, 0, QAbstractSocket::DontShareAddress));
        QVERIFY(!reader.Bind(holder.localPort(), 1 << 16, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!reader.IsBound());
    }
};

QTEST_GUILESS_MAIN(TstDatagramReader)
#include "tst_datagramreader.moc"
