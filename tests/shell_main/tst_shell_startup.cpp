// The program started as a subprocess (offscreen, with the test's isolated HOME): one
// instance at a time, a login closed without a password ends the program with -1, and a
// run logged in and closed saves the device list only when it could load it.
// The preloaded watcher (boxwatch.cpp) reports the dialogs and answers the message boxes.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <csignal>
#include <sys/types.h>

namespace {
const QString kRunningBox = QStringLiteral(
    "BOXWATCH box Error|The program is running and the software will automatically shut down.");
const QString kLoginShown = QStringLiteral("BOXWATCH dialog Orvix Manager Login");
const QString kMainShown = QStringLiteral("BOXWATCH window Orvix Manager");
const QString kExitQuestion = QStringLiteral("BOXWATCH box Confirm|Confirm exit procedure?");

// One unit of a model the shipped product configuration names, in the device-list format.
const QByteArray kDeviceList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<vov ver=\"1.0\">\n"
    " <devices>\n"
    "  <item name=\"OVR400-X1\" comm_type=\"E_CT_TELNET\" hostname=\"OVR400-X1\" ipaddr=\"127.0.9.1\"\n"
    "        building=\"Annex\" floor=\"1F\" mac=\"02:00:00:00:09:01\"/>\n"
    "  <schedules/>\n"
    " </devices>\n"
    "</vov>\n";

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// One run of the program; its standard error is collected as it comes.
class ManagerRun
{
public:
    explicit ManagerRun(const QProcessEnvironment &env,
                        const QString &program = QStringLiteral(ORVIX_MANAGER_EXE))
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_stderr += QString::fromUtf8(m_process.readAllStandardError()); });
        m_process.start(program, QStringList());
    }
    ~ManagerRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QString Stderr()
    {
        m_stderr += QString::fromUtf8(m_process.readAllStandardError());
        return m_stderr;
    }
    QProcess &Process() { return m_process; }

private:
    QProcess m_process;
    QString m_stderr;
};
} // namespace

class tst_ShellStartup : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_tmp;
    QProcessEnvironment m_env;
    QString m_quitFile;

private slots:
    void init()
    {
        // A private temporary folder: the instance guard's key lives there, so no other
        // program or test on this machine shares it.
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        m_quitFile = m_tmp->filePath(QStringLiteral("close-login"));
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_env.insert(QStringLiteral("TMPDIR"), m_tmp->path());
        m_env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ORVIX_BOXWATCH_PRELOAD));
        m_env.insert(QStringLiteral("ORVIX_BOXWATCH_QUIT"), m_quitFile);
    }

    void cleanup() { m_tmp.reset(); }

    void secondInstanceRefused()
    {
        ManagerRun first(m_env);
        QTRY_VERIFY_WITH_TIMEOUT(first.Stderr().contains(kLoginShown), 30000);

        ManagerRun second(m_env);
        QVERIFY(second.Process().waitForFinished(30000));
        QCOMPARE(second.Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.Process().exitCode(), 0);
        QVERIFY2(second.Stderr().contains(kRunningBox), qPrintable(second.Stderr()));
        QVERIFY(!second.Stderr().contains(kLoginShown));

        // The first one is unaffected; closing its login without a password ends it with -1.
        QCOMPARE(first.Process().state(), QProcess::Running);
        QFile quit(m_quitFile);
        QVERIFY(quit.open(QIODevice::WriteOnly));
        quit.close();
        QVERIFY(first.Process().waitForFinished(30000));
        QCOMPARE(first.Process().exitCode(), 255);

        // Gone, it no longer holds the guard.
        ManagerRun third(m_env);
        QVERIFY(third.Process().waitForFinished(30000));
        QVERIFY2(third.Stderr().contains(kLoginShown), qPrintable(third.Stderr()));
        QVERIFY(!third.Stderr().contains(kRunningBox));
        QCOMPARE(third.Process().exitCode(), 255);
    }

    void deviceListSavedAtExitOnlyWhenLoaded_data()
    {
        QTest::addColumn<bool>("withConfig");
        QTest::newRow("configuration beside the program") << true;
        QTest::newRow("no configuration") << false;
    }

    void deviceListSavedAtExitOnlyWhenLoaded()
    {
        QFETCH(bool, withConfig);
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(QDir().mkpath(documents));
        const QString listPath = documents + QStringLiteral("/durezizedavi.vov");
        QFile list(listPath);
        QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(list.write(kDeviceList), qint64(kDeviceList.size()));
        list.close();

        // Without config.xml beside it (a copy of the program alone), no device list is read.
        QString program = QStringLiteral(ORVIX_MANAGER_EXE);
        if (!withConfig) {
            const QString bare = m_tmp->filePath(QStringLiteral("orvix-manager"));
            QVERIFY(QFile::copy(program, bare));
            program = bare;
        }
        m_env.insert(QStringLiteral("ORVIX_BOXWATCH_PASSWORD"), QStringLiteral("tavik"));
        m_env.insert(QStringLiteral("ORVIX_BOXWATCH_ANSWER"), QStringLiteral("Yes"));
        ManagerRun run(m_env, program);
        QTRY_VERIFY_WITH_TIMEOUT(run.Stderr().contains(kMainShown), 30000);
        QVERIFY(Touch(m_quitFile));
        QVERIFY2(
            run.Process().waitForFinished(30000),
            qPrintable(QStringList(run.Stderr().split(QLatin1Char('\n')).filter(QStringLiteral("BOXWATCH")))
                           .join(QLatin1Char('\n'))));
        QCOMPARE(run.Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.Process().exitCode(), 0);
        QVERIFY(run.Stderr().contains(kExitQuestion));

        const QByteArray after = ReadAll(listPath);
        if (withConfig) {
            // Read at start, written again at exit by the program's own writer.
            QVERIFY(after.contains("hostname=\"OVR400-X1\""));
            QVERIFY(after.contains("custom_multicast_ttl=\"16\""));
        } else {
            QCOMPARE(after, kDeviceList);
        }
    }

    // A session ended by a signal (logout, shutdown, a service manager, Ctrl+C) saves the
    // device list as a normal close does.
    void deviceListSavedOnSignal_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void deviceListSavedOnSignal()
    {
        QFETCH(int, signalNumber);
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(QDir().mkpath(documents));
        const QString listPath = documents + QStringLiteral("/durezizedavi.vov");
        QFile list(listPath);
        QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(list.write(kDeviceList), qint64(kDeviceList.size()));
        list.close();

        m_env.insert(QStringLiteral("ORVIX_BOXWATCH_PASSWORD"), QStringLiteral("tavik"));
        ManagerRun run(m_env);
        QTRY_VERIFY_WITH_TIMEOUT(run.Stderr().contains(kMainShown), 30000);
        QCOMPARE(::kill(static_cast<pid_t>(run.Process().processId()), signalNumber), 0);
        QVERIFY2(run.Process().waitForFinished(30000), qPrintable(run.Stderr()));
        QCOMPARE(run.Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.Process().exitCode(), 0);
        const QByteArray after = ReadAll(listPath);
        QVERIFY2(after.contains("custom_multicast_ttl=\"16\""), after.constData()); // written at exit
        QVERIFY(after.contains("hostname=\"OVR400-X1\""));
    }

    void damagedFilesAreToldOnceAndKept_data()
    {
        QTest::addColumn<QString>("file"); // "ini", "list", "config" or "no config"
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // A stored list claiming two thousand million entries: the settings class reserves
        // room for all of them when it rewrites the file (the first-run marker).
        QTest::newRow("damaged ini")
            << "ini"
            << QByteArray("[USER]\npassword=0123456789abcdef0123456789abcdef\n"
                          "[X]\nk=@Variant(\\0\\0\\0\\xb\\x7f\\xff\\xff\\xf0)\n")
            << "BOXWATCH box Error|The settings file %1 is damaged. It is kept as %2.damaged-";
        QByteArray wrapped = kDeviceList;
        wrapped.replace(" <devices>", " <site><devices>").replace(" </devices>", " </devices></site>");
        QTest::newRow("wrapped device list") << "list" << wrapped
                                             << "BOXWATCH box Error|The device list %1 could not be read; no "
                                                "device was read from it. The file "
                                                "as it was is kept as %2.damaged-";
        QTest::newRow("truncated product configuration")
            << "config" << QByteArray("<?xml version=\"1.0\"?>\n<hoiprod>\n<product id=\"OVR400\" name=\"x")
            << "BOXWATCH box Error|The product configuration %1 could not be read whole (line 3: ";
        QTest::newRow("missing product configuration") << "no config" << QByteArray()
                                                       << "BOXWATCH box Error|The product configuration %1 "
                                                          "could not be read. No device is loaded, and the "
                                                          "device list ";
    }

    void damagedFilesAreToldOnceAndKept()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString listPath = documents + QStringLiteral("/durezizedavi.vov");
        const QString iniPath = documents + QStringLiteral("/DurezIzedavi/Orvix.ini");
        QVERIFY(QDir().mkpath(documents + QStringLiteral("/DurezIzedavi")));
        QString program = QStringLiteral(ORVIX_MANAGER_EXE);
        const auto write = [](const QString &path, const QByteArray &bytes) {
            QFile out(path);
            return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
        };
        QVERIFY(write(listPath, file == QLatin1String("list") ? content : kDeviceList));
        QString damaged = file == QLatin1String("ini") ? iniPath : listPath;
        if (file == QLatin1String("ini"))
            QVERIFY(write(iniPath, content));
        const bool config = file == QLatin1String("config") || file == QLatin1String("no config");
        if (config) {
            // A copy of the program with a configuration cut short beside it, or none.
            program = m_tmp->filePath(QStringLiteral("orvix-manager"));
            QVERIFY(QFile::copy(QStringLiteral(ORVIX_MANAGER_EXE), program));
            damaged = m_tmp->filePath(QStringLiteral("config.xml"));
            if (file == QLatin1String("config"))
                QVERIFY(write(damaged, content));
        }

        m_env.insert(QStringLiteral("ORVIX_BOXWATCH_PASSWORD"), QStringLiteral("tavik"));
        m_env.insert(QStringLiteral("ORVIX_BOXWATCH_ANSWER"), QStringLiteral("Yes"));
        ManagerRun run(m_env, program);
        QTRY_VERIFY_WITH_TIMEOUT(run.Stderr().contains(kMainShown), 30000);
        QVERIFY(Touch(m_quitFile));
        QVERIFY2(run.Process().waitForFinished(30000), qPrintable(run.Stderr()));
        QCOMPARE(run.Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.Process().exitCode(), 0);

        const QStringList boxes =
            run.Stderr().split(QLatin1Char('\n')).filter(QStringLiteral("BOXWATCH box Error|"));
        const QString expected =
            QString(message).replace(QLatin1String("%1"), damaged).replace(QLatin1String("%2"), damaged);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(expected), qPrintable(boxes.first()));
        if (config) {
            QCOMPARE(ReadAll(listPath), kDeviceList); // not loaded, so not written either
            return;
        }
        // The file as it was is kept where the message says.
        const QString keptAs = boxes.first()
                                   .mid(boxes.first().indexOf(damaged + QStringLiteral(".damaged-")))
                                   .section(QLatin1Char(' '), 0, 0)
                                   .section(QLatin1Char(','), 0, 0);
        QCOMPARE(ReadAll(keptAs.endsWith(QLatin1Char('.')) ? keptAs.chopped(1) : keptAs), content);
        if (file == QLatin1String("list")) {
            QCOMPARE(ReadAll(listPath), content); // nothing was read, so nothing is written over it
        } else {
            // Started from defaults: the default password "tavik" logged in (the damaged file
            // held another one), and nothing of the damaged file is left in the ini.
            const QByteArray ini = ReadAll(iniPath);
            QVERIFY2(!ini.contains("@Variant") && !ini.contains("0123456789abcdef"), ini.constData());
        }
    }

    void killedInstanceDoesNotBlockTheNext()
    {
        ManagerRun first(m_env);
        QTRY_VERIFY_WITH_TIMEOUT(first.Stderr().contains(kLoginShown), 30000);
        first.Process().kill();
        QVERIFY(first.Process().waitForFinished(30000));

        QFile quit(m_quitFile);
        QVERIFY(quit.open(QIODevice::WriteOnly));
        quit.close();
        ManagerRun next(m_env);
        QVERIFY(next.Process().waitForFinished(30000));
        QVERIFY2(next.Stderr().contains(kLoginShown), qPrintable(next.Stderr()));
        QVERIFY(!next.Stderr().contains(kRunningBox));
    }
};

QTEST_GUILESS_MAIN(tst_ShellStartup)
#include "tst_shell_startup.moc"
