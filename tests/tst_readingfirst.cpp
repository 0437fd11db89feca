// The watch's own reading before its clients' work, in this process: the
// driver starts a command with ahead before those queued without it, never
// cutting short the one on the line; while a hold stands only those with
// ahead start; a first memory turn goes before waiting others; and the hold
// of TReadingFirst gives way while another sequence has the selected memory,
// so the read that waits for that memory cannot wait for ever.
#include <QtTest>

#include "commanddriver.h"
#include "memoryturns.h"
#include "modemsession.h"
#include "readingfirst.h"

#include <string>
#include <vector>

namespace {

// A driver on a line that keeps what is written, answered by hand.
struct TDriverLine {
    std::vector<std::string> writes;
    TMillis now = 0;
    TCommandDriver driver{[this](const std::string &b) { writes.push_back(b); }, [this] { return now; }};

    void Queue(const std::string &line, bool ahead = false)
    {
        TCommandRequest r;
        r.line = line;
        r.ahead = ahead;
        driver.Queue(std::move(r));
    }
    void Ok() { driver.Feed("\r\nOK\r\n"); }
    QStringList Written() const
    {
        QStringList out;
        for (const std::string &w : writes)
            out << QString::fromStdString(w).trimmed();
        return out;
    }
};

// A modem line that takes every write and says nothing on its own.
class TQuietLine : public TModemLine {
public:
    void Write(const std::string &bytes) override { writes.push_back(bytes); }
    bool Connected() const override { return true; }
    int LinkCount() const override { return 1; }
    std::vector<std::string> writes;
};

class TStillClock : public TModemClock {
public:
    TMillis Now() const override { return 0; }
    std::unique_ptr<TClockTimer> Timer(std::function<void()>) override { return std::make_unique<TIdleTimer>(); }

private:
    class TIdleTimer : public TClockTimer {
    public:
        void Start(TMillis) override {}
        void Stop() override {}
    };
};

}  // namespace

class TestReadingFirst : public QObject {
    Q_OBJECT
private slots:
    void aheadGoesFirst_data();
    void aheadGoesFirst();
    void holdLetsOnlyAheadStart();
    void firstTurnGoesBeforeWaitingOnes();
    void holdGivesWayToTheMemorysHolder();
};

void TestReadingFirst::aheadGoesFirst_data()
{
    QTest::addColumn<QStringList>("queued");  // "!" first: with ahead
    QTest::addColumn<QStringList>("written");
    // The first queued goes on the line at once: the others wait for its OK.
    QTest::newRow("one ahead after two others")
        << QStringList{"AT+A", "AT+B", "AT+C", "!AT+CMGR=1"} << QStringList{"AT+A", "AT+CMGR=1", "AT+B", "AT+C"};
    QTest::newRow("those ahead keep their order")
        << QStringList{"AT+A", "AT+B", "!AT+CMGR=1", "!AT+CMGR=2"}
        << QStringList{"AT+A", "AT+CMGR=1", "AT+CMGR=2", "AT+B"};
    QTest::newRow("ahead on an idle line goes at once")
        << QStringList{"!AT+CMGR=1", "AT+A", "!AT+CMGR=2"} << QStringList{"AT+CMGR=1", "AT+CMGR=2", "AT+A"};
    QTest::newRow("without ahead in order") << QStringList{"AT+A", "AT+B", "AT+C"}
                                            << QStringList{"AT+A", "AT+B", "AT+C"};
}

void TestReadingFirst::aheadGoesFirst()
{
    QFETCH(QStringList, queued);
    QFETCH(QStringList, written);
    TDriverLine l;
    for (const QString &q : queued)
        l.Queue(q.startsWith('!') ? q.mid(1).toStdString() : q.toStdString(), q.startsWith('!'));
    for (int i = 0; i < queued.size(); ++i)
        l.Ok();
    QCOMPARE(l.Written(), written);
}

void TestReadingFirst::holdLetsOnlyAheadStart()
{
    TDriverLine l;
    bool hold = false;
    l.driver.HoldBack([&] { return hold; });
    l.Queue("AT+A");
    hold = true;
    l.Queue("AT+B");
    l.Ok();  // AT+A's: the one on the line ends as usual
    QCOMPARE(l.Written(), (QStringList{"AT+A"}));
    l.Queue("AT+CMGR=4", true);
    QCOMPARE(l.Written(), (QStringList{"AT+A", "AT+CMGR=4"}));
    l.Ok();
    QCOMPARE(l.Written().size(), 2);  // AT+B still held
    QVERIFY(!l.driver.Idle());
    hold = false;
    l.driver.Resume();
    QCOMPARE(l.Written(), (QStringList{"AT+A", "AT+CMGR=4", "AT+B"}));
}

void TestReadingFirst::firstTurnGoesBeforeWaitingOnes()
{
    TMemoryTurns turns;
    QStringList order;
    TMemoryTurns::TTurn held;
    turns.Take([&](TMemoryTurns::TTurn t) { held = t; order << "list"; });
    QVERIFY(turns.HeldByOthers());
    turns.Take([&](TMemoryTurns::TTurn) { order << "delete"; });
    turns.Take([&](TMemoryTurns::TTurn) { order << "read 1"; }, true);
    turns.Take([&](TMemoryTurns::TTurn) { order << "read 2"; }, true);
    held.reset();
    // Let go: the next is a first one, so nobody else holds it meanwhile.
    QVERIFY(!turns.HeldByOthers());
    QTRY_COMPARE(order, (QStringList{"list", "read 1", "read 2", "delete"}));
    QVERIFY(!turns.HeldByOthers());
}

void TestReadingFirst::holdGivesWayToTheMemorysHolder()
{
    TQuietLine line;
    TStillClock clock;
    TModemSession session(line, clock);
    TMemoryTurns turns;
    TReadingFirst reading(session, &turns);
    const auto ask = [&](const std::string &command, bool ahead) {
        TCommandRequest r;
        r.line = command;
        r.ahead = ahead;
        session.Ask(std::move(r));
    };
    const auto written = [&] {
        QStringList out;
        for (const std::string &w : line.writes)
            out << QString::fromStdString(w).trimmed();
        return out;
    };
    // A client's list has selected another memory when a message is announced.
    TMemoryTurns::TTurn listing;
    turns.Take([&](TMemoryTurns::TTurn t) { listing = t; });
    ask("AT+CPMS=\"ME\"", false);
    reading.Announced();
    bool readStarted = false;
    turns.Take([&](TMemoryTurns::TTurn) { readStarted = true; }, true);
    ask("AT+CMGL=4", false);  // queued behind the select
    session.Resume();
    QVERIFY(!readStarted);
    // Its commands go on: the read needs the memory it gives back.
    QByteArray ok("\r\nOK\r\n");
    line.OnReceived(ok.toStdString());
    QCOMPARE(written(), (QStringList{"AT+CPMS=\"ME\"", "AT+CMGL=4"}));
    line.OnReceived(ok.toStdString());
    // Let go: another client's command now waits for the read.
    listing.reset();
    ask("AT+CMGS=23", false);
    QCOMPARE(written().size(), 2);
    QTRY_VERIFY(readStarted);
    ask("AT+CMGR=1", true);
    QCOMPARE(written().last(), QStringLiteral("AT+CMGR=1"));
    line.OnReceived(ok.toStdString());
    reading.Read();
    QCOMPARE(written().last(), QStringLiteral("AT+CMGS=23"));
    bool allRead = false;
    reading.WhenAllRead([&] { allRead = true; });
    QVERIFY(allRead);
}

QTEST_GUILESS_MAIN(TestReadingFirst)
#include "tst_readingfirst.moc"
