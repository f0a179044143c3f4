// The channel's receive path and line parser fed directly, without a socket: the key
// tables, the JSON and sync forms, the bound on a remainder without CR LF, the older
// command forms and hostile input.
#include "core/comm/telnetcomm.h"
#include "core/common/timing.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Which parse signal a line should raise: OnReadParam for a response, OnReadNotifyParam for a
// notification, or neither.
enum class Kind { None, Response, Notify };
}
// Registers Kind with QVariant so that it can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Kind)

class TestCommParser : public QObject
{
    Q_OBJECT

    static CTelnetComm *newComm(QObject *parent)
    {
        // Never connected: nothing here opens a socket.
        return new CTelnetComm(QStringLiteral("hoi_"), QStringLiteral("2"), QStringLiteral("127.0.9.1"),
                               CTelnetComm::kCommandPort, parent);
    }

private slots:
    // init runs before every test function, so restoreDefaults is called ahead of each one.
    void init() { Timing::restoreDefaults(); }

    // Each row gives a received line, the signal it should raise, the name and value that signal
    // should carry, and whether OnDetectDevParam must also fire with the same pair.
    void keyTables_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("detect");

        const auto rsp = Kind::Response;
        const auto ntf = Kind::Notify;
        const auto none = Kind::None;
        // A response's name drops the rsp tag and keeps the key words. The value is the rest of
        // the line after the key, here "3".
        QTest::newRow("get dev ch") << QByteArray("rsp get dev ch 3") << rsp << QByteArray("get dev ch")
                                    << QByteArray("3") << false;
        // syspwr is a prefix of syspwrsync. This row and the next check that each line resolves to
        // its own key, not to the shorter one.
        QTest::newRow("syspwr after syspwrsync") << QByteArray("rsp get dev syspwr on") << rsp
                                                 << QByteArray("get dev syspwr") << QByteArray("on") << false;
        QTest::newRow("syspwrsync first") << QByteArray("rsp get dev syspwrsync off") << rsp
                                          << QByteArray("get dev syspwrsync") << QByteArray("off") << false;
        // A key can run over several words; here the value is only the last word.
        QTest::newRow("lamphours") << QByteArray("rsp get dev cuartdata lamphours 1200") << rsp
                                   << QByteArray("get dev cuartdata lamphours") << QByteArray("1200")
                                   << false;
        QTest::newRow("sinkswmode") << QByteArray("rsp get dev sinkswmode uart") << rsp
                                    << QByteArray("get dev sinkswmode") << QByteArray("uart") << false;
        QTest::newRow("runtime") << QByteArray("rsp get dev runtime 86400") << rsp
                                 << QByteArray("get dev runtime") << QByteArray("86400") << false;
        // A value runs to the end of the line, spaces included.
        QTest::newRow("set building, value with spaces")
            << QByteArray("rsp set dev pos building Main Hall") << rsp << QByteArray("set dev pos building")
            << QByteArray("Main Hall") << false;
        QTest::newRow("cuartdataexe")
            << QByteArray("rsp set dev cuartdataexe lamphours") << rsp << QByteArray("set dev cuartdataexe")
            << QByteArray("lamphours") << false;
        // The input number inside the key stays part of the name, as in "get invdo 2 alias".
        QTest::newRow("get invdo alias") << QByteArray("rsp get invdo 2 alias Laptop") << rsp
                                         << QByteArray("get invdo 2 alias") << QByteArray("Laptop") << false;
        QTest::newRow("set invdo alias") << QByteArray("rsp set invdo 4 alias Doc Cam") << rsp
                                         << QByteArray("set invdo 4 alias") << QByteArray("Doc Cam") << false;
        // The key words match in any case, and the name comes back in the table's lower case.
        QTest::newRow("key in other case")
            << QByteArray("rsp get dev CH 5") << rsp << QByteArray("get dev ch") << QByteArray("5") << false;
        // In this table only the mac address and the three pos keys also raise OnDetectDevParam.
        QTest::newRow("macaddress detects")
            << QByteArray("rsp get dev macaddress 00:11:22:33:44:55") << rsp
            << QByteArray("get dev macaddress") << QByteArray("00:11:22:33:44:55") << true;
        QTest::newRow("pos building detects")
            << QByteArray("rsp get dev pos building B1") << rsp << QByteArray("get dev pos building")
            << QByteArray("B1") << true;
        QTest::newRow("pos floor detects") << QByteArray("rsp get dev pos floor F2") << rsp
                                           << QByteArray("get dev pos floor") << QByteArray("F2") << true;
        QTest::newRow("pos room detects") << QByteArray("rsp get dev pos room TX-101:3") << rsp
                                          << QByteArray("get dev pos room") << QByteArray("TX-101:3") << true;
        // In the json form, the value is what follows "json info:".
        QTest::newRow("json form") << QByteArray("rsp get dev verall json info:{\"a\":1}") << rsp
                                   << QByteArray("get dev verall") << QByteArray("{\"a\":1}") << false;
        // Spaces around the JSON are kept, because the value is not trimmed.
        QTest::newRow("json value untrimmed") << QByteArray("rsp get dev verall json info: {} ") << rsp
                                              << QByteArray("get dev verall") << QByteArray(" {} ") << false;
        // The sync form's value starts after the first colon, so the colon inside "1:2" stays in
        // the value.
        QTest::newRow("sync form") << QByteArray("rsp sync pfs a b:{\"x\":\"1:2\"}") << rsp
                                   << QByteArray("sync pfs") << QByteArray("{\"x\":\"1:2\"}") << false;
        // A notification's name is the line without the notify tag, so there is no get or set word
        // in front.
        QTest::newRow("notify syspwrsync") << QByteArray("notify dev syspwrsync on") << ntf
                                           << QByteArray("dev syspwrsync") << QByteArray("on") << false;
        QTest::newRow("notify syspwr") << QByteArray("notify dev syspwr off") << ntf
                                       << QByteArray("dev syspwr") << QByteArray("off") << false;
        QTest::newRow("notify ch") << QByteArray("notify dev ch 2") << ntf << QByteArray("dev ch")
                                   << QByteArray("2") << false;
        QTest::newRow("notify alias") << QByteArray("notify invdo 3 alias PC") << ntf
                                      << QByteArray("invdo 3 alias") << QByteArray("PC") << false;
        // A key with nothing after it gives an empty value.
        QTest::newRow("notify pos all")
            << QByteArray("notify dev pos all") << ntf << QByteArray("dev pos all") << QByteArray() << false;
        QTest::newRow("notify sinkswmode") << QByteArray("notify dev sinkswmode cec") << ntf
                                           << QByteArray("dev sinkswmode") << QByteArray("cec") << false;
        // The value is taken as plain text, percent sign included.
        QTest::newRow("notify update") << QByteArray("notify dev update 45%") << ntf
                                       << QByteArray("dev update") << QByteArray("45%") << false;
        QTest::newRow("notify uartpasthu") << QByteArray("notify dev uartpasthu 0a 0b") << ntf
                                           << QByteArray("dev uartpasthu") << QByteArray("0a 0b") << false;
        QTest::newRow("notify lamphours")
            << QByteArray("notify dev cuartdata lamphours 7") << ntf << QByteArray("dev cuartdata lamphours")
            << QByteArray("7") << false;
        // A value cannot pose as another key, wherever its text stands.
        QTest::newRow("alias holding a key's text")
            << QByteArray("notify invdo 1 alias my dev channel") << ntf << QByteArray("invdo 1 alias")
            << QByteArray("my dev channel") << false;
        // The letters "rsp" inside a value word are not taken for a tag.
        QTest::newRow("alias holding rsp") << QByteArray("notify invdo 1 alias crspx") << ntf
                                           << QByteArray("invdo 1 alias") << QByteArray("crspx") << false;
        // Text before the tag, such as a shell prompt, is skipped, and the tag is found further
        // into the line.
        QTest::newRow("prompt before a sync answer") << QByteArray("/ # rsp sync pfs a b:{}") << rsp
                                                     << QByteArray("sync pfs") << QByteArray("{}") << false;
        // A json marker that comes before the tag belongs to no answer, so the line parses in the
        // plain get form.
        QTest::newRow("json marker before the answer")
            << QByteArray("x json info: rsp get dev runtime 7") << rsp << QByteArray("get dev runtime")
            << QByteArray("7") << false;
        // The same case with nothing after the key, which gives an empty value.
        QTest::newRow("json marker before a bare answer")
            << QByteArray("x json info: rsp get dev runtime") << rsp << QByteArray("get dev runtime")
            << QByteArray() << false;
        QTest::newRow("prompt before the answer") << QByteArray("/ # rsp get dev ch 4") << rsp
                                                  << QByteArray("get dev ch") << QByteArray("4") << false;
        // Nothing.
        QTest::newRow("capitals are no response")
            << QByteArray("RSP GET DEV CH 3") << none << QByteArray() << QByteArray() << false;
        // Upper-case words after the tag do not match, even though the key alone matches in any
        // case.
        QTest::newRow("capital tag") << QByteArray("rsp GET DEV CH 3") << none << QByteArray() << QByteArray()
                                     << false;
        // Unlike set dev pos building above, the answer to set dev syspwr raises no signal.
        QTest::newRow("answer to a write")
            << QByteArray("rsp set dev syspwr on") << none << QByteArray() << QByteArray() << false;
        // The json form is accepted only with the word count of the json form row. One word more
        // here, or one fewer in the next row, gives nothing.
        QTest::newRow("json with 5 tokens") << QByteArray("rsp get dev verall x json info:{}") << none
                                            << QByteArray() << QByteArray() << false;
        QTest::newRow("json with 3 tokens")
            << QByteArray("rsp get dev json info:{}") << none << QByteArray() << QByteArray() << false;
        // The sync form needs exactly two words between pfs and the colon. One word or three words
        // give nothing.
        QTest::newRow("sync with 4 tokens")
            << QByteArray("rsp sync pfs a:{}") << none << QByteArray() << QByteArray() << false;
        QTest::newRow("sync with 6 tokens")
            << QByteArray("rsp sync pfs a b c:{}") << none << QByteArray() << QByteArray() << false;
        // A key must end where a word ends, so "dev ch" does not match inside "dev chmode".
        QTest::newRow("key as a word prefix")
            << QByteArray("notify dev chmode 2") << none << QByteArray() << QByteArray() << false;
        QTest::newRow("unknown notification")
            << QByteArray("notify dev foo 1") << none << QByteArray() << QByteArray() << false;
        // A bare prompt still counts as a received line but raises nothing.
        QTest::newRow("prompt") << QByteArray("/ # ") << none << QByteArray() << QByteArray() << false;
    }

    // Feeds one row's line, ended with CR LF, through OnReceiveData. Then it checks which of the
    // three signals fired and what they carried.
    void keyTables()
    {
        QFETCH(QByteArray, line);
        QFETCH(Kind, kind);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        QFETCH(bool, detect);

        QObject owner;
        CTelnetComm *comm = newComm(&owner);
        QSignalSpy rsp(comm, &CBaseComm::OnReadParam);
        QSignalSpy ntf(comm, &CBaseComm::OnReadNotifyParam);
        QSignalSpy det(comm, &CBaseComm::OnDetectDevParam);
        comm->OnReceiveData(line + "\r\n");

        QCOMPARE(rsp.count(), kind == Kind::Response ? 1 : 0);
        QCOMPARE(ntf.count(), kind == Kind::Notify ? 1 : 0);
        // When kind is None this still refers to ntf, but the checks that read it are skipped.
        QSignalSpy &hit = kind == Kind::Response ? rsp : ntf;
        if (kind != Kind::None) {
            QCOMPARE(hit.at(0).at(0).toByteArray(), name);
            QCOMPARE(hit.at(0).at(1).toByteArray(), value);
            // The third argument of a parsed line is the result code, and every row expects
            // E_CR_SUCCEED.
            QCOMPARE(hit.at(0).at(2).value<E_CommResult>(), E_CR_SUCCEED);
        }
        QCOMPARE(det.count(), detect ? 1 : 0);
        if (detect)
            QCOMPARE(det.at(0), (QList<QVariant>{name, value}));
        // Every line, answered or not, counts as received.
        QCOMPARE(comm->GetRecvLines(), 1);
    }

    // For each pair of keys i before j in each table, the later key must not start with the
    // earlier one. A longer key therefore always comes before its prefixes.
    void keysLongerBeforeTheirPrefixes()
    {
        for (const auto &keys : {CBaseComm::ResponseKeys(), CBaseComm::NotifyKeys()}) {
            for (int i = 0; i < keys.size(); ++i)
                for (int j = i + 1; j < keys.size(); ++j)
                    QVERIFY2(!keys.at(j).startsWith(keys.at(i)),
                             QByteArray(keys.at(j) + " comes after its prefix " + keys.at(i)).constData());
        }
        // Also requires dev sinkswmode in the notify table, which the notify sinkswmode row relies
        // on.
        QVERIFY(CBaseComm::NotifyKeys().contains("dev sinkswmode"));
    }

    // A line arrives in three pieces. No signal comes until CR LF, and then exactly one comes with
    // the joined key syspwrsync, not syspwr from the first piece.
    void partialLineIsParsedOnceWhole()
    {
        QObject owner;
        CTelnetComm *comm = newComm(&owner);
        QSignalSpy rsp(comm, &CBaseComm::OnReadParam);
        comm->OnReceiveData("rsp get dev syspwr");
        comm->OnReceiveData("sync o");
        QCOMPARE(rsp.count(), 0);
        QCOMPARE(comm->GetRecvLines(), 2); // the pieces show the unit is there
        comm->OnReceiveData("n\r\n");
        QCOMPARE(rsp.count(), 1);
        QCOMPARE(rsp.at(0).at(0).toByteArray(), QByteArray("get dev syspwrsync"));
        QCOMPARE(rsp.at(0).at(1).toByteArray(), QByteArray("on"));
        // Nothing stays buffered once the line is used.
        QCOMPARE(comm->GetRecvBufferLength(), 0);
    }

    // kMaxLineLength is the first remainder length that gets dropped, while one byte less is still
    // kept.
    void remainderBound_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("kept");
        QTest::newRow("just under the bound") << CBaseComm::kMaxLineLength - 1 << true;
        QTest::newRow("at the bound") << CBaseComm::kMaxLineLength << false;
    }

    void remainderBound()
    {
        QFETCH(int, length);
        QFETCH(bool, kept);
        QObject owner;
        CTelnetComm *comm = newComm(&owner);
        // The drop is logged with its length, so the expected warning is registered before any
        // byte is sent.
        if (!kept)
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression(QStringLiteral("^Recv line length\\(%1\\) too long").arg(length)));
        // In network-sized pieces, as a unit that never ends its line would send it.
        const QByteArray all(length, 'a');
        for (int at = 0; at < all.size(); at += 1460)
            comm->OnReceiveData(all.mid(at, 1460));
        // When kept, the whole remainder stays buffered. When dropped, the buffer is empty.
        QCOMPARE(comm->GetRecvBufferLength(), kept ? length : 0);
        // Whatever happened, the channel reads the next line normally.
        QSignalSpy rsp(comm, &CBaseComm::OnReadParam);
        // The leading CR LF ends any kept remainder as a line that raises nothing, and then the
        // real line parses.
        comm->OnReceiveData("\r\nrsp get dev ch 1\r\n");
        QCOMPARE(rsp.count(), 1);
    }

    void drippedLineIsDroppedAtTheBound()
    {
        // A unit that sends a line without end one byte at a time: each byte costs only
        // itself, so the line reaches the bound and is dropped in a moment, and the channel
        // reads on. (Looking through the whole remainder for every byte takes many minutes.)
        QLoggingCategory::setFilterRules(QStringLiteral("orvix.comm.debug=false"));
        QObject owner;
        CTelnetComm *comm = newComm(&owner);
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(
                QStringLiteral("^Recv line length\\(%1\\) too long").arg(CBaseComm::kMaxLineLength)));
        // kMaxLineLength one-byte writes with no line end. The last write brings the remainder to
        // the bound.
        const QByteArray byte("x");
        for (int i = 0; i < CBaseComm::kMaxLineLength; ++i)
            comm->OnReceiveData(byte);
        // Clears the filter rules after the byte loop, so the comm category's debug output is no
        // longer switched off.
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(comm->GetRecvBufferLength(), 0);
        QSignalSpy rsp(comm, &CBaseComm::OnReadParam);
        comm->OnReceiveData("\r\nrsp get dev ch 1\r\n");
        QCOMPARE(rsp.count(), 1);
    }

    void splitsAtTheLineEnd_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        // The line end is split between pieces. The line still ends once, and the buffer is empty
        // after it.
        QTest::newRow("CR | LF") << QByteArray("rsp get dev ch 3\r") << QByteArray("\n");
        // A NUL between CR and LF still counts as a line end.
        QTest::newRow("CR | NUL LF") << QByteArray("rsp get dev ch 3\r") << QByteArray("\0\n", 2);
        QTest::newRow("line | CR LF") << QByteArray("rsp get dev ch 3") << QByteArray("\r\n");
    }

    void splitsAtTheLineEnd()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QObject owner;
        CTelnetComm *comm = newComm(&owner);
        QSignalSpy rsp(comm, &CBaseComm::OnReadParam);
        comm->OnReceiveData(first);
        QCOMPARE(rsp.count(), 0);
        comm->OnReceiveData(second);
        QCOMPARE(rsp.count(), 1);
        QCOMPARE(rsp.at(0).at(1).toByteArray(), QByteArray("3"));
        QCOMPARE(comm->GetRecvBufferLength(), 0);
    }

    void loginRefusalInPieces_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        // A refusal text split across pieces is recognised only once the text is whole.
        QTest::newRow("incorrect password") << QByteArray("\r\nsu: incorrect pass") << QByteArray("word");
        QTest::newRow("Login incorrect")
            << QByteArray("\r\nLogin inc") << QByteArray("orrect\r\n\r\nlogin: ");
    }

    void loginRefusalInPieces()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QObject owner;
        CTelnetComm *comm = newComm(&owner);
        QSignalSpy returns(comm, &CBaseComm::OnSendQueueReturn);
        QSignalSpy refused(comm, &CBaseComm::OnLoginRefused);
        QSignalSpy sent(comm, &CBaseComm::OnSendData);
        comm->OnReceiveData(first);
        QCOMPARE(returns.count(), 0);
        comm->OnReceiveData(second);
        // The refusal is reported once and fails the pending send queue once, with E_CR_FAILED.
        QCOMPARE(refused.count(), 1);
        QCOMPARE(returns.count(), 1);
        QCOMPARE(returns.at(0).at(0).value<E_CommResult>(), E_CR_FAILED);
        QCOMPARE(sent.count(), 0); // the login prompt behind the refusal is not answered
    }

    void longAnswerInPieces()
    {
        // A settings profile far longer than one network segment.
        QByteArray doc = "{\"profile\":\"";
        // Grows the JSON 16 bytes at a time until it is just over 20000 bytes.
        while (doc.size() < 20000)
            doc += "0123456789abcdef";
        doc += "\"}";
        const QByteArray line = "rsp sync pfs a b:" + doc + "\r\n";
        QObject owner;
        CTelnetComm *comm = newComm(&owner);
        QSignalSpy rsp(comm, &CBaseComm::OnReadParam);
        QSignalSpy recv(comm, &CBaseComm::OnRecvData);
        for (int at = 0; at < line.size(); at += 1460)
            comm->OnReceiveData(line.mid(at, 1460));
        QCOMPARE(rsp.count(), 1);
        QCOMPARE(rsp.at(0).at(0).toByteArray(), QByteArray("sync pfs"));
        // The whole document comes back as the value, unchanged.
        QCOMPARE(rsp.at(0).at(1).toByteArray(), doc);
        // Each piece is reported once, not the growing buffer again and again.
        QByteArray reported;
        // Joining every OnRecvData argument must give the line exactly once.
        for (const QList<QVariant> &args : recv)
            reported += args.at(0).toByteArray();
        QCOMPARE(reported, line);
    }

    void zeroBytesAreDropped()
    {
        QObject owner;
        CTelnetComm *comm = newComm(&owner);
        QSignalSpy ntf(comm, &CBaseComm::OnReadNotifyParam);
        // The 19 bytes include two NULs, one inside the tag and one inside the key. Without them
        // the bytes form a normal notify dev ch 2 line.
        comm->OnReceiveData(QByteArray("noti\0fy dev ch\0 2\r\n", 19));
        QCOMPARE(ntf.count(), 1);
        QCOMPARE(ntf.at(0).at(1).toByteArray(), QByteArray("2"));
    }

    void pushNull()
    {
        QObject owner;
        CTelnetComm *comm = newComm(&owner);
        // Null data without a line end queues nothing and fails. With a line end it succeeds and
        // queues just CR LF.
        QVERIFY(!comm->PushSendData(nullptr, false));
        QCOMPARE(comm->GetSendQueueLength(), 0);
        QVERIFY(comm->PushSendData(nullptr, true));
        QCOMPARE(comm->GetSendQueue(), QList<QByteArray>{"\r\n"});
    }

    void queueIsBounded()
    {
        QObject owner;
        CTelnetComm *comm = newComm(&owner);
        // 10000 pushes all succeed. The next push is refused with a "queue full" warning, and the
        // length stays at 10000.
        for (int i = 0; i < 10000; ++i)
            QVERIFY(comm->PushSendData("set dev ch 1", true));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("queue full")));
        QVERIFY(!comm->PushSendData("set dev ch 2", true));
        QCOMPARE(comm->GetSendQueueLength(), 10000);
    }

    // Each row names an older command method by number and the exact line it must queue before the
    // closing CR LF.
    void olderForms_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("CmdGetSet get") << 1 << QByteArray("hoi_get vi");
        // Uses the prefix hoi_ and the unit number 2 given in newComm.
        QTest::newRow("CmdParamSet") << 2 << QByteArray("hoi_param s 2 ipaddr 127.0.9.5");
        QTest::newRow("CmdRaw") << 3 << QByteArray("raw text");
        QTest::newRow("CmdParamSave") << 4 << QByteArray("hoi_param save 2");
        QTest::newRow("CmdExec") << 5 << QByteArray("e ls -l");
        // é goes out as one Latin-1 byte, not as UTF-8.
        QTest::newRow("CmdRawLatin1") << 6 << QByteArray("caf\xe9");
        QTest::newRow("CmdOsd on") << 7 << QByteArray("osd_on.sh 1 hello");
        // Switched off, CmdOsd sends 0 in place of the text.
        QTest::newRow("CmdOsd off") << 8 << QByteArray("osd_off.sh 1 0");
        QTest::newRow("CmdGet2") << 9 << QByteArray("hoi_get a b");
        QTest::newRow("CmdGet") << 10 << QByteArray("hoi_get vi");
        QTest::newRow("CmdSetOption") << 11 << QByteArray("hoi_set -o a b");
        QTest::newRow("CmdConfigShow") << 12 << QByteArray("hoi_config --show net");
        QTest::newRow("CmdConfig") << 13 << QByteArray("hoi_config net");
        QTest::newRow("CmdSetVi") << 14 << QByteArray("hoi_set -vi a b");
        QTest::newRow("CmdGetId") << 15 << QByteArray("hoi_param_GetID x");
    }

    void olderForms()
    {
        QFETCH(int, form);
        QFETCH(QByteArray, line);
        QObject owner;
        CTelnetComm *comm = newComm(&owner);
        bool ok = false;
        // Dispatches on the row's form number. A number with no case leaves ok false, and the test
        // fails.
        switch (form) {
        case 1:
            ok = comm->CmdGetSet(0, QStringLiteral("vi"));
            break;
        case 2:
            ok = comm->CmdParamSet(QStringLiteral("ipaddr"), QStringLiteral("127.0.9.5"));
            break;
        case 3:
            ok = comm->CmdRaw(QStringLiteral("raw text"));
            break;
        case 4:
            ok = comm->CmdParamSave();
            break;
        case 5:
            ok = comm->CmdExec(QStringLiteral("ls"), QStringLiteral("-l"));
            break;
        case 6:
            ok = comm->CmdRawLatin1(QStringLiteral("caf\u00e9"));
            break;
        case 7:
            ok = comm->CmdOsd(true, QStringLiteral("1"), QStringLiteral("hello"));
            break;
        case 8:
            ok = comm->CmdOsd(false, QStringLiteral("1"), QStringLiteral("hello"));
            break;
        case 9:
            ok = comm->CmdGet2(QStringLiteral("a"), QStringLiteral("b"));
            break;
        case 10:
            ok = comm->CmdGet(QStringLiteral("vi"));
            break;
        case 11:
            ok = comm->CmdSetOption(QStringLiteral("o"), QStringLiteral("a"), QStringLiteral("b"));
            break;
        case 12:
            ok = comm->CmdConfigShow(QStringLiteral("net"));
            break;
        case 13:
            ok = comm->CmdConfig(QStringLiteral("net"));
            break;
        case 14:
            ok = comm->CmdSetVi(QStringLiteral("a"), QStringLiteral("b"));
            break;
        case 15:
            ok = comm->CmdGetId(QStringLiteral("x"));
            break;
        }
        QVERIFY(ok);
        // Exactly one line is queued, ending in CR LF.
        QCOMPARE(comm->GetSendQueue(), QList<QByteArray>{line + "\r\n"});
    }

    void getSetRejectsOtherModes()
    {
        QObject owner;
        CTelnetComm *comm = newComm(&owner);
        // Mode 2 is refused and nothing is queued. Mode 0 is accepted in olderForms.
        QVERIFY(!comm->CmdGetSet(2, QStringLiteral("vi")));
        QCOMPARE(comm->GetSendQueueLength(), 0);
    }

    void hostileBytes()
    {
        // Arbitrary bytes, split and merged negotiation, NUL bytes, invalid UTF-8: the channel
        // keeps going and its buffer stays bounded.
        QObject owner;
        CTelnetComm *comm = newComm(&owner);
        // A fixed seed gives the same random chunks on every run.
        QRandomGenerator random(20261212);
        // Known fragments mixed with random bytes, so partial tags, login prompts and refusal
        // texts meet in random orders.
        const QList<QByteArray> pieces = {
            QByteArray::fromHex("fffd18fffd20"),
            QByteArray::fromHex("fffd23fffd27"),
            QByteArray::fromHex("fffb01fffb03fffd01"),
            QByteArray("\xc3\x28\xa0\xa1\xff", 5),
            QByteArray("\0\0\0", 3),
            "notify dev ch ",
            "rsp sync pfs a b:",
            "\r\n",
            "rsp get dev verall json info:",
            "login",
            ": ",
            "incorrect password",
            "\r",
        };
        // Registered once before the loop. The final over-long write makes sure the warning does
        // appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("too long")));
        for (int i = 0; i < 20000; ++i) {
            QByteArray chunk;
            // About one chunk in three is random bytes with a length of 1 to 199. The rest are
            // fragments taken from the list.
            if (random.bounded(3) == 0) {
                chunk.resize(int(random.bounded(1, 200)));
                for (char &c : chunk)
                    c = char(random.bounded(256));
            } else {
                chunk = pieces.at(int(random.bounded(pieces.size())));
            }
            comm->OnReceiveData(chunk);
            // After every chunk the buffer stays below the bound.
            QVERIFY(comm->GetRecvBufferLength() < CBaseComm::kMaxLineLength);
        }
        // One over-long line at the end, so the warning is certain to come.
        comm->OnReceiveData(QByteArray(CBaseComm::kMaxLineLength, 'x'));
        QCOMPARE(comm->GetRecvBufferLength(), 0);
    }

    void notificationFloodKeepsNothing()
    {
        QObject owner;
        CTelnetComm *comm = newComm(&owner);
        QSignalSpy ntf(comm, &CBaseComm::OnReadNotifyParam);
        QByteArray flood;
        for (int i = 0; i < 5000; ++i)
            flood += "notify dev syspwr on\r\n";
        // 5000 complete lines in one call. Each line is parsed, nothing stays buffered and no
        // reply is queued.
        comm->OnReceiveData(flood);
        QCOMPARE(ntf.count(), 5000);
        QCOMPARE(comm->GetRecvBufferLength(), 0);
        QCOMPARE(comm->GetSendQueueLength(), 0);
    }
};

// QTEST_GUILESS_MAIN creates only a QCoreApplication, since no widget is shown.
QTEST_GUILESS_MAIN(TestCommParser)
#include "tst_commparser.moc"
