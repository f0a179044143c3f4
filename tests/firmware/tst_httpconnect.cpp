// The firmware upload against a simulated unit's web server, which records the request as it
// arrived: the form's boundary, the part headers, the file's bytes (their MD5) and the closing
// delimiter, and the install request's address and body.
#include "core/common/timing.h"
#include "core/firmware/httpconnect.h"
#include "unitsimfleet.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// This must match the boundary inside kContentType, because the unit records both and each is
// compared.
const QByteArray kBoundary = "---dskfhgWisvRpozgyzu0XKb6ZeB9ujSlWzk";
const QByteArray kContentType = "multipart/form-data; boundary=---dskfhgWisvRpozgyzu0XKb6ZeB9ujSlWzk";

// Bytes that show any shift, drop or repeat: every position differs from its neighbours.
QByteArray Pattern(qint64 size)
{
    // The buffer is left uninitialized because the loop writes every byte.
    QByteArray bytes(int(size), Qt::Uninitialized);
    // Fixed start state: the same size always gives the same bytes. Each step mixes the state with
    // three shift-xor operations and keeps the low byte.
    quint32 x = 2463534242u;
    for (int i = 0; i < bytes.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

using StatusSpy = QSignalSpy;
// Spies on the overload that carries address, type and code. The spy is heap-allocated, and
// callers hold it in a QScopedPointer.
StatusSpy *SpyAll(HttpConnect &http)
{
    return new QSignalSpy(&http, QOverload<QString, uchar, QVariant>::of(&HttpConnect::OnGetMapUploadStatus));
}
} // namespace

class TestHttpConnect : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // Returns an empty path if the file cannot be opened or is written short. Callers check for
    // that.
    QString WritePackage(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return f.fileName();
    }

private slots:
    // Defaults are restored because failuresArriveAsStatus lowers uploadStallMs.
    void init() { Timing::restoreDefaults(); }

    void uploadAndInstallAsTheUnitReceivesThem_data()
    {
        QTest::addColumn<uchar>("type");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("relative"); // the path has no "/": the whole path names the file
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QByteArray>("installBody");
        // 7 bytes over 3 MiB. Type 0 names the form field "ARM" and installs with parameter "arm",
        // while type 1 uses "MCU_CORE" and "mcu_core".
        QTest::newRow("ARM, 3 MB") << uchar(0) << "TX_ARM_v2.4.0.bin" << 3 * 1024 * 1024 + 7 << false
                                   << QByteArray("ARM")
                                   << QByteArray("cmdtype=systemconfig&cmdstr=update&cmdparameter=arm");
        // The file name with spaces and dots is sent unchanged in the filename attribute.
        QTest::newRow("MCU, relative path")
            << uchar(1) << "mcu pack 1.9.zip" << 70001 << true << QByteArray("MCU_CORE")
            << QByteArray("cmdtype=systemconfig&cmdstr=update&cmdparameter=mcu_core");
        // An empty package is still a complete upload, with headers and closing delimiter.
        QTest::newRow("empty package")
            << uchar(1) << "empty.zip" << 0 << false << QByteArray("MCU_CORE")
            << QByteArray("cmdtype=systemconfig&cmdstr=update&cmdparameter=mcu_core");
        // The delimiter itself inside the file, as a package might carry it.
        QTest::newRow("file holds the delimiter")
            << uchar(0) << "tricky.bin" << -1 << false << QByteArray("ARM")
            << QByteArray("cmdtype=systemconfig&cmdstr=update&cmdparameter=arm");
    }
    void uploadAndInstallAsTheUnitReceivesThem()
    {
        QFETCH(uchar, type);
        QFETCH(QString, fileName);
        QFETCH(int, size);
        QFETCH(bool, relative);
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, installBody);
        const QByteArray bytes =
            size >= 0 ? Pattern(size) : "a\r\n--" + kBoundary + "--\r\nb\r\n--" + kBoundary + "--";
        const QString path = WritePackage(fileName, bytes);
        QVERIFY(!path.isEmpty());
        const QString cwd = QDir::currentPath();
        // For the relative row the bare name resolves in the package folder. The working directory
        // is restored right after UploadFile, so the file must be located during that call.
        if (relative)
            QDir::setCurrent(m_dir.path());

        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit();
        HttpConnect http;
        QScopedPointer<StatusSpy> status(SpyAll(http));
        QSignalSpy plain(&http, QOverload<QVariant>::of(&HttpConnect::OnGetMapUploadStatus));
        QSignalSpy named(&http, QOverload<QString, QVariant>::of(&HttpConnect::OnGetMapUploadStatus));
        QSignalSpy progress(&http, &HttpConnect::signalSendBytes);
        // The three status signals come in their order for every reply.
        QStringList order;
        // These three handlers log which overload fires, to check their order for each reply.
        connect(&http, QOverload<QVariant>::of(&HttpConnect::OnGetMapUploadStatus), this,
                [&] { order << "code"; });
        connect(&http, QOverload<QString, QVariant>::of(&HttpConnect::OnGetMapUploadStatus), this,
                [&] { order << "name"; });
        connect(&http, QOverload<QString, uchar, QVariant>::of(&HttpConnect::OnGetMapUploadStatus), this,
                [&] { order << "ip"; });

        QVERIFY(http.UploadFile(relative ? fileName : path, unit->ip(), type));
        QDir::setCurrent(cwd);
        QTRY_COMPARE_WITH_TIMEOUT(status->count(), 1, 20000);
        // The status carries the unit's address, the package type and HTTP 200.
        QCOMPARE(status->at(0), (QList<QVariant>{unit->ip(), QVariant::fromValue(type), 200}));
        QCOMPARE(plain.count(), 1);
        QCOMPARE(named.at(0).at(0).toString(), QString()); // nothing sets the device name
        QCOMPARE(order, (QStringList{"code", "name", "ip"}));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).toString(), unit->ip());
        // The last progress report is 100 percent, for this address and type.
        QCOMPARE(progress.last().at(1).toFloat(), 100.0f);
        QCOMPARE(progress.last().at(2).value<uchar>(), type);

        // The unit saw exactly one request: the upload.
        QCOMPARE(unit->httpRequests(), QStringList{"POST /upload/upgradesoftware?lang=en"});
        const QList<UnitSimUpload> uploads = unit->uploadRecords();
        QCOMPARE(uploads.size(), 1);
        const UnitSimUpload &got = uploads.first();
        QCOMPARE(got.contentType, kContentType);
        QCOMPARE(got.boundary, kBoundary);
        // The filename is the bare file name even when the path is absolute.
        QCOMPARE(got.partHeaders, "Content-Disposition: form-data; name=\"" + field + "\"; filename=\"" +
                                      fileName.toUtf8() + "\"\r\nContent-Type: application/octet-stream\r\n");
        QCOMPARE(got.size, qint64(bytes.size()));
        QCOMPARE(got.md5, QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        QVERIFY(got.complete); // closing delimiter, then nothing
        QVERIFY2(unit->errors().isEmpty(), qPrintable(unit->errors().join('\n')));

        // The install request; its reply repeats the status with the upload's address and type.
        http.SendUpdateAction(unit->ip(), type);
        QTRY_COMPARE_WITH_TIMEOUT(status->count(), 2, 20000);
        QCOMPARE(status->at(1), (QList<QVariant>{unit->ip(), QVariant::fromValue(type), 200}));
        // Three status signals per reply, times two replies, make six.
        QCOMPARE(order.size(), 6);
        const QList<UnitSimAction> actions = unit->actionRecords();
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.first().target, QByteArray("/action"));
        QCOMPARE(actions.first().contentType, kContentType);
        QCOMPARE(actions.first().body, installBody);
    }

    void refusedBeforeSendingAnything()
    {
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit();
        const QString path = WritePackage("a.bin", Pattern(1000));
        HttpConnect http;
        QScopedPointer<StatusSpy> status(SpyAll(http));
        // An empty path, an empty address or a missing file each return false at once.
        QVERIFY(!http.UploadFile(QString(), unit->ip(), 0));
        QVERIFY(!http.UploadFile(path, QString(), 0));
        QVERIFY(!http.UploadFile(m_dir.filePath("missing.bin"), unit->ip(), 0));
        // Type 2 returns true yet sends nothing. The single request checked below proves it.
        QVERIFY(http.UploadFile(path, unit->ip(), 2)); // unknown type: accepted, nothing sent
        http.SendUpdateAction(unit->ip(), 2);          // nothing sent either
        // A real upload afterwards is the first and only request the unit sees.
        QVERIFY(http.UploadFile(path, unit->ip(), 0));
        QTRY_COMPARE(status->count(), 1);
        QCOMPARE(status->at(0).at(2).toInt(), 200);
        QCOMPARE(unit->httpRequests(), QStringList{"POST /upload/upgradesoftware?lang=en"});
    }

    void failuresArriveAsStatus_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QVariant>("code");
        QTest::addColumn<bool>("stalled");
        QTest::newRow("connection refused") << "refuse" << QVariant() << false;
        QTest::newRow("HTTP 500") << "500" << QVariant(500) << false;
        QTest::newRow("stalls mid-transfer") << "stall" << QVariant() << true;
    }
    void failuresArriveAsStatus()
    {
        QFETCH(QString, fault);
        QFETCH(QVariant, code);
        QFETCH(bool, stalled);
        // The stall limit is 500 ms. The stall row stops the unit after 256 KiB of the 16 MiB
        // package.
        Timing::instance().uploadStallMs = 500;
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit();
        unit->setRefuseHttp(fault == "refuse");
        // Only the 500 row changes the first status. The second stays 200.
        unit->setHttpStatus(fault == "500" ? 500 : 200, 200);
        unit->setStallUploadAfter(fault == "stall" ? 256 * 1024 : -1);
        const QString path = WritePackage("big.bin", Pattern(16 * 1024 * 1024));
        HttpConnect http;
        QScopedPointer<StatusSpy> status(SpyAll(http));
        QVERIFY(http.UploadFile(path, unit->ip(), 0));
        QTRY_COMPARE_WITH_TIMEOUT(status->count(), 1, 20000);
        QCOMPARE(status->at(0).at(0).toString(), unit->ip());
        // A refused connection and a stall report a null code; a server error reports 500.
        QCOMPARE(status->at(0).at(2).value<QVariant>(), code);
        // HasStalled is true only after the stall.
        QCOMPARE(http.HasStalled(), stalled);
        QVERIFY(unit->uploads().isEmpty()); // no package arrived
    }

    void zeroTotalIsComplete()
    {
        HttpConnect http;
        QSignalSpy progress(&http, &HttpConnect::signalSendBytes);
        // A 0-of-0 progress report reads as 100 percent, not as a division by zero.
        http.slotOnUploadProgress(0, 0);
        QCOMPARE(progress.count(), 1);
        QCOMPARE(progress.at(0).at(1).toFloat(), 100.0f);
    }
};

QTEST_GUILESS_MAIN(TestHttpConnect)
#include "tst_httpconnect.moc"
