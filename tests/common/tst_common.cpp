/*
 * Tests the shared helpers: the application ini file (reading, writing, spotting a damaged file
 * and moving it aside), the device list path and its move from a legacy folder, the documents
 * folders, parsing of booleans and IP and MAC addresses, cleaning of values bound for a unit's
 * command line, file copying that keeps the old destination when it fails, reading a version
 * block, the debug log switch, and the timing and clock seams. Several tests share the one ini
 * path from GetAppIniPath. Qt runs the slots in the order they are declared, so each test that
 * writes that path must remove the file before the next one runs.
 */
#include "core/common/bchelper.h"
#include "core/common/clock.h"
#include "core/common/fileversioninfo.h"
#include "core/common/gfunction.h"
#include "core/common/logging.h"
#include "core/common/timing.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// Creates the parent folders first. Returns false when the file cannot be opened or fewer bytes
// were written than given.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Gives an empty array both for a missing file and for an empty one, so callers cannot tell the
// two apart.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestCommon : public QObject
{
    Q_OBJECT
private slots:
    void homeIsIsolated()
    {
        // Every later test writes under the home path. This check stops the suite before it can
        // touch a real user's home.
        QVERIFY(QDir::homePath().startsWith(QStringLiteral("/tmp/orvix-test-home-")));
        QVERIFY(GetDocumentsPath().startsWith(QDir::homePath()));
    }

    // Must be the first test to touch the ini path, because it expects the file not to exist yet.
    // It leaves the file behind, and the next test truncates it.
    void iniRoundTripAndMissingValues()
    {
        const QString ini = bcHelper::GetAppIniPath();
        QVERIFY(ini.endsWith(QStringLiteral("/DurezIzedavi/Orvix.ini")));
        QVERIFY(QFileInfo(ini).dir().exists()); // the folder is created on demand
        QVERIFY(!QFileInfo::exists(ini));       // the file only by the first write

        // Reading before any write gives an empty string, not an error, and does not create the
        // file.
        QCOMPARE(bcHelper::ReadAppIniConfig(ini, "BOOT", "first"), QString());
        QVERIFY(bcHelper::WriteAppIniConfig(ini, "USER", "password", "0123456789abcdef0123456789abcdef"));
        QVERIFY(bcHelper::WriteAppIniConfig(ini, "DISCOVERY", "ip_segment", "10.0.0.1-20,10.0.1.5"));
        // On disk when the call returns: a fresh read sees it, the raw file names the group.
        QCOMPARE(bcHelper::ReadAppIniConfig(ini, "USER", "password"),
                 QString("0123456789abcdef0123456789abcdef"));
        QCOMPARE(bcHelper::ReadAppIniConfig(ini, "DISCOVERY", "ip_segment"), QString("10.0.0.1-20,10.0.1.5"));
        // Looking at the raw bytes shows the value reached the disk and was not only cached by a
        // settings object.
        QVERIFY(readFile(ini).contains("[USER]"));
        // A missing key and a missing section both read as empty, so callers cannot tell "unset"
        // from "absent".
        QCOMPARE(bcHelper::ReadAppIniConfig(ini, "USER", "name"), QString());
        QCOMPARE(bcHelper::ReadAppIniConfig(ini, "NOSECTION", "password"), QString());
    }

    void iniValueWrittenByHandKeepsItsCommas()
    {
        // An ini edited by hand leaves a list of ranges unquoted; the settings class reads
        // that as a list, and the value must not read as empty.
        const QString ini = bcHelper::GetAppIniPath();
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[DISCOVERY]\nip_segment=10.0.0.1-20,10.0.1.5\ntype=1\n");
        file.close();
        QCOMPARE(bcHelper::ReadAppIniConfig(ini, "DISCOVERY", "ip_segment"), QString("10.0.0.1-20,10.0.1.5"));
        QCOMPARE(bcHelper::ReadAppIniConfig(ini, "DISCOVERY", "type"), QString("1"));
        // Removed so that the table-driven test below starts from its own content.
        QFile::remove(ini);
    }

    // The "sound" column is the expected result of both IsAppIniSound and the first
    // WriteAppIniConfig. A damaged file must refuse writes until CheckAppIni has moved it aside.
    void damagedIniIsKeptAsideAndNeverHandedOn_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("sound");
        const QByteArray user = "[USER]\npassword=0123456789abcdef0123456789abcdef\n";
        // A stored list that claims two thousand million entries: the settings class
        // reserves room for all of them when it rewrites the file.
        QTest::newRow("typed value of absurd size")
            << user + "[X]\nk=@Variant(\\0\\0\\0\\xb\\x7f\\xff\\xff\\xf0)\n"
            << false;
        // The check has to recognise the typed-value marker however the settings parser would
        // spell it: escaped, split by quotes, or broken over a continued line.
        QTest::newRow("the same spelled with escapes")
            << user + "[X]\nk=\\x40Variant(\\0\\0\\0\\xb\\x7f\\xff\\xff\\xf0)\n"
            << false;
        QTest::newRow("the same in octal inside quotes")
            << user + "[X]\nk=\"\\100Var\"iant(\\0\\0\\0\\xb\\x7f\\xff\\xff\\xf0)\n"
            << false;
        QTest::newRow("the same over a continued line")
            << user + "[X]\nk=@Vari\\\nant(\\0\\0\\0\\xb\\x7f\\xff\\xff\\xf0)\n"
            << false;
        // Damage in the USER section matters on its own, because that section is read even when no
        // other section is.
        QTest::newRow("typed value in the section read at login")
            << QByteArray("[USER]\nname=@Variant(\\0\\0\\0\\xb\\x7f\\xff\\xff\\xf0)\npassword=x\n") << false;
        // The explicit length keeps the NUL and the bytes after it, which the const char*
        // constructor would cut off. The length also takes in the literal's closing NUL.
        QTest::newRow("NUL byte") << user + QByteArray("[BOOT]\nfirst=\0\n", 16) << false;
        QTest::newRow("section never closed") << QByteArray("[USER\npassword=abc\n") << false;
        // The value alone is kMaxAppIniBytes long, so with the USER block and headers the file is
        // certainly over the limit.
        QTest::newRow("too large") << user + "[X]\nk=" + QByteArray(bcHelper::kMaxAppIniBytes, 'a') + "\n"
                                   << false;
        // Comment lines, CRLF line ends and a space after a comma are ordinary hand edits and must
        // stay sound.
        QTest::newRow("edited by hand")
            << QByteArray("; mine\r\n[DISCOVERY]\r\nip_segment=10.0.0.1-20, 10.0.1.5\r\n") << true;
        // An "@" that is not at the start of the stored value, and sits inside quotes, is not the
        // typed-value marker.
        QTest::newRow("an at sign inside a path")
            << QByteArray("[DISCOVERY]\nfile_path=\"C:/Users/me/@school, 2026/rooms.xlsx\"\n") << true;
    }

    // Follows start-up order: check the file, try a write, then CheckAppIni either leaves the file
    // alone or renames it to a ".damaged-" name and lets the program go on without it.
    void damagedIniIsKeptAsideAndNeverHandedOn()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, sound);
        const QString ini = bcHelper::GetAppIniPath();
        QVERIFY(writeFile(ini, content));
        QCOMPARE(bcHelper::IsAppIniSound(ini), sound);

        // Until start-up has moved it aside, a damaged file is neither read nor written.
        QCOMPARE(bcHelper::WriteAppIniConfig(ini, "BOOT", "first", "1"), sound);
        if (!sound) {
            // The refused write left the bytes exactly as they were. A rewrite by the settings
            // class would have reformatted them.
            QCOMPARE(readFile(ini), content);
            // Even rows whose content holds a valid USER password read as empty, because nothing
            // is handed on from a damaged file.
            QCOMPARE(bcHelper::ReadAppIniConfig(ini, "USER", "password"), QString());
        }

        QString keptAs;
        // keptAs is filled only when the file was moved. On a sound file it stays empty.
        const bcHelper::E_IniCheck check = bcHelper::CheckAppIni(ini, &keptAs);
        if (sound) {
            QCOMPARE(check, bcHelper::E_IC_SOUND);
            QVERIFY(keptAs.isEmpty());
            QCOMPARE(bcHelper::ReadAppIniConfig(ini, "BOOT", "first"), QString("1"));
        } else {
            QCOMPARE(check, bcHelper::E_IC_KEPT_ASIDE);
            QVERIFY(keptAs.startsWith(ini + QStringLiteral(".damaged-")));
            QCOMPARE(readFile(keptAs), content);
            QVERIFY(!QFile::exists(ini));
            // The program goes on from defaults: the first-run marker is written and read.
            QCOMPARE(bcHelper::ReadAppIniConfig(ini, "USER", "password"), QString());
            QVERIFY(bcHelper::WriteAppIniConfig(ini, "BOOT", "first", "1"));
            QCOMPARE(bcHelper::ReadAppIniConfig(ini, "BOOT", "first"), QString("1"));
            // The fresh file holds only what the helpers wrote, so it checks sound again.
            QCOMPARE(bcHelper::CheckAppIni(ini), bcHelper::E_IC_SOUND);
            // Cleanup of both the moved copy and the new file, so the next data row starts clean.
            QVERIFY(QFile::remove(keptAs));
        }
        QVERIFY(QFile::remove(ini));
    }

    void valuesBeginningWithAnAtSignStaySound()
    {
        // The settings class doubles a leading "@" of a string; such a file stays ours.
        const QString ini = bcHelper::GetAppIniPath();
        QVERIFY(bcHelper::WriteAppIniConfig(ini, "DISCOVERY", "file_path", "@Variant(x).xlsx"));
        // The doubled "@" written by the settings class must not be taken for the typed-value
        // marker.
        QVERIFY(bcHelper::IsAppIniSound(ini));
        QCOMPARE(bcHelper::ReadAppIniConfig(ini, "DISCOVERY", "file_path"), QString("@Variant(x).xlsx"));
        QVERIFY(QFile::remove(ini));
    }

    void iniWriteToUnwritablePlaceFails()
    {
        // The folder under /proc cannot be created. The write reports false, and the read yields
        // empty rather than failing in some other way.
        QVERIFY(!bcHelper::WriteAppIniConfig("/proc/orvix/none.ini", "BOOT", "first", "1"));
        QCOMPARE(bcHelper::ReadAppIniConfig("/proc/orvix/none.ini", "BOOT", "first"), QString());
    }

    // GetDevListFilePath always returns the path under the documents folder. It copies the legacy
    // file there only when the current one is missing, and never deletes the legacy file.
    void devListMigrationLeavesLegacyFile()
    {
        const QString current = GetDocumentsPath() + "durezizedavi.vov";
        const QString legacy = GetLegacyDevListFilePath();
        QCOMPARE(legacy, QDir::homePath() + "/VUVUviveRU/durezizedavi.vov");
        // Clears the current file so the first case really starts with neither file present.
        QFile::remove(current);

        // Neither exists: the new path, nothing created.
        QCOMPARE(GetDevListFilePath(), current);
        QVERIFY(!QFileInfo::exists(current));

        QVERIFY(writeFile(legacy, "<legacy/>"));
        QCOMPARE(GetDevListFilePath(), current);
        // The copy carries the legacy bytes unchanged.
        QCOMPARE(readFile(current), QByteArray("<legacy/>"));
        QVERIFY(QFileInfo::exists(legacy));

        // An existing current file wins and is never overwritten by the legacy one.
        QVERIFY(writeFile(current, "<current/>"));
        QCOMPARE(GetDevListFilePath(), current);
        QCOMPARE(readFile(current), QByteArray("<current/>"));
        QFile::remove(legacy);
        QFile::remove(current);
    }

    // The returned sub-path ends with a slash and the folder exists on return.
    void documentsSubPathIsCreated()
    {
        const QString sub = GetDocumentsSubPath("A/B");
        QCOMPARE(sub, GetDocumentsPath() + "A/B/");
        QVERIFY(QDir(sub).exists());
    }

    // Only an exact, case-insensitive match of the true or false words counts. Anything else
    // returns the default.
    void stringToBool_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << "true" << false << true;
        QTest::newRow("YES upper") << "YES" << false << true;
        QTest::newRow("y") << "y" << false << true;
        QTest::newRow("1") << "1" << false << true;
        QTest::newRow("False mixed") << "False" << true << false;
        QTest::newRow("no") << "no" << true << false;
        QTest::newRow("N") << "N" << true << false;
        QTest::newRow("0 default true") << "0" << true << false;
        // "TRUEx" matches neither list, so the default decides: false here, true in the next row.
        QTest::newRow("TRUEx default") << "TRUEx" << false << false;
        QTest::newRow("TRUEx default true") << "TRUEx" << true << true;
        // "01" is not an exact "1" and falls back to the default true.
        QTest::newRow("01 not exact") << "01" << true << true;
        QTest::newRow("empty") << "" << true << true;
        // Leading whitespace is not trimmed, so " yes" falls back to the default false.
        QTest::newRow("spaces") << " yes" << false << false;
    }
    void stringToBool()
    {
        QFETCH(QString, text);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);
        QCOMPARE(StringToBool(text, defaultValue), expected);
    }

    // An address is valid only as four dot-separated parts of one to three digits, each at most
    // 255. Leading zeros are allowed; whitespace and extra dots are not.
    void ipAddressValidation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "192.168.1.10" << true;
        QTest::newRow("zeros") << "0.0.0.0" << true;
        QTest::newRow("max") << "255.255.255.255" << true;
        QTest::newRow("leading zeros") << "010.001.002.003" << true;
        QTest::newRow("256") << "192.168.1.256" << false;
        QTest::newRow("three parts") << "192.168.1" << false;
        QTest::newRow("trailing dot") << "192.168.1.1." << false;
        QTest::newRow("space") << " 192.168.1.1" << false;
        QTest::newRow("four digits") << "1921.168.1.1" << false;
        QTest::newRow("letters") << "a.b.c.d" << false;
        QTest::newRow("empty") << "" << false;
    }
    void ipAddressValidation()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidIPAddress(text), valid);
    }

    // Exactly six colon-separated pairs of hex digits, in either case. Dashes are rejected.
    void macAddressValidation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("upper") << "00:1A:2B:3C:4D:5E" << true;
        QTest::newRow("lower") << "00:1a:2b:3c:4d:5e" << true;
        QTest::newRow("dashes") << "00-1A-2B-3C-4D-5E" << false;
        QTest::newRow("short") << "00:1A:2B:3C:4D" << false;
        QTest::newRow("long") << "00:1A:2B:3C:4D:5E:6F" << false;
        QTest::newRow("not hex") << "00:1A:2B:3C:4D:5G" << false;
        QTest::newRow("quote") << "00:1A:2B:3C:4D:5'" << false;
    }
    void macAddressValidation()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidMacAddress(text), valid);
    }

    // Every C0 control byte (0x00 to 0x1F) and DEL (0x7F) is dropped. Printable ASCII and
    // non-ASCII text pass through unchanged.
    void commandLineValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // What a shell makes of the printable ones is the unit's business: they arrive as
        // they were written.
        QTest::newRow("quotes") << "Hall \"A\" 'B'"
                                << "Hall \"A\" 'B'";
        QTest::newRow("semicolon") << "R1; reboot"
                                   << "R1; reboot";
        QTest::newRow("substitution") << "$(reboot)"
                                      << "$(reboot)";
        QTest::newRow("backticks") << "`reboot`"
                                   << "`reboot`";
        // CR and LF are removed, not replaced, so the two parts join into "R1reboot".
        QTest::newRow("line break") << "R1\r\nreboot"
                                    << "R1reboot";
        QTest::newRow("ctrl-c ctrl-u") << QString::fromLatin1("R1\x03\x15reboot") << "R1reboot";
        // Only ESC and BEL are removed. The printable parts of the sequences remain, which gives
        // "[2JR1]0;x".
        QTest::newRow("escape sequence") << QString::fromLatin1("\x1b[2JR1\x1b]0;x\x07") << "[2JR1]0;x";
        // Splitting the literal stops "\x00" from taking the following "1" as another hex digit.
        // The length of 6 keeps everything after the NUL, including the literal's closing NUL, and
        // that is dropped as well.
        QTest::newRow("nul, tab, delete") << QString::fromLatin1("R\x00"
                                                                 "1\t\x7f",
                                                                 6)
                                          << "R1";
        QString all;
        // All 32 C0 controls plus DEL clean to an empty string.
        for (int c = 0; c < 0x20; ++c)
            all.append(QChar(c));
        all.append(QChar(0x7f));
        QTest::newRow("every control byte") << all << "";
        QTest::newRow("non-ASCII kept") << QString::fromUtf8("Aula \xc3\xa9t\xc3\xa9 \xe5\xae\xa4")
                                        << QString::fromUtf8("Aula \xc3\xa9t\xc3\xa9 \xe5\xae\xa4");
    }
    void commandLineValue()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(CommandLineValue(value), expected);
        // The byte-array overload, fed UTF-8, must agree with the QString one, including for the
        // non-ASCII row.
        QCOMPARE(CommandLineValue(value.toUtf8()), expected.toUtf8());
    }

    // CopyFileTo returns true for a copy onto the same file, false for a missing source, and false
    // for an existing destination unless overwrite is set.
    void copyFile()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath("src.bin");
        const QString dst = dir.filePath("dst.bin");
        QVERIFY(writeFile(src, "source bytes"));

        // Onto itself, also spelt with backslashes: success, file untouched.
        QVERIFY(CopyFileTo(src, src, true));
        // A backslash spelling of the same path is still treated as the same file, so nothing is
        // truncated.
        QVERIFY(CopyFileTo(src, QString(src).replace('/', '\\'), true));
        QCOMPARE(readFile(src), QByteArray("source bytes"));

        // A missing source fails without creating the destination.
        QVERIFY(!CopyFileTo(dir.filePath("missing"), dst, true));
        QVERIFY(!QFileInfo::exists(dst));

        QVERIFY(CopyFileTo(src, dst, false));
        QCOMPARE(readFile(dst), QByteArray("source bytes"));

        // Existing destination: refused without overwrite, replaced with it.
        QVERIFY(writeFile(dst, "old"));
        QVERIFY(!CopyFileTo(src, dst, false));
        QCOMPARE(readFile(dst), QByteArray("old"));
        QVERIFY(CopyFileTo(src, dst, true));
        QCOMPARE(readFile(dst), QByteArray("source bytes"));
        QCOMPARE(readFile(src), QByteArray("source bytes"));

        // A destination that cannot be written keeps nothing half-written and fails.
        QVERIFY(!CopyFileTo(src, dir.filePath("no/such/folder/x"), true));
    }

    // Write permission is removed from the folder, not the file. Entries in it cannot be created
    // or replaced, while dst itself stays writable.
    void copyFailureKeepsOldDestination()
    {
        // Folder permissions do not stop root, so the test would prove nothing and is skipped.
        if (getuid() == 0)
            QSKIP("root can write into a read-only folder");
        QTemporaryDir dir;
        const QString src = dir.filePath("src");
        QVERIFY(writeFile(src, "new"));
        QDir().mkpath(dir.filePath("ro"));
        const QString dst = dir.filePath("ro/dst");
        QVERIFY(writeFile(dst, "old"));
        QFile::setPermissions(dir.filePath("ro"), QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY(!CopyFileTo(src, dst, true));
        // Permission is restored before the comparison, so QTemporaryDir can still delete the
        // folder even if the check fails.
        QFile::setPermissions(dir.filePath("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(readFile(dst), QByteArray("old"));
    }

    // Source is 65,536 + 1,000 bytes and the size limit is 65,536 + 500. The first 64 KiB write
    // succeeds, and the limit is hit only when the last 1,000 bytes are flushed.
    void copyOntoAFullDiskKeepsOldDestination()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath("big");
        const QString dst = dir.filePath("dst");
        // The last piece is small enough to sit in the write buffer until the commit.
        QVERIFY(writeFile(src, QByteArray(64 * 1024 + 1000, 'x')));
        QVERIFY(writeFile(dst, "old"));
        // A file-size limit makes writes past it fail as on a full disk.
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Without ignoring SIGXFSZ, going past the limit would kill the test process instead of
        // making the write fail.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 64 * 1024 + 500;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool copied = CopyFileTo(src, dst, true);
        // The limit and the handler are put back before any assertion, because a failing QVERIFY
        // returns early and would leave them in place.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!copied);
        QCOMPARE(readFile(dst), QByteArray("old"));
        // Only the source and the old destination remain.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no temporary left
    }

    // The test binary itself must carry a version block. A failed Load clears whatever was loaded
    // before.
    void versionBlock()
    {
        FileVersionInfo info;
        // Before any Load, every key reads as empty.
        QCOMPARE(info.QueryValue("AppTitle"), QString()); // nothing loaded yet
        QVERIFY(info.Load(QCoreApplication::applicationFilePath()));
        QCOMPARE(info.Translation(), QString("040904b0"));
        QCOMPARE(info.QueryValue("AppTitle"), QString("Orvix Manager"));
        QCOMPARE(info.QueryValue("ProductVersion"), QString("1.1.2"));
        QCOMPARE(info.QueryValue("FileVersion"), QString("1.1.2"));
        QVERIFY(!info.QueryValue("AppId").isEmpty());
        QCOMPARE(info.QueryValue("NoSuchKey"), QString());

        QTemporaryDir dir;
        const QString plain = dir.filePath("plain.txt");
        QVERIFY(writeFile(plain, "no version block here"));
        QVERIFY(!info.Load(plain));
        // The values loaded from the executable are gone after the failed load of the plain file.
        QCOMPARE(info.QueryValue("AppTitle"), QString());
        QVERIFY(!info.Load(dir.filePath("missing")));
    }

    // Debug lines are off unless the environment variable or the ini key asks for them;
    // the variable, when set, decides.
    void debugLogSwitch_data()
    {
        QTest::addColumn<QString>("env"); // "-": not set
        QTest::addColumn<QString>("ini"); // "-": no key
        QTest::addColumn<bool>("debug");
        QTest::newRow("neither") << "-"
                                 << "-" << false;
        QTest::newRow("ini on") << "-"
                                << "1" << true;
        QTest::newRow("ini off") << "-"
                                 << "0" << false;
        QTest::newRow("env on") << "1"
                                << "-" << true;
        QTest::newRow("env true, ini off") << "true"
                                           << "0" << true;
        QTest::newRow("env off, ini on") << "0"
                                         << "1" << false;
    }

    // The "-" marker means leave the variable unset, or write no ini key. The ini is written in a
    // temporary folder, so the shared ini path is untouched.
    void debugLogSwitch()
    {
        QFETCH(QString, env);
        QFETCH(QString, ini);
        QFETCH(bool, debug);
        QTemporaryDir dir;
        const QString iniPath = dir.filePath(QStringLiteral("Orvix.ini"));
        if (ini != QLatin1String("-"))
            QVERIFY(
                bcHelper::WriteAppIniConfig(iniPath, QStringLiteral("LOG"), QStringLiteral("debug"), ini));
        if (env != QLatin1String("-"))
            qputenv(kDebugLogEnvVar, env.toLatin1());
        else
            qunsetenv(kDebugLogEnvVar);
        // ApplyDebugLogSwitch returns the decision and also applies it to the logging categories,
        // as the next two checks show.
        QCOMPARE(ApplyDebugLogSwitch(iniPath), debug);
        QCOMPARE(lcRegistry().isDebugEnabled(), debug);
        QCOMPARE(lcComm().isDebugEnabled(), debug);
        // Warnings stay enabled whatever the debug decision.
        QVERIFY(lcRegistry().isWarningEnabled());
        // The variable and the filter rules are reset so the next row or test is not affected by
        // this one's choice.
        qunsetenv(kDebugLogEnvVar);
        QLoggingCategory::setFilterRules(QString());
    }

    // restoreDefaults undoes any Timing changes made elsewhere before the product values are
    // compared.
    void seamsHoldTheProductValues()
    {
        Timing::restoreDefaults();
        const Timing &t = Timing::instance();
        QCOMPARE(t.responseTimeoutMs, 15000);
        QCOMPARE(t.connectRetryMs, 3000);
        QCOMPARE(t.connectAttempts, 3);
        QCOMPARE(t.onlineCheckMs, 5000);
        QCOMPARE(t.onlineFirstRunMs, 1000);
        QCOMPARE(t.scheduleCheckMs, 1000);

        const QDateTime fixed(QDate(2026, 3, 2), QTime(8, 0, 0));
        // setNow freezes the clock, so now() returns exactly the given time until it is advanced.
        Clock::setNow(fixed);
        QCOMPARE(Clock::now(), fixed);
        // advance moves the frozen time forward by whole seconds: 90 here.
        Clock::advance(90);
        QCOMPARE(Clock::now(), fixed.addSecs(90));
        Clock::useSystemTime();
        // After useSystemTime the clock follows the wall clock again. Five seconds allows for a
        // slow run.
        QVERIFY(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())) < 5);
    }
};

// Runs with a QCoreApplication, so the suite needs no display.
QTEST_GUILESS_MAIN(TestCommon)
#include "tst_common.moc"
