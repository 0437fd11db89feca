// The main window driven by object name against real pseudo-terminals whose
// master side plays the phone: search, selection, communicate, the command
// buttons, reply filtering and display, and the error handler.
#include <QtTest>

#include "formfixture.h"
#include "ptypair.h"

namespace {

// The separator the search writes into Memo1 around each section of its log.
const QString Sep = QStringLiteral("-----------------------");

// Expected Memo1 after a search over n ports with no link open: heading, count, one "Available"
// line per port (each with a trailing space), then Finished. For n = 2 the two port lines are
// entries 5 and 6, which searchWithLinkOpenReopensOnEachPort overwrites.
QStringList expectedSearchLog(int n)
{
    QStringList l{Sep, "Searching Installed GSM", "Number Of GSM Found = " + QString::number(n), Sep,
                  "Checking Availability"};
    for (int i = 1; i <= n; ++i)
        l << "GSM " + QString::number(i) + " Available ";
    l << Sep << "Finished" << Sep;
    return l;
}

}  // namespace

// Widgets are reached by the form's object names through FormFixture: Memo1 holds the search log,
// Memo2 and RichEdit2 show replies, ComboBox1 is the port box and ComboBox2 the selector. The
// ResponseMode and LastCommand globals are set and read directly.
class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    void searchLog_data();
    void searchLog();
    void searchListingFailureKeepsSelector();
    void selectorMovesPortBox();
    void communicateWritesIdentityQueries();
    void communicateAgainOnSamePortOnlyWrites();
    void communicateWithoutPortShowsOpenError();
    void commandBytes_data();
    void commandBytes();
    void commandWithoutLinkFailsAfterStateChange();
    void dialNumberWithControlCharacterRefused_data();
    void dialNumberWithControlCharacterRefused();
    void selectorTakesNoTypedEntries();
    void stickyMode_data();
    void stickyMode();
    void replyFiltering_data();
    void replyFiltering();
    void nulBytesDropped();
    void clearLeavesSearchLog();
    void searchWithLinkOpenReopensOnEachPort();
    void hangupReportedOnceAndLinkClosed();
};

// Rows give the ports the fixture's lister returns, how many times Search is pressed, and the
// expected selector entries; pressing twice must replace the log and the selector, not append to
// them.
void TestMainForm::searchLog_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QStringList>("selector");

    QTest::newRow("two ports, no link") << QStringList{"/dev/ttyUSB1", "/dev/ttyACM0"} << 1
                                        << QStringList{"GSM 1", "GSM 2"};
    QTest::newRow("pressed twice gives the same log") << QStringList{"/dev/ttyUSB1", "/dev/ttyACM0"} << 2
                                                      << QStringList{"GSM 1", "GSM 2"};
    QTest::newRow("no ports") << QStringList{} << 1 << QStringList{};
}

void TestMainForm::searchLog()
{
    QFETCH(QStringList, ports);
    QFETCH(int, presses);
    QFETCH(QStringList, selector);

    std::vector<std::string> list;
    for (const QString &p : ports)
        list.push_back(p.toStdString());
    // Search only lists ports and opens none while there is no link, so plain paths with no device
    // behind them are enough here.
    FormFixture f(list);
    for (int i = 0; i < presses; ++i)
        f.click("Button23");

    // Memo1 is compared whole, so a second press must have cleared the first log.
    QCOMPARE(f.lines("Memo1"), expectedSearchLog(int(ports.size())));
    auto *sel = f.get<QComboBox>("ComboBox2");
    QStringList items;
    for (int i = 0; i < sel->count(); ++i)
        items << sel->itemText(i);
    QCOMPARE(items, selector);
    // With no ports the selector has no current item at all (-1), rather than an empty one.
    QCOMPARE(sel->currentIndex(), ports.isEmpty() ? -1 : 0);
    if (!ports.isEmpty()) {
        // The listed order is ttyUSB1, ttyACM0; sorted, ttyACM0 comes first, so the port box shows
        // it while the selector shows GSM 1.
        QCOMPARE(sel->currentText(), QStringLiteral("GSM 1"));
        // the port box holds the sorted list and shows its first entry
        QCOMPARE(f.get<QComboBox>("ComboBox1")->currentText(), QStringLiteral("/dev/ttyACM0"));
    }
    QVERIFY(f.errors().isEmpty());
}

// After one good search, the lister is made to throw. The message reaches the error handler
// verbatim, the log stops after its heading, and the selector keeps the single entry from the
// first search.
void TestMainForm::searchListingFailureKeepsSelector()
{
    FormFixture f({"/dev/ttyS0"});
    f.click("Button23");
    f.form->ComPort->SetPortLister([]() -> std::vector<std::string> {
        throw EComPort(EComPort::TOrigin::System, "Unable to list the serial ports: Permission denied", 13);
    });
    f.click("Button23");

    QCOMPARE(f.errors(), QStringList{"Unable to list the serial ports: Permission denied"});
    QCOMPARE(f.lines("Memo1"), (QStringList{Sep, "Searching Installed GSM"}));
    QCOMPARE(f.get<QComboBox>("ComboBox2")->count(), 1);
    // the window is still usable
    f.setPorts({"/dev/ttyS0"});
    f.click("Button23");
    QCOMPARE(f.lines("Memo1"), expectedSearchLog(1));
}

void TestMainForm::selectorMovesPortBox()
{
    // Two real pseudo-terminals, so that Communicate can actually open whichever port the selector
    // picks.
    PtyPair a, b;
    // listed in reverse; the search sorts them
    std::vector<std::string> ports{b.devicePath(), a.devicePath()};
    std::sort(ports.begin(), ports.end());
    FormFixture f({ports[1], ports[0]});
    f.click("Button23");
    auto *box = f.get<QComboBox>("ComboBox1");
    QCOMPARE(box->currentText(), QString::fromStdString(ports[0]));

    // Selecting the second selector entry must move the port box to the second sorted path before
    // Communicate opens it.
    f.get<QComboBox>("ComboBox2")->setCurrentIndex(1);
    QCOMPARE(box->currentText(), QString::fromStdString(ports[1]));

    f.click("Button24");
    QVERIFY2(f.errors().isEmpty(), qPrintable(f.errors().join('\n')));
    QCOMPARE(QString::fromStdString(f.form->ComPort->Port()), QString::fromStdString(ports[1]));
    // Which PtyPair backs ports[1] depends on how the device paths sort, so it is picked by
    // comparing paths; the other phone must receive nothing.
    PtyPair &second = (ports[1] == a.devicePath()) ? a : b;
    PtyPair &first = (&second == &a) ? b : a;
    // 14 bytes: "AT+GMI\r" and "AT+GMM\r", seven each, in that order.
    QCOMPARE(second.collect(14), QByteArray("AT+GMI\rAT+GMM\r"));
    QCOMPARE(first.drain(), QByteArray());
}

// After Communicate the link is open, both identity queries are written, the mode is "hard", and
// LastCommand holds the second query.
void TestMainForm::communicateWritesIdentityQueries()
{
    PtyPair phone;
    FormFixture f({phone.devicePath()});
    f.click("Button23");
    f.click("Button24");

    QVERIFY2(f.errors().isEmpty(), qPrintable(f.errors().join('\n')));
    QVERIFY(f.form->ComPort->Connected());
    QCOMPARE(phone.collect(14), QByteArray("AT+GMI\rAT+GMM\r"));
    QCOMPARE(QString::fromStdString(ResponseMode), QStringLiteral("hard"));
    QCOMPARE(QString::fromStdString(LastCommand), QStringLiteral("AT+GMM\r"));
}

// A second Communicate on the already open link just writes the queries again, with no error and
// the link still open.
void TestMainForm::communicateAgainOnSamePortOnlyWrites()
{
    PtyPair phone;
    FormFixture f({phone.devicePath()});
    f.click("Button23");
    f.click("Button24");
    QCOMPARE(phone.collect(14), QByteArray("AT+GMI\rAT+GMM\r"));
    f.click("Button24");
    QCOMPARE(phone.collect(14), QByteArray("AT+GMI\rAT+GMM\r"));
    QVERIFY(f.form->ComPort->Connected());
    QVERIFY(f.errors().isEmpty());
}

// The open fails with exactly one error, and the mode set beforehand stays "info": a failed open
// changes no mode.
void TestMainForm::communicateWithoutPortShowsOpenError()
{
    FormFixture f;
    ResponseMode = "info";
    f.click("Button24");  // before any search the port box reads "ComboBox1"

    QCOMPARE(f.errors().size(), 1);
    QVERIFY2(f.errors().first().startsWith("Unable to open com port"), qPrintable(f.errors().first()));
    QCOMPARE(QString::fromStdString(ResponseMode), QStringLiteral("info"));
    QVERIFY(!f.form->ComPort->Connected());
}

// Each row: the button clicked, the text put in Edit5 (the number dialled), the exact bytes the
// phone must receive, and the mode expected afterwards.
void TestMainForm::commandBytes_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("edit5");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mode");  // "-" : the previous mode stays

    QTest::newRow("message centre") << "Button35" << "" << QByteArray("AT+CSCA?\r") << "info";
    QTest::newRow("manufacturer") << "Button17" << "" << QByteArray("AT+GMI\r") << "hard";
    QTest::newRow("operator") << "Button31" << "" << QByteArray("AT+COPS?\r") << "info";
    QTest::newRow("model") << "Button18" << "" << QByteArray("AT+GMM\r") << "hard";
    QTest::newRow("clock") << "Button32" << "" << QByteArray("AT+CCLK?\r") << "info";
    QTest::newRow("battery") << "Button19" << "" << QByteArray("AT+CBC\r") << "-";
    QTest::newRow("serial number") << "Button14" << "" << QByteArray("AT+CGSN\r") << "-";
    // "ATD" + "0123" + ";" + CR makes nine bytes.
    QTest::newRow("call 0123, nine bytes") << "Button15" << "0123" << QByteArray("ATD0123;\r") << "-";
    // An empty Edit5 is still dialled, as "ATD;" with no number.
    QTest::newRow("call with empty number") << "Button15" << "" << QByteArray("ATD;\r") << "-";
    QTest::newRow("end call") << "Button16" << "" << QByteArray("ATH\r") << "-";
    QTest::newRow("hidden: CLIP") << "Button22" << "" << QByteArray("AT+CLIP=1\r") << "-";
    QTest::newRow("hidden: CRC") << "Button27" << "" << QByteArray("AT+CRC=1\r") << "-";
    QTest::newRow("hidden: CNMI") << "Button28" << "" << QByteArray("AT+CNMI=2,1,0,0,0\r") << "-";
    QTest::newRow("hidden: PDU mode") << "Button29" << "" << QByteArray("AT+CMGF=0\r") << "-";
}

void TestMainForm::commandBytes()
{
    QFETCH(QString, button);
    QFETCH(QString, edit5);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mode);

    PtyPair phone;
    FormFixture f({phone.devicePath()});
    f.click("Button23");
    f.click("Button24");
    // The identity queries from Communicate are consumed first, so the comparison sees only the
    // button's command.
    phone.collect(14);
    // "previous" is a marker no button sets, so a "-" row proves the button left the mode alone.
    ResponseMode = "previous";
    f.get<QLineEdit>("Edit5")->setText(edit5);

    f.click(button.toLatin1().constData());

    QVERIFY2(f.errors().isEmpty(), qPrintable(f.errors().join('\n')));
    // collect waits for exactly as many bytes as expected, and LastCommand must match them byte
    // for byte.
    QCOMPARE(phone.collect(int(bytes.size())), bytes);
    QCOMPARE(QString::fromStdString(LastCommand), QString::fromLatin1(bytes));
    QCOMPARE(QString::fromStdString(ResponseMode), mode == "-" ? QStringLiteral("previous") : mode);
    // nothing else follows
    QTest::qWait(20);
    // After a short wait nothing more may be pending: no second command or trailing byte.
    QCOMPARE(phone.drain(), QByteArray());
}

// With no link, Operator still sets the mode and LastCommand before the write fails with "not
// open", so the state change comes before the write.
void TestMainForm::commandWithoutLinkFailsAfterStateChange()
{
    FormFixture f;
    f.click("Button31");

    QCOMPARE(f.errors().size(), 1);
    QVERIFY2(f.errors().first().contains("not open"), qPrintable(f.errors().first()));
    QCOMPARE(QString::fromStdString(ResponseMode), QStringLiteral("info"));
    QCOMPARE(QString::fromStdString(LastCommand), QStringLiteral("AT+COPS?\r"));
    // the window stays usable: the next command fails the same way, once
    f.click("Button17");
    QCOMPARE(f.errors().size(), 2);
}

// Each row hides one control character in the number: CR followed by a whole second command, LF,
// Ctrl-Z, ESC or tab.
void TestMainForm::dialNumberWithControlCharacterRefused_data()
{
    QTest::addColumn<QString>("number");
    QTest::newRow("CR: a second command after it") << QString("0123\rAT+CMGD=1");
    QTest::newRow("LF") << QString("0123\n");
    QTest::newRow("Ctrl-Z") << QString("01\x1a" "23");
    QTest::newRow("ESC") << QString("\x1b" "0123");
    QTest::newRow("tab") << QString("01\t23");
}

// A number is dialled as typed, but a control character would end the
// command line early or start another command: nothing is written.
void TestMainForm::dialNumberWithControlCharacterRefused()
{
    QFETCH(QString, number);
    PtyPair phone;
    FormFixture f({phone.devicePath()});
    f.click("Button23");
    f.click("Button24");
    phone.collect(14);
    // A marker, so the test can show that a refused dial never records a command.
    LastCommand = "before";
    f.get<QLineEdit>("Edit5")->setText(number);
    // The line edit keeps the control character as typed, so the refusal comes from the dial
    // button itself.
    QCOMPARE(f.get<QLineEdit>("Edit5")->text(), number);

    f.click("Button15");
    QCOMPARE(f.errors().size(), 1);
    QVERIFY2(f.errors().first().contains("control character"), qPrintable(f.errors().first()));
    QTest::qWait(20);
    QCOMPARE(phone.drain(), QByteArray());
    QCOMPARE(QString::fromStdString(LastCommand), QStringLiteral("before"));
}

// Like the original drop-down, the selector's list holds only what Search
// put there: text typed into it and confirmed is no new entry.
void TestMainForm::selectorTakesNoTypedEntries()
{
    FormFixture f({"/dev/ttyS0", "/dev/ttyS1"});
    f.click("Button23");
    auto *sel = f.get<QComboBox>("ComboBox2");
    QCOMPARE(sel->count(), 2);
    sel->setFocus();
    sel->lineEdit()->selectAll();
    QTest::keyClicks(sel->lineEdit(), "GSM 7");
    // Return confirms the typed "GSM 7" in the editable selector; both the selector and the port
    // box must keep exactly their two searched entries.
    QTest::keyClick(sel->lineEdit(), Qt::Key_Return);
    QCOMPARE(sel->count(), 2);
    QCOMPARE(sel->itemText(0), QStringLiteral("GSM 1"));
    QCOMPARE(sel->itemText(1), QStringLiteral("GSM 2"));
    QCOMPARE(f.get<QComboBox>("ComboBox1")->count(), 2);
}

// The button pressed before Battery sets the mode; Battery leaves it unchanged, so the same +CBC
// reply is shown differently.
void TestMainForm::stickyMode_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("shown");

    // Operator leaves "info", which shows only the quoted text; Model leaves "hard", which strips
    // CR LF and shows the rest.
    QTest::newRow("battery after operator: quoted text only")
        << "Button31" << QByteArray("\r\n+CBC: 0,\"85\"\r\n") << "85";
    QTest::newRow("battery after model: line breaks removed")
        << "Button18" << QByteArray("\r\n+CBC: 0,\"85\"\r\n") << "+CBC: 0,\"85\"";
}

void TestMainForm::stickyMode()
{
    QFETCH(QString, before);
    QFETCH(QByteArray, reply);
    QFETCH(QString, shown);

    PtyPair phone;
    FormFixture f({phone.devicePath()});
    f.click("Button23");
    f.click("Button24");
    f.click(before.toLatin1().constData());
    f.click("Button19");
    // Discards everything written so far, so the reply below is the only traffic.
    phone.drain();

    phone.send(reply);
    // The form must be notified of the incoming data before either display is read.
    QVERIFY(f.waitForNotifications(1));
    QCOMPARE(f.text("RichEdit2"), shown);
    QCOMPARE(f.text("Memo2"), shown);
}

void TestMainForm::replyFiltering_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QString>("shown");  // what both displays hold afterwards

    // In hard mode CR LF pairs are removed, so in one chunk the name and OK join; split in two,
    // the second chunk is only OK and is hidden.
    QTest::newRow("hard, one chunk: name runs into OK")
        << "hard" << QList<QByteArray>{"\r\nQuenzar Mobile\r\n\r\nOK\r\n"} << "Quenzar MobileOK";
    QTest::newRow("hard, split: the lone OK is hidden")
        << "hard" << QList<QByteArray>{"\r\nQuenzar Mobile\r\n", "\r\nOK\r\n"} << "Quenzar Mobile";
    QTest::newRow("info: only the quoted operator name")
        << "info" << QList<QByteArray>{"\r\n+COPS: 0,0,\"Quenzar Net\"\r\n\r\nOK\r\n"} << "Quenzar Net";
    QTest::newRow("info: a lone OK stays hidden") << "info" << QList<QByteArray>{"\r\nOK\r\n"} << "";
    QTest::newRow("info: an error reply stays readable")
        << "info" << QList<QByteArray>{"\r\n+CME ERROR: 10\r\n"} << "+CME ERROR: 10";
    // Neither chunk holds a complete quoted string, so each is shown with its CR LF removed, one
    // display line per chunk.
    QTest::newRow("info: split inside the quotes")
        << "info" << QList<QByteArray>{"\r\n+COPS: 0,0,\"Quen", "zar Net\"\r\n"}
        << "+COPS: 0,0,\"Quen\nzar Net\"";
    // With no mode, CR LF shows as line breaks; only a chunk that is exactly "OK" is hidden.
    QTest::newRow("no mode: CR LF OK CR LF is shown as it came")
        << "" << QList<QByteArray>{"\r\nOK\r\n"} << "\nOK\n";
    QTest::newRow("no mode: exactly OK is hidden") << "" << QList<QByteArray>{"OK"} << "";
    QTest::newRow("comparison is case-sensitive") << "hard" << QList<QByteArray>{"ok"} << "ok";
    // Each chunk becomes its own display line, in arrival order.
    QTest::newRow("replies in arrival order")
        << "hard" << QList<QByteArray>{"one\r\n", "two\r\n", "three"} << "one\ntwo\nthree";
    // Markup reaches RichEdit2 as literal text, not formatting.
    QTest::newRow("markup is shown as text")
        << "hard" << QList<QByteArray>{"<b>bold</b>"} << "<b>bold</b>";
}

void TestMainForm::replyFiltering()
{
    QFETCH(QString, mode);
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QString, shown);

    PtyPair phone;
    FormFixture f({phone.devicePath()});
    f.click("Button23");
    f.click("Button24");
    phone.collect(14);
    ResponseMode = mode.toStdString();

    // Each chunk is sent and waited for separately, so the form reads each as its own arrival.
    for (const QByteArray &chunk : chunks) {
        phone.send(chunk);
        QVERIFY(f.waitForNotifications(1));
    }
    QTest::qWait(20);
    QCOMPARE(f.text("RichEdit2"), shown);
    QCOMPARE(f.text("Memo2"), shown);
}

void TestMainForm::nulBytesDropped()
{
    PtyPair phone;
    FormFixture f({phone.devicePath()});
    f.click("Button23");
    f.click("Button24");
    ResponseMode = "hard";
    // The length is given explicitly because the literal holds NUL bytes; Memo2 must end up with
    // "Quenzar", NULs gone, ignoring line breaks.
    phone.send(QByteArray("Quen\0zar\0\r\n", 11), true);
    QVERIFY(QTest::qWaitFor([&] { return f.text("Memo2").remove('\n') == "Quenzar"; }, 3000));
    QVERIFY(!f.text("RichEdit2").contains(QChar(0)));
}

void TestMainForm::clearLeavesSearchLog()
{
    PtyPair phone;
    FormFixture f({phone.devicePath()});
    f.click("Button23");
    f.click("Button24");
    phone.send("\r\nQuenzar\r\n");
    QVERIFY(f.waitForNotifications(1));
    QVERIFY(!f.text("Memo2").isEmpty());

    // Clear empties both reply displays but leaves the search log in Memo1 as it was.
    f.click("Button2");
    QCOMPARE(f.text("RichEdit2"), QString());
    QCOMPARE(f.text("Memo2"), QString());
    QCOMPARE(f.lines("Memo1"), expectedSearchLog(1));
}

void TestMainForm::searchWithLinkOpenReopensOnEachPort()
{
    PtyPair a, b;
    std::vector<std::string> ports{a.devicePath(), b.devicePath()};
    std::sort(ports.begin(), ports.end());
    FormFixture f(ports);
    f.click("Button23");
    f.click("Button24");
    QVERIFY(f.form->ComPort->Connected());

    // Searching with the link open reports each port "Indisponible" instead of "Available", and
    // leaves the link on the last port listed.
    f.click("Button23");
    QStringList expected = expectedSearchLog(2);
    expected[5] = "GSM 1 Indisponible";
    expected[6] = "GSM 2 Indisponible";
    QCOMPARE(f.lines("Memo1"), expected);
    QCOMPARE(f.form->ComPort->Port(), ports[1]);

    // a port that cannot be opened ends the search with the link closed
    f.setPorts({ports[0], "/dev/vorsend-no-such-port"});
    f.click("Button23");
    QCOMPARE(f.errors().size(), 1);
    QVERIFY2(f.errors().first().startsWith("Unable to open com port"), qPrintable(f.errors().first()));
    QVERIFY(!f.form->ComPort->Connected());
    // Only the first six log lines are compared, up to the failed port's line.
    QCOMPARE(f.lines("Memo1").mid(0, 6),
             (QStringList{Sep, "Searching Installed GSM", "Number Of GSM Found = 2", Sep,
                          "Checking Availability", "GSM 1 Indisponible"}));
}

void TestMainForm::hangupReportedOnceAndLinkClosed()
{
    auto phone = std::make_unique<PtyPair>();
    const std::string path = phone->devicePath();
    FormFixture f({path});
    f.click("Button23");
    f.click("Button24");
    phone->collect(14);
    QVERIFY(f.form->ComPort->Connected());

    // Destroying the PtyPair closes its master side, which the form sees as a hang-up.
    phone.reset();  // the far end goes away
    QVERIFY(QTest::qWaitFor([&] { return !f.errors().isEmpty(); }, 3000));
    QTest::qWait(300);  // a spinning fault would report again meanwhile
    // After 300 ms more there is still exactly one error, and the link is closed.
    QCOMPARE(f.errors().size(), 1);
    QVERIFY(!f.form->ComPort->Connected());

    // A command after the hang-up fails as with no link: a second error, saying "not open".
    f.click("Button17");
    QCOMPARE(f.errors().size(), 2);
    QVERIFY2(f.errors().last().contains("not open"), qPrintable(f.errors().last()));

    // a new phone on the line: Communicate opens again
    PtyPair back;
    // A fresh port, searched and communicated with, opens again with no further error.
    f.setPorts({back.devicePath()});
    f.click("Button23");
    f.click("Button24");
    QCOMPARE(back.collect(14), QByteArray("AT+GMI\rAT+GMM\r"));
    QCOMPARE(f.errors().size(), 2);
}

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
