// The simulated phone's dialects of real devices, in-process over a real
// pty: the listing headers and PDU lines phones send, read back by the
// listing reader; a Huawei-like phone's vendor lines inside answers; a call
// that ends while a submission's result is awaited; a bare ">" prompt line;
// and the options that choose them.
#include "phoneservice.h"
#include "ptyhostend.h"
#include "simphoneprocess.h"
#include "storedlisting.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// A 7-bit DELIVER of 34 TPDU octets, unread in slot 1, and an 8-bit one of
// 23, read, in slot 2.
const QByteArray A = "07915155100099F9040B915155100021F300004230504170908011C8329BFD0699E5EF36689A6EBBCB74";
const QByteArray B = "07915155100099F9040781551532F40004423050417090800601027F80FEFF";
// A SUBMIT of 15 octets the phone accepts.
const QByteArray Hello = "03912143B100048165870000FF05E8329BFD06";

// Echo is off, so each answer holds only what the phone writes back and not the command itself.
// Slot 1 holds A unread and slot 2 holds B read. The other tests start from this profile and then
// append slots or set dialect options.
PhoneProfile quietProfile()
{
    PhoneProfile p;
    p.at.echo = false;
    p.inbox = {{MessageStatus::RecUnread, A, 1}, {MessageStatus::RecRead, B, 2}};
    return p;
}

// The phone member must come before the host member. Members are built in declaration order, and
// the host opens phone.devicePath(), which needs a constructed phone.
struct LivePhone {
    PhoneService phone;
    PtyHostEnd host;
    explicit LivePhone(PhoneProfile profile, quint32 seed = 7) : phone(std::move(profile), seed), host(phone.devicePath()) {}
    // A carriage return is appended as the command terminator. If the send fails, the result is
    // empty and the caller's comparison fails instead of waiting in readUntil. Callers pass "> "
    // or ">\r\n" as until when they expect the submission prompt rather than a final OK.
    QByteArray ask(const QByteArray &command, const QByteArray &until = "OK\r\n")
    {
        return host.send(command + "\r") ? host.readUntil(until) : QByteArray();
    }
};

// The information lines of an answer, as a host's scanner hands them over.
std::vector<std::string> informationOf(const QByteArray &answer)
{
    // Each line is split at '\n' and trimmed of its CR, and empty lines and the bare OK are
    // dropped. For example, "\r\n+CMGR: 1,,23\r\n" + B + "\r\n\r\nOK\r\n" yields {"+CMGR: 1,,23",
    // B}. Only OK is removed, so any other final would reach the reader.
    std::vector<std::string> out;
    for (const QByteArray &line : answer.split('\n')) {
        const QByteArray l = line.trimmed();
        if (!l.isEmpty() && l != "OK")
            out.push_back(l.toStdString());
    }
    return out;
}

// Unlike informationOf, OK is kept here. Tests use that to count an answer's lines and to see what
// sits next to a vendor line.
QByteArrayList linesOf(const QByteArray &answer)
{
    QByteArrayList out;
    for (const QByteArray &l : answer.split('\n'))
        if (!l.trimmed().isEmpty())
            out << l.trimmed();
    return out;
}

// The Huawei profile's unsolicited lines all begin with a caret, so that caret is the only mark
// used to tell them apart.
bool vendorLine(const QByteArray &line) { return line.startsWith('^'); }

QByteArray withoutVendorLines(const QByteArray &answer)
{
    // Each match takes the CRLF before and after a caret line, so removing it leaves exactly the
    // bytes around it. The static object compiles the pattern once, and the Latin-1 round trip
    // maps every byte to one character and back.
    static const QRegularExpression vendor(QStringLiteral("\\r\\n\\^[^\\r]*\\r\\n"));
    return QString::fromLatin1(answer).remove(vendor).toLatin1();
}

}  // namespace

class TestSimphoneDialects : public QObject {
    Q_OBJECT
private slots:
    void listsInEachDialect_data();
    void listsInEachDialect();
    void unreadableSlotAmongReadableOnes();
    void huaweiChattersInsideAnswers();
    void huaweiChatterRepeatsWithItsSeed();
    void callEndsWhileResultAwaited_data();
    void callEndsWhileResultAwaited();
    void barePromptLine();
    void programRefusesBadDialectOptions_data();
    void programRefusesBadDialectOptions();
    void helpNamesEachDialect();
};

void TestSimphoneDialects::listsInEachDialect_data()
{
    QTest::addColumn<QString>("header");      // --listing-header
    QTest::addColumn<QString>("pdu");         // --listing-pdu
    QTest::addColumn<bool>("wrongLength");    // --listing-wrong-length
    QTest::addColumn<QByteArrayList>("cmgl");  // the two headers of AT+CMGL=4
    QTest::addColumn<QByteArray>("cmgr");     // the whole answer to AT+CMGR=2
    QTest::addColumn<int>("readIndex");       // what the reader takes from the +CMGR header
    QTest::addColumn<int>("readStatus");

    // The PDU line is ended by one CRLF, then OK follows on its own line after a blank one.
    const QByteArray ok = "\r\n\r\nOK\r\n";
    // In each row a +CMGL header is index, status, alpha and octet length, and the +CMGR header
    // drops the index. So in the TS 27.005 row the reader gets index -1 and status 1, since slot 2
    // holds B read.
    QTest::newRow("TS 27.005") << "27005" << "" << false << QByteArrayList{"+CMGL: 1,0,,34", "+CMGL: 2,1,,23"}
                               << "\r\n+CMGR: 1,,23\r\n" + B + ok << -1 << 1;
    QTest::newRow("no alpha field") << "no-alpha" << "" << false << QByteArrayList{"+CMGL: 1,0,34", "+CMGL: 2,1,23"}
                                    << "\r\n+CMGR: 1,23\r\n" + B + ok << -1 << 1;
    // This form puts the slot number before the status, so the reader can take index 2 from the
    // +CMGR header.
    QTest::newRow("index repeated") << "index-repeated" << "" << false
                                    << QByteArrayList{"+CMGL: 1,0,,34", "+CMGL: 2,1,,23"}
                                    << "\r\n+CMGR: 2,1,,23\r\n" + B + ok << 2 << 1;
    // Only the octet length is given, so the reader has neither index nor status and reports -1
    // for both.
    QTest::newRow("length only") << "length-only" << "" << false << QByteArrayList{"+CMGL: 1,0,,34", "+CMGL: 2,1,,23"}
                                 << "\r\n+CMGR: 23\r\n" + B + ok << -1 << -1;
    QTest::newRow("no status") << "no-status" << "" << false << QByteArrayList{"+CMGL: 1,,,34", "+CMGL: 2,,,23"}
                               << "\r\n+CMGR: ,,23\r\n" + B + ok << -1 << -1;
    QTest::newRow("blanks after commas") << "blanks" << "" << false
                                         << QByteArrayList{"+CMGL: 1, 0,, 34", "+CMGL: 2, 1,, 23"}
                                         << "\r\n+CMGR: 1,, 23\r\n" + B + ok << -1 << 1;
    QTest::newRow("alpha with a comma") << "alpha" << "" << false
                                        << QByteArrayList{"+CMGL: 1,0,\"Smith, J.\",34", "+CMGL: 2,1,\"Smith, J.\",23"}
                                        << "\r\n+CMGR: 1,\"Smith, J.\",23\r\n" + B + ok << -1 << 1;
    QTest::newRow("lower-case PDU") << "27005" << "lower" << false
                                    << QByteArrayList{"+CMGL: 1,0,,34", "+CMGL: 2,1,,23"}
                                    << "\r\n+CMGR: 1,,23\r\n" + B.toLower() + ok << -1 << 1;
    // The expected line is B cut into groups of eight hex digits. The reader must still return B
    // whole, as checked further down.
    QTest::newRow("PDU with blanks")
        << "27005" << "blanks" << false << QByteArrayList{"+CMGL: 1,0,,34", "+CMGL: 2,1,,23"}
        << "\r\n+CMGR: 1,,23\r\n07915155 100099F9 04078155 1532F400 04423050 41709080 0601027F 80FEFF" + ok << -1 << 1;
    QTest::newRow("stray trailing quote") << "no-alpha" << "trailing-quote" << false
                                          << QByteArrayList{"+CMGL: 1,0,34", "+CMGL: 2,1,23"}
                                          << "\r\n+CMGR: 1,23\r\n" + B + "\"" + ok << -1 << 1;
    QTest::newRow("stray leading quote, lower case") << "27005" << "leading-quote,lower" << false
                                                     << QByteArrayList{"+CMGL: 1,0,,34", "+CMGL: 2,1,,23"}
                                                     << "\r\n+CMGR: 1,,23\r\n\"" + B.toLower() + ok << -1 << 1;
    // Each header claims one octet more than the true 34 and 23. The reader still returns the PDUs
    // and records a note, not an error.
    QTest::newRow("header length one too many") << "27005" << "" << true
                                                << QByteArrayList{"+CMGL: 1,0,,35", "+CMGL: 2,1,,24"}
                                                << "\r\n+CMGR: 1,,24\r\n" + B + ok << -1 << 1;
}

void TestSimphoneDialects::listsInEachDialect()
{
    QFETCH(QString, header);
    QFETCH(QString, pdu);
    QFETCH(bool, wrongLength);
    QFETCH(QByteArrayList, cmgl);
    QFETCH(QByteArray, cmgr);
    PhoneProfile profile = quietProfile();
    QVERIFY(profile.at.listing.setHeader(header));
    QVERIFY(profile.at.listing.setPdu(pdu));
    profile.at.listing.wrongLength = wrongLength;
    LivePhone live(profile);

    const QByteArray listed = live.ask("AT+CMGL=4");
    const QByteArrayList lines = linesOf(listed);
    QCOMPARE(lines.size(), 5);
    QCOMPARE((QByteArrayList{lines[0], lines[2]}), cmgl);
    QVERIFY2(listed.startsWith("\r\n+CMGL: ") && listed.endsWith("\r\n\r\nOK\r\n"), listed.constData());
    // AT+CMGR=2 reads slot 2, whose PDU is B in every row.
    QCOMPARE(live.ask("AT+CMGR=2"), cmgr);

    // What the phone wrote, the reader reads whole: the same PDUs, and the
    // wrong length noted.
    const std::vector<TStoredPdu> all = ReadStoredListing(informationOf(listed));
    QCOMPARE(all.size(), std::size_t(2));
    for (std::size_t i = 0; i < 2; ++i) {
        QCOMPARE(QString::fromStdString(all[i].error), QString());
        // The indexes come from the +CMGL headers, so they run 1 and 2 in slot order.
        QCOMPARE(all[i].index, int(i + 1));
        QCOMPARE(QByteArray::fromStdString(all[i].pdu), i == 0 ? A : B);
        // A note is present exactly in the row that overstates the lengths.
        QCOMPARE(!all[i].note.empty(), wrongLength);
    }
    const std::vector<TStoredPdu> one = ReadStoredListing(informationOf(cmgr));
    QCOMPARE(one.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(one[0].error), QString());
    QCOMPARE(QByteArray::fromStdString(one[0].pdu), B);
    // QTEST compares against this row's readIndex column.
    QTEST(one[0].index, "readIndex");
    QTEST(one[0].status, "readStatus");
}

// Slot 2 of three comes out cut short: the reader names it by its index and
// reads the other two.
void TestSimphoneDialects::unreadableSlotAmongReadableOnes()
{
    PhoneProfile profile = quietProfile();
    // A third slot holding A read, so the cut slot sits between two whole ones.
    profile.inbox << InboxFileEntry{MessageStatus::RecRead, A, 3};
    profile.at.listing.unreadable = {2};
    LivePhone live(profile);

    const QByteArray listed = live.ask("AT+CMGL=4");
    // Lines run header, PDU per slot, so entry 3 is slot 2's PDU line. It is cut to 31 hex digits,
    // the odd count the reader names.
    QCOMPARE(linesOf(listed).value(3), B.left(31));
    const std::vector<TStoredPdu> all = ReadStoredListing(informationOf(listed));
    QCOMPARE(all.size(), std::size_t(3));
    QCOMPARE(all[0].index, 1);
    QVERIFY(all[0].error.empty());
    QCOMPARE(all[1].index, 2);
    QCOMPARE(QString::fromStdString(all[1].error),
             QStringLiteral("the PDU line has an odd number of hex digits (31)"));
    QCOMPARE(all[2].index, 3);
    QVERIFY(all[2].error.empty());
    // Only the listing is cut; the slot itself is whole.
    QCOMPARE(live.phone.inbox().peek(2).pdu, B);
}

// Over many answers the vendor lines fall before the information lines,
// between them and the final, between two +CMGL entries and before the
// prompt; without them every answer is the plain phone's.
void TestSimphoneDialects::huaweiChattersInsideAnswers()
{
    // The named profile is dereferenced directly, so the test relies on "huawei" being a known
    // name.
    PhoneProfile profile = *PhoneProfile::named(QStringLiteral("huawei"));
    profile.at.echo = false;
    profile.unsolicitedEveryMs = 0;  // only the lines inside answers, counted here
    profile.inbox = quietProfile().inbox;
    LivePhone live(profile);
    // A plain phone with the same inbox and the same default seed gives the answer each Huawei
    // answer must equal once its vendor lines are removed.
    LivePhone plain(quietProfile());

    int beforeInfo = 0, beforeFinal = 0, betweenEntries = 0, beforePrompt = 0;
    const QByteArrayList commands{"AT+CGMI", "AT+CBC", "AT+CSCA?", "AT+CMGL=4"};
    // Twelve rounds of the same four commands give the vendor lines many chances to land in each
    // of the four counted positions.
    for (int round = 0; round < 12; ++round) {
        for (const QByteArray &c : commands) {
            const QByteArray got = live.ask(c);
            QCOMPARE(withoutVendorLines(got), withoutVendorLines(plain.ask(c)));
            const QByteArrayList lines = linesOf(got);
            // Only lines that have a successor are examined, so a vendor line at the very end of
            // an answer counts toward no position.
            for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
                if (!vendorLine(lines[i]))
                    continue;
                const QByteArray before = i > 0 ? lines[i - 1] : QByteArray();
                const QByteArray after = lines[i + 1];
                // The vendor line opens the answer (i is 0) and is followed by an information
                // line.
                beforeInfo += before.isEmpty() && !vendorLine(after) && after != "OK";
                // The vendor line is followed by OK and preceded by an ordinary line.
                beforeFinal += after == "OK" && !before.isEmpty() && !vendorLine(before);
                // The vendor line follows A, the first entry's PDU, and comes before the second
                // +CMGL header.
                betweenEntries += after.startsWith("+CMGL: 2,") && before == A;
            }
        }
        QVERIFY(live.host.send("AT+CMGS=15\r"));
        const QByteArray prompt = live.host.readUntil("> ");
        // Anything other than the bare "\r\n> " means a vendor line came before the prompt.
        beforePrompt += prompt != "\r\n> ";
        QCOMPARE(withoutVendorLines(prompt), QByteArray("\r\n> "));
        // ESC abandons the submission. The phone then ends its answer with OK, which is read so
        // the next round starts clean.
        QVERIFY(live.host.send("\x1B"));
        QVERIFY(withoutVendorLines(live.host.readUntil("OK\r\n")).endsWith("\r\nOK\r\n"));
    }
    QVERIFY2(beforeInfo > 0 && beforeFinal > 0 && betweenEntries > 0 && beforePrompt > 0,
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(beforeInfo).arg(beforeFinal).arg(betweenEntries).arg(beforePrompt)));
    QStringList kinds;
    // Each unsolicited event is reduced to the text before its colon. Duplicates are removed and
    // the list is sorted, so the check ignores order and count. Because timed unsolicited lines
    // are off, all four kinds must come from lines inside answers.
    for (const TimedEvent &e : live.phone.timeline().eventsOf(AtEvent::Kind::Unsolicited))
        kinds << QString::fromLatin1(e.event.line.left(e.event.line.indexOf(':')));
    kinds.removeDuplicates();
    kinds.sort();
    QCOMPARE(kinds, (QStringList{"^BOOT", "^DSFLOWRPT", "^MODE", "^RSSI"}));
}

// Where the lines fall inside answers depends on the seed, not on when the
// idle ticks happened to come.
void TestSimphoneDialects::huaweiChatterRepeatsWithItsSeed()
{
    // Each line of ten AT+CBC answers becomes one letter: u for vendor, o for OK, i for
    // information. Seed 11 must give the same shape twice and seed 12 a different one. The first
    // shape must contain a u so the comparison is not trivially equal.
    auto positions = [](quint32 seed) {
        PhoneProfile profile = *PhoneProfile::named(QStringLiteral("huawei"));
        profile.at.echo = false;
        profile.unsolicitedEveryMs = 0;
        LivePhone live(profile, seed);
        QByteArray shape;
        for (int i = 0; i < 10; ++i)
            for (const QByteArray &line : linesOf(live.ask("AT+CBC")))
                shape += vendorLine(line) ? 'u' : line == "OK" ? 'o' : 'i';
        return shape;
    };
    const QByteArray first = positions(11);
    QCOMPARE(positions(11), first);
    QVERIFY(first.contains('u'));
    QVERIFY(positions(12) != first);
}

void TestSimphoneDialects::callEndsWhileResultAwaited_data()
{
    QTest::addColumn<QString>("option");  // --call-ends
    QTest::addColumn<QByteArrayList>("answers");  // after each of two Ctrl-Z

    // In these rows the number in +CMGS counts the submissions: 1 for the first, 2 for the second.
    const QByteArray first = "\r\n+CMGS: 1\r\n\r\nOK\r\n", second = "\r\n+CMGS: 2\r\n\r\nOK\r\n";
    QTest::newRow("NO CARRIER, first") << "no-carrier"
                                       << QByteArrayList{"\r\nNO CARRIER\r\n\r\n+WIND: 6,1\r\n" + first, second};
    QTest::newRow("BUSY, first") << "busy" << QByteArrayList{"\r\nBUSY\r\n\r\n+WIND: 6,1\r\n" + first, second};
    // A ":2" suffix puts the call end on the second submission. The bare kinds above put it on the
    // first.
    QTest::newRow("NO ANSWER, second") << "no-answer:2"
                                       << QByteArrayList{first, "\r\nNO ANSWER\r\n\r\n+WIND: 6,1\r\n" + second};
}

// The end of the call comes after the Ctrl-Z and before the result, which
// still follows: the message was sent.
void TestSimphoneDialects::callEndsWhileResultAwaited()
{
    QFETCH(QString, option);
    QFETCH(QByteArrayList, answers);
    PhoneProfile profile = quietProfile();
    // A fixed 150 ms between Ctrl-Z and the result leaves a measurable gap after the call-end
    // line.
    profile.resultDelay = DelayRange::fixed(150);
    QVERIFY(profile.callEnd.set(option));
    LivePhone live(profile);
    for (const QByteArray &expected : answers) {
        QCOMPARE(live.ask("AT+CMGS=15", "> "), QByteArray("\r\n> "));
        // Ctrl-Z (0x1A) ends the PDU and submits it.
        QVERIFY(live.host.send(Hello + "\x1A"));
        QCOMPARE(live.host.readUntil("OK\r\n"), expected);
    }
    const QList<TimedEvent> sent = live.phone.timeline().eventsOf(AtEvent::Kind::MessageSent);
    QCOMPARE(sent.size(), 2);
    // Right after the Ctrl-Z, not just ahead of the result 150 ms later.
    const QList<TimedEvent> lines = live.phone.timeline().eventsOf(AtEvent::Kind::Unsolicited);
    // The two unsolicited lines are the call-end result and the +WIND: 6,1 after it.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].event.line, profile.callEnd.result);
    // submission is 1-based, so it picks the send that carried the call end. That send must be
    // logged at least 100 ms after the call-end line.
    QVERIFY2(sent[profile.callEnd.submission - 1].ms - lines[0].ms >= 100,
             qPrintable(QString::number(sent[profile.callEnd.submission - 1].ms - lines[0].ms)));
}

// SIMCom A76xx: the prompt is a line of its own; the PDU after it is sent.
void TestSimphoneDialects::barePromptLine()
{
    PhoneProfile profile = quietProfile();
    profile.at.barePrompt = true;
    LivePhone live(profile);
    // With barePrompt the prompt is ">\r\n", so readUntil waits for that instead of "> ".
    QCOMPARE(live.ask("AT+CMGS=15", ">\r\n"), QByteArray("\r\n>\r\n"));
    QVERIFY(live.host.send(Hello + "\x1A"));
    QCOMPARE(live.host.readUntil("OK\r\n"), QByteArray("\r\n+CMGS: 1\r\n\r\nOK\r\n"));
    const QList<TimedEvent> sent = live.phone.timeline().eventsOf(AtEvent::Kind::MessageSent);
    QCOMPARE(sent.size(), 1);
    // The submission is the Hello PDU, so the phone logs the decoded text "hello".
    QCOMPARE(sent[0].event.sms.text, QStringLiteral("hello"));
}

void TestSimphoneDialects::programRefusesBadDialectOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("complaint");

    QTest::newRow("unknown header form") << QStringList{"--listing-header", "nokia"}
                                         << "no listing header form \"nokia\"";
    QTest::newRow("unknown PDU manner") << QStringList{"--listing-pdu", "lower,upper"}
                                        << "--listing-pdu takes some of lower,blanks,leading-quote,trailing-quote";
    QTest::newRow("unreadable slot 0") << QStringList{"--unreadable", "0"} << "--unreadable takes a slot number from 1";
    QTest::newRow("call end of an unknown kind") << QStringList{"--call-ends", "ring"}
                                                 << "--call-ends takes no-carrier|busy|no-answer";
    // Submission 0 gets the same complaint as an unknown kind.
    QTest::newRow("call end at submission 0") << QStringList{"--call-ends", "busy:0"}
                                              << "--call-ends takes no-carrier|busy|no-answer";
    QTest::newRow("chatter over 100") << QStringList{"--chatter", "101"} << "--chatter takes a percentage 0-100";
    QTest::newRow("unknown unsolicited kind") << QStringList{"--unsolicited-kinds", "rssi,hcsq"}
                                              << "no unsolicited line kind \"hcsq\"";
}

void TestSimphoneDialects::programRefusesBadDialectOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, complaint);
    // Bad options must end the program with exit code 2 and name the fault on standard error.
    const SimphoneProcess::Ended p = SimphoneProcess::RunToEnd(args);
    QCOMPARE(p.code, 2);
    QVERIFY2(p.err.contains(complaint), qPrintable(p.err));
}

void TestSimphoneDialects::helpNamesEachDialect()
{
    QProcess p;
    // SIMPHONE_BINARY is a macro holding the program's path. The help text is read only from
    // standard output.
    p.start(QStringLiteral(SIMPHONE_BINARY), {"--help"});
    QVERIFY(p.waitForFinished(5000));
    const QString help = QString::fromUtf8(p.readAllStandardOutput());
    // The spaces around huawei match it as a listed profile name, not as part of other words.
    for (const char *option : {"--listing-header", "--listing-pdu", "--listing-wrong-length", "--unreadable",
                               "--call-ends", "--bare-prompt", "--chatter", "  huawei "})
        QVERIFY2(help.contains(QLatin1String(option)), option);
}

// The test runs with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestSimphoneDialects)
#include "tst_simphonedialects.moc"
