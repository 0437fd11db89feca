// "Send Message" against a real pseudo-terminal and a phone that prompts and
// answers: what reaches the phone byte for byte, in which order, what the box
// shows, and every refusal, where nothing at all may be written. Each PDU
// captured is decoded by python3-gammu.
#include <QtTest>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextLayout>
#include <QTabWidget>
#include <QTimer>

#include "Unit3.h"
#include "formfixture.h"
#include "gammupeer.h"
#include "promptingphone.h"
#include "ptypair.h"

namespace {

// One AT+CMGS exchange as the phone received it; parseSubmissions yields a list of these, whose
// size each test compares with the count it expects and whose PDUs go to checkWithGammu.
struct Submission {
    QByteArray command;  // "AT+CMGS=<n>\r"
    QByteArray pdu;      // hex, without Ctrl-Z
};

// Splits what the phone received into AT+CMGS exchanges, after the switch to
// PDU mode that opens the first send on a link; fails on anything else.
QList<Submission> parseSubmissions(const QByteArray &wire)
{
    QList<Submission> out;
    // Anchored at the start of what is left: the command with its digits and carriage return, then
    // upper-case hex only, then Ctrl-Z. A lower-case digit, a blank or any other byte in between
    // fails the match.
    static const QRegularExpression re(QStringLiteral("^(AT\\+CMGS=\\d+\\r)([0-9A-F]*)\\x1A"));
    // Latin-1 maps each byte to one character, so capturedLength below counts bytes of the wire.
    QString rest = QString::fromLatin1(wire);
    // The ten characters of "AT+CMGF=0\r" are dropped only at the very front; a mode switch
    // anywhere later fails the parse.
    if (rest.startsWith(QLatin1String("AT+CMGF=0\r")))
        rest = rest.mid(10);
    while (!rest.isEmpty()) {
        const auto m = re.match(rest);
        // Any leftover that is not a whole exchange empties the result, so the caller's size check
        // fails and sendAndCapture prints the raw wire.
        if (!m.hasMatch())
            return {};
        out.push_back({m.captured(1).toLatin1(), m.captured(2).toLatin1()});
        // Step past the whole match, Ctrl-Z included, to the next exchange.
        rest = rest.mid(m.capturedLength());
    }
    // An empty wire gives an empty list, which is what the row with no recipients expects.
    return out;
}

// The text every shown message ends with; the expected texts below are built as typed text plus
// this.
QString signature() { return QString::fromStdString(MessageSignature); }

}  // namespace

class TestSend : public QObject {
    Q_OBJECT
private slots:
    // Qt runs init before every test function and every data row, so each starts with a new
    // pseudo-terminal, phone and form.
    void init();
    void cleanup();
    void workedExampleWithSignature();
    void recipients_data();
    void recipients();
    void braceCountsTwoSeptets();
    void onlyFirstDisplayedLineIsSent_data();
    void onlyFirstDisplayedLineIsSent();
    void typedLineBreakEndsTheMessage();
    void refusals_data();
    void refusals();
    void sendWithoutLinkShowsErrorAndNoBox();
    void emptyCentreLeavesItToThePhone();
    void pduModeOncePerLink();
    void refusedSecondMessageNamesItsBox();
    void answersByteByByteWithChatter();
    void buttonsRefusedWhileSending_data();
    void buttonsRefusedWhileSending();
    void stalledLineKeepsTheWindowAlive();

private:
    void openLink();
    QList<Submission> sendAndCapture(int expected);
    void checkWithGammu(const QList<Submission> &subs, const QStringList &numbers, const QString &centre,
                        const QString &text);

    std::unique_ptr<PtyPair> phone;
    std::unique_ptr<PromptingPhone> answers;
    std::unique_ptr<FormFixture> f;
};

void TestSend::init()
{
    // The phone first: PromptingPhone takes a reference to it and the form is given its device
    // path.
    phone = std::make_unique<PtyPair>();
    answers = std::make_unique<PromptingPhone>(*phone);
    f = std::make_unique<FormFixture>(std::vector<std::string>{phone->devicePath()});
}

void TestSend::cleanup()
{
    // Torn down in reverse: the form lets go of the port before the phone it talks to, and the
    // answers before the PtyPair they refer to.
    f.reset();
    answers.reset();
    phone.reset();
}

// Search, then Communicate; the link counts as open once both queries are written and their OKs
// have each brought one notification.
void TestSend::openLink()
{
    f->click("Button23");
    f->click("Button24");
    // Exactly 14 bytes, the two 7-byte queries, and nothing more, before any answer is given.
    QCOMPARE(phone->collect(14), QByteArray("AT+GMI\rAT+GMM\r"));
    // their final results: a send waits for them
    for (int i = 0; i < 2; ++i) {
        phone->send("\r\nOK\r\n");
        QVERIFY(f->waitForNotifications(1));
    }
}

QList<Submission> TestSend::sendAndCapture(int expected)
{
    // Emptied first so the wire holds this send only; a second send would otherwise still show the
    // first one's bytes.
    answers->wire.clear();
    const std::size_t boxesBefore = f->boxes.size();
    f->click("Button38");
    // the send is over when its box is shown
    answers->serveUntil([this, boxesBefore](const QByteArray &) { return f->boxes.size() > boxesBefore; });
    // 30 ms more of serving, so a stray write after the box still lands in the wire and breaks the
    // parse.
    answers->serveFor(30);
    const QList<Submission> subs = parseSubmissions(answers->wire);
    if (subs.size() != expected)
        qWarning() << "received:" << answers->wire;
    return subs;
}

void TestSend::checkWithGammu(const QList<Submission> &subs, const QStringList &numbers, const QString &centre,
                              const QString &text)
{
    // Without python3-gammu the test is skipped here, after all the checks made before this call
    // have already passed.
    QString why;
    if (!gammuAvailable(&why))
        QSKIP(qPrintable("python3-gammu is not available: " + why));
    QStringList pdus;
    for (const auto &s : subs)
        pdus << QString::fromLatin1(s.pdu);
    const QList<GammuSms> decoded = gammuDecode(pdus);
    // One decoded message per expected number, in the order of the submissions.
    QCOMPARE(decoded.size(), numbers.size());
    for (int i = 0; i < decoded.size(); ++i) {
        QVERIFY2(decoded[i].ok, qPrintable(decoded[i].error));
        QCOMPARE(decoded[i].number, numbers[i]);
        // The centre box holds digits only; the decoded centre comes back with a leading "+".
        QCOMPARE(decoded[i].smsc, "+" + centre);
        QCOMPARE(decoded[i].text, text);
    }
}

// The centre box is 1234 and the only recipient 5678. The centre part reads 03 91 2143: three
// octets follow, of type 91 with the digits swapped in pairs; the recipient appears likewise as 04
// 81 6587.
void TestSend::workedExampleWithSignature()
{
    openLink();
    f->get<QLineEdit>("Edit7")->setText("1234");
    f->get<QLineEdit>("Edit8")->setText("5678");
    f->get<QLineEdit>("Edit1")->clear();
    f->get<QLineEdit>("Edit2")->clear();
    f->get<QPlainTextEdit>("Memo3")->setPlainText("hello");

    const auto subs = sendAndCapture(1);
    QCOMPARE(subs.size(), 1);
    const QByteArray pdu = subs[0].pdu;
    // centre part, first octet, reference, destination, PID, DCS, VP
    QVERIFY2(pdu.startsWith("03912143B100048165870000FF"), pdu.constData());
    // One septet per character: five for "hello" and one for each signature character.
    const int septets = 5 + int(MessageSignature.size());
    QCOMPARE(pdu.mid(26, 2).toInt(nullptr, 16), septets);
    // Septets pack 7 bits each, rounded up to whole octets: five septets alone would be 35 bits,
    // so 5 octets and 10 hex characters.
    QCOMPARE(pdu.size(), 28 + 2 * ((7 * septets + 7) / 8));
    // "hello" packs as in the signature-less example: the blank's bits start the next octet
    QVERIFY(pdu.mid(28).startsWith("E8329BFD06"));
    // The AT+CMGS count leaves out the four octets of the centre part, 03 91 21 43.
    QCOMPARE(subs[0].command, "AT+CMGS=" + QByteArray::number(pdu.size() / 2 - 4) + "\r");
    QCOMPARE(f->messages(), QStringList{"hello" + signature()});
    QVERIFY(f->errors().isEmpty());
    checkWithGammu(subs, {"5678"}, "1234", "hello" + signature());
}

void TestSend::recipients_data()
{
    // One value per box, in the order of the names array in recipients; an empty box is skipped.
    QTest::addColumn<QStringList>("boxes");  // Edit8, Edit1, Edit2
    QTest::addColumn<QStringList>("sentTo");

    QTest::newRow("only the third box") << QStringList{"", "", "111"} << QStringList{"111"};
    QTest::newRow("all three, in order") << QStringList{"333", "222", "111"}
                                         << QStringList{"333", "222", "111"};
    QTest::newRow("first and third") << QStringList{"333", "", "111"} << QStringList{"333", "111"};
    QTest::newRow("none: nothing written") << QStringList{"", "", ""} << QStringList{};
    // An odd count and the longest number allowed; the refusals reject 16 digits.
    QTest::newRow("fifteen digits, odd") << QStringList{"123456789012345", "", ""}
                                         << QStringList{"123456789012345"};
}

void TestSend::recipients()
{
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, sentTo);

    openLink();
    const char *names[] = {"Edit8", "Edit1", "Edit2"};
    for (int i = 0; i < 3; ++i)
        f->get<QLineEdit>(names[i])->setText(boxes[i]);
    f->get<QPlainTextEdit>("Memo3")->setPlainText("Meet at 10");
    const QString centre = f->get<QLineEdit>("Edit7")->text();

    QElapsedTimer t;
    t.start();
    const auto subs = sendAndCapture(int(sentTo.size()));
    QCOMPARE(subs.size(), sentTo.size());
    // two 10 ms pauses between the boxes and 50 ms inside each exchange
    QVERIFY(t.elapsed() >= 20 + 50 * sentTo.size());
    // The text is shown once, even when no recipient was filled in and nothing was written.
    QCOMPARE(f->messages(), QStringList{"Meet at 10" + signature()});
    if (sentTo.isEmpty())
        return;
    checkWithGammu(subs, sentTo, centre, "Meet at 10" + signature());
}

// A "{" is sent as an escape pair, so it takes two septets.
void TestSend::braceCountsTwoSeptets()
{
    openLink();
    f->get<QLineEdit>("Edit1")->clear();
    f->get<QLineEdit>("Edit2")->clear();
    f->get<QPlainTextEdit>("Memo3")->setPlainText("{");
    const auto subs = sendAndCapture(1);
    QCOMPARE(subs.size(), 1);
    const QByteArray &pdu = subs[0].pdu;
    const int centreOctets = pdu.left(2).toInt(nullptr, 16);
    // Skip the centre part, whose first octet counts the octets that follow, then the first octet
    // and the reference, to reach the recipient's digit count.
    const int daDigits = pdu.mid(2 * (centreOctets + 1) + 4, 2).toInt(nullptr, 16);
    // Then past that count and the type, the address itself in whole octets, and PID, DCS and VP.
    // With centre 1234 and four digits this gives 8 + 4 + 4 + 4 + 6 = 26, as in the worked
    // example.
    const int udlAt = 2 * (centreOctets + 1) + 4 + 4 + 2 * ((daDigits + 1) / 2) + 6;
    // Two for the brace plus one per signature character.
    QCOMPARE(pdu.mid(udlAt, 2).toInt(nullptr, 16), 2 + int(MessageSignature.size()));
    checkWithGammu(subs, {f->get<QLineEdit>("Edit8")->text()}, f->get<QLineEdit>("Edit7")->text(),
                   "{" + signature());
}

void TestSend::onlyFirstDisplayedLineIsSent_data()
{
    QTest::addColumn<bool>("pageInFront");
    QTest::newRow("Send SMS page shown") << true;
    QTest::newRow("another page in front") << false;
}

void TestSend::onlyFirstDisplayedLineIsSent()
{
    openLink();
    f->get<QLineEdit>("Edit1")->clear();
    f->get<QLineEdit>("Edit2")->clear();
    const QString paragraph =
        "Dear all the meeting moves to the blue room on the third floor at ten tomorrow morning please";
    auto *memo = f->get<QPlainTextEdit>("Memo3");
    memo->setPlainText(paragraph);
    QFETCH(bool, pageInFront);
    if (pageInFront)
        f->get<QTabWidget>("PageControl1")->setCurrentIndex(1);
    // Lets the layout happen before the send reads the displayed line.
    QTest::qWait(10);

    const auto subs = sendAndCapture(1);
    QCOMPARE(subs.size(), 1);
    const QString shown = f->messages().value(0);
    QVERIFY(shown.endsWith(signature()));
    const QString first = shown.left(shown.size() - signature().size());
    // a proper, word-aligned start of the paragraph: the box wraps it over several lines
    QVERIFY2(!first.trimmed().isEmpty() && first.size() < paragraph.size() / 2, qPrintable(first));
    QVERIFY(paragraph.startsWith(first));
    // The character right after the sent words is a blank, so the cut falls at the end of a word.
    QCOMPARE(paragraph.at(first.trimmed().size()), QChar(' '));
    // what the box shows on its first line is exactly that: its own layout
    // (brought to the front if it was not, so it has one)
    const QFontMetrics fm(memo->font());
    // The sent words fit the viewport's width in the box's own font.
    QVERIFY(fm.horizontalAdvance(first.trimmed()) <= memo->viewport()->width());
    f->get<QTabWidget>("PageControl1")->setCurrentIndex(1);
    QTest::qWait(10);
    const QTextLayout *lines = memo->document()->firstBlock().layout();
    QVERIFY(lines && lines->lineCount() > 1);
    // The first layout line's length includes the blank the wrap leaves, which is why the
    // untrimmed text is compared here.
    QCOMPARE(first, paragraph.left(lines->lineAt(0).textLength()));
    checkWithGammu(subs, {f->get<QLineEdit>("Edit8")->text()}, f->get<QLineEdit>("Edit7")->text(), shown);
}

void TestSend::typedLineBreakEndsTheMessage()
{
    openLink();
    f->get<QLineEdit>("Edit1")->clear();
    f->get<QLineEdit>("Edit2")->clear();
    // Everything after the typed line break is left out of the message.
    f->get<QPlainTextEdit>("Memo3")->setPlainText("first\nsecond");
    const auto subs = sendAndCapture(1);
    QCOMPARE(subs.size(), 1);
    QCOMPARE(f->messages(), QStringList{"first" + signature()});
}

void TestSend::refusals_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("value");
    // Each row puts one value in one box; the error text must contain the substring in the last
    // column.
    QTest::addColumn<QString>("says");  // a part of the error text

    QTest::newRow("recipient with +") << "Edit8" << "+445678" << "\"First Telephone Number\"";
    QTest::newRow("recipient with blanks") << "Edit1" << "5678 90" << "\"Second Telephone Number\"";
    QTest::newRow("recipient with letters") << "Edit2" << "56a8" << "\"Third Telephone Number\"";
    QTest::newRow("recipient of 16 digits") << "Edit8" << "1234567890123456" << "at most 15";
    QTest::newRow("centre with +") << "Edit7" << "+15550100999" << "\"Number of the message center\"";
    QTest::newRow("centre of 16 digits") << "Edit7" << "1234567890123456" << "at most 15";
    QTest::newRow("grave accent outside the alphabet") << "Memo3" << "it`s" << "`";
    QTest::newRow("character outside Windows-1252") << "Memo3" << QString::fromUtf8("\xce\x94 and \xe2\x98\xba")
                                                    << QString::fromUtf8("\xce\x94\xe2\x98\xba");
    QTest::newRow("both kinds named together") << "Memo3" << QString::fromUtf8("\xce\x94 isn`t")
                                               << QString::fromUtf8("\xce\x94`");
    // Greek capital delta is GSM code 0x10: Windows-1252 is what lacks it.
    QTest::newRow("delta: the cause is Windows-1252, not the GSM alphabet")
        << "Memo3" << QString::fromUtf8("\xce\x94 T") << QString::fromUtf8("Not in Windows-1252, the character set the program sends: \xce\x94");
    // One septet over the limit once the signature is added.
    QTest::newRow("161 septets with the signature")
        << "Memo3" << QString(161 - int(MessageSignature.size()), 'a') << "161";
    // A "[" is an escape and counts twice. With a 10-character signature, 76 of them give 152 + 10
    // = 162 septets.
    QTest::newRow("escapes count twice")
        << "Memo3" << QString(81 - int(MessageSignature.size()) / 2, '[') << "at most 160";
}

void TestSend::refusals()
{
    QFETCH(QString, box);
    QFETCH(QString, value);
    QFETCH(QString, says);

    openLink();
    // wide enough that a long text is still one displayed line
    f->get<QPlainTextEdit>("Memo3")->resize(4000, 169);
    if (box == "Memo3")
        f->get<QPlainTextEdit>("Memo3")->setPlainText(value);
    else
        f->get<QLineEdit>(box.toLatin1().constData())->setText(value);
    const QString before = box == "Memo3" ? f->get<QPlainTextEdit>("Memo3")->toPlainText()
                                          : f->get<QLineEdit>(box.toLatin1().constData())->text();

    f->click("Button38");
    // Time for any write to reach the pseudo-terminal, so the empty drain below means nothing was
    // written.
    QTest::qWait(100);

    QCOMPARE(phone->drain(), QByteArray());
    // Exactly one error box, and no message box either.
    QCOMPARE(f->errors().size(), 1);
    QVERIFY2(f->errors().first().contains(says), qPrintable(f->errors().first()));
    QVERIFY(f->errors().first().contains("Nothing was sent"));
    QVERIFY(f->messages().isEmpty());
    const QString after = box == "Memo3" ? f->get<QPlainTextEdit>("Memo3")->toPlainText()
                                         : f->get<QLineEdit>(box.toLatin1().constData())->text();
    // The refused value is left in its box as typed.
    QCOMPARE(after, before);
}

// No openLink here: the port is not open, and a single error says so.
void TestSend::sendWithoutLinkShowsErrorAndNoBox()
{
    f->click("Button38");
    QCOMPARE(f->errors().size(), 1);
    QVERIFY2(f->errors().first().contains("not open"), qPrintable(f->errors().first()));
    QVERIFY(f->messages().isEmpty());
}

// An empty centre box: the phone's stored centre. The PDU's centre part is
// the single length octet 00; the AT+CMGS count is the TPDU as before.
void TestSend::emptyCentreLeavesItToThePhone()
{
    openLink();
    f->get<QLineEdit>("Edit7")->clear();
    f->get<QLineEdit>("Edit8")->setText("5678");
    f->get<QLineEdit>("Edit1")->clear();
    f->get<QLineEdit>("Edit2")->clear();
    f->get<QPlainTextEdit>("Memo3")->setPlainText("hello");
    const auto subs = sendAndCapture(1);
    QCOMPARE(subs.size(), 1);
    QVERIFY2(subs[0].pdu.startsWith("00B100048165870000FF"), subs[0].pdu.constData());
    // Built with centre 1234 only for its octet count, which must equal the count sent without a
    // centre.
    const TSubmitPdu withCentre = BuildSubmitPdu("1234", "5678", "hello" + MessageSignature);
    QCOMPARE(subs[0].command, "AT+CMGS=" + QByteArray::number(withCentre.octetCount) + "\r");
    QCOMPARE(f->messages(), QStringList{"hello" + signature()});

    QString why;
    if (!gammuAvailable(&why))
        QSKIP(qPrintable("python3-gammu is not available: " + why));
    const QList<GammuSms> decoded = gammuDecode({QString::fromLatin1(subs[0].pdu)});
    QVERIFY2(decoded.value(0).ok, qPrintable(decoded.value(0).error));
    // Without a centre part, the decoded centre is empty.
    QCOMPARE(decoded[0].smsc, QString());
    QCOMPARE(decoded[0].number, QStringLiteral("5678"));
}

// AT+CMGF=0 goes before the first message on a link, and only then.
void TestSend::pduModeOncePerLink()
{
    openLink();
    f->get<QLineEdit>("Edit1")->clear();
    f->get<QLineEdit>("Edit2")->clear();
    QCOMPARE(sendAndCapture(1).size(), 1);
    // The first send on the link opens with the mode switch.
    QVERIFY(answers->wire.startsWith("AT+CMGF=0\rAT+CMGS="));
    QCOMPARE(sendAndCapture(1).size(), 1);
    // The second send's wire was cleared by sendAndCapture and starts directly with AT+CMGS.
    QVERIFY2(answers->wire.startsWith("AT+CMGS="), answers->wire.constData());
    QCOMPARE(f->messages().size(), 2);
}

void TestSend::refusedSecondMessageNamesItsBox()
{
    openLink();
    // The phone refuses the second exchange with this answer.
    answers->refuse(2, "+CMS ERROR: 330");
    f->get<QLineEdit>("Edit8")->setText("333");
    f->get<QLineEdit>("Edit1")->setText("222");
    f->get<QLineEdit>("Edit2")->setText("111");
    const auto subs = sendAndCapture(3);
    // A refusal does not stop the messages to the boxes after it.
    QCOMPARE(subs.size(), 3);  // the third still goes out
    QVERIFY(f->messages().isEmpty());
    QCOMPARE(f->errors().size(), 1);
    const QString box = f->errors().first();
    // All three outcomes go into the one error box, and no message box is shown.
    QVERIFY2(box.contains("\"First Telephone Number\" 333: sent, message reference 1"), qPrintable(box));
    QVERIFY2(box.contains("\"Second Telephone Number\" 222: refused by the phone: +CMS ERROR: 330 "
                          "(SMSC address unknown)"),
             qPrintable(box));
    QVERIFY2(box.contains("\"Third Telephone Number\" 111: sent, message reference 3"), qPrintable(box));
}

// Each answer a byte at a time, RING before it and +CMTI after: the same
// three exchanges and the same box as from a tidy phone.
void TestSend::answersByteByByteWithChatter()
{
    openLink();
    // The phone gives each answer a byte at a time, with RING before it and +CMTI after.
    answers->byteByByte = true;
    answers->chatter = true;
    f->get<QLineEdit>("Edit8")->setText("333");
    f->get<QLineEdit>("Edit1")->setText("222");
    f->get<QLineEdit>("Edit2")->setText("111");
    const auto subs = sendAndCapture(3);
    QCOMPARE(subs.size(), 3);
    QVERIFY2(f->errors().isEmpty(), qPrintable(f->errors().join('\n')));
    QCOMPARE(f->messages().size(), 1);
    checkWithGammu(subs, {"333", "222", "111"}, f->get<QLineEdit>("Edit7")->text(),
                   f->get<QPlainTextEdit>("Memo3")->toPlainText() + signature());
}

void TestSend::buttonsRefusedWhileSending_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    // The captions stand as the error text names them, the double blank in the last one included.
    QTest::newRow("Send Message") << "Button38" << "Send Message";
    QTest::newRow("a query") << "Button17" << "Manufacter ID";
    QTest::newRow("Call This Number") << "Button15" << "Call This Number";
    QTest::newRow("a hidden command") << "Button29" << "Set SMS Message Format to PDU";
    QTest::newRow("Search") << "Button23" << "Search";
    QTest::newRow("Communicate") << "Button24" << "Communicate to this  GSM";
}

void TestSend::buttonsRefusedWhileSending()
{
    QFETCH(QString, button);
    QFETCH(QString, caption);
    openLink();
    f->get<QLineEdit>("Edit1")->clear();
    f->get<QLineEdit>("Edit2")->clear();
    const QString modeBefore = QString::fromStdString(ResponseMode);
    f->click("Button38");  // waits for the phone's answers, which have not come yet
    // Any other command button is refused while the send waits for its first answers.
    f->click(button.toLatin1().constData());
    QCOMPARE(f->errors().size(), 1);
    QVERIFY2(f->errors().first().startsWith("\"" + caption + "\" cannot be used while a message is being sent"),
             qPrintable(f->errors().first()));
    // A refused button changes neither ResponseMode nor the port's connection.
    QCOMPARE(QString::fromStdString(ResponseMode), modeBefore);
    QVERIFY(f->form->ComPort->Connected());
    // "Clear" is no command: it still works
    f->click("Button2");
    QCOMPARE(f->errors().size(), 1);

    // Two boxes: the refusal's error box and the send's message box.
    answers->serveUntil([this](const QByteArray &) { return f->boxes.size() == 2; });
    const QList<Submission> subs = parseSubmissions(answers->wire);
    QCOMPARE(subs.size(), 1);  // and nothing else between the exchanges
    QCOMPARE(f->messages().size(), 1);
}

// A modem that stops taking bytes for 5 s right after its first prompt: the
// PDU waits in the serial layer's buffer, the window paints and switches
// pages meanwhile, and once the line moves the three messages go out.
void TestSend::stalledLineKeepsTheWindowAlive()
{
    openLink();
    answers->stallAfterPromptMs = 5000;
    f->get<QLineEdit>("Edit8")->setText("333");
    f->get<QLineEdit>("Edit1")->setText("222");
    f->get<QLineEdit>("Edit2")->setText("111");
    qint64 longestStall = 0;
    int pageSwitches = 0;
    QElapsedTimer sinceTick, took;
    QTimer ticker;
    // Every 5 ms the gap since the last tick is measured; the largest gap is the worst stall of
    // the event loop.
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestStall = std::max(longestStall, sinceTick.restart()); });
    QTimer switcher;
    switcher.setInterval(100);
    auto *pages = f->get<QTabWidget>("PageControl1");
    QObject::connect(&switcher, &QTimer::timeout, [&] {
        // Cycles through the three pages every 100 ms while the line is stuck.
        pages->setCurrentIndex((pages->currentIndex() + 1) % 3);
        ++pageSwitches;
    });
    took.start();
    f->click("Button38");
    // The click returns at once instead of waiting out the stall.
    QVERIFY2(took.elapsed() < 200, qPrintable(QString::number(took.elapsed())));
    sinceTick.start();
    ticker.start();
    switcher.start();
    // Served until a message box shows, giving up after 20000 ms.
    QVERIFY(answers->serveUntil([&](const QByteArray &) { return !f->boxes.empty(); }, 20000));
    ticker.stop();
    switcher.stop();
    // At least the 5 s the modem stopped taking bytes.
    QVERIFY2(took.elapsed() >= 5000, qPrintable(QString::number(took.elapsed())));
    QVERIFY2(f->errors().isEmpty(), qPrintable(f->errors().join('\n')));
    QCOMPARE(f->messages().size(), 1);
    // All three PDUs reached the phone once the line moved again.
    QCOMPARE(answers->pdus, 3);
    // About 50 switches fit in 5 s at 100 ms each; 40 leaves room for timer slack.
    QVERIFY(pageSwitches >= 40);
    // the serve loop itself turns the event loop every few ms; a write that
    // held the loop would show as a stall of seconds
    QVERIFY2(longestStall < 500, qPrintable(QStringLiteral("%1 ms").arg(longestStall)));
    // The worst stall is reported even when the test passes.
    qInfo("longest event-loop stall while the line was stuck for 5 s: %lld ms", longestStall);
}

QTEST_MAIN(TestSend)
#include "tst_send.moc"
