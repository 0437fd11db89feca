// The simulated phone's count of what came between a +CMTI (or +CDSI) and
// its AT+CMGR (--count-reads): other commands and reads of other announced
// messages counted apart, the oldest notice of an index taken first, a read
// of an index nobody announced counted as another command, and the notices
// never read listed at the end.
#include <QtTest>

#include "readcount.h"

using namespace simphone;

namespace {

// "N+CMTI: ..." a notice at N ms, "N AT..." a command answered at N ms.
QStringList run(const QStringList &events, QStringList *unread)
{
    ReadCounter counter;
    QStringList said;
    qint64 last = 0;
    for (const QString &e : events) {
        TimedEvent t;
        const int space = int(e.indexOf(' '));
        t.ms = last = e.left(space).toLongLong();
        const QByteArray line = e.mid(space + 1).toLatin1();
        t.event.kind = line.startsWith('+') ? AtEvent::Kind::Unsolicited : AtEvent::Kind::Command;
        t.event.line = line;
        const QString s = counter.take(t);
        if (!s.isEmpty())
            said << s;
    }
    *unread = counter.unread(last + 100);
    return said;
}

}  // namespace

class TestSimphoneReadCount : public QObject {
    Q_OBJECT
private slots:
    void counts_data();
    void counts();
};

void TestSimphoneReadCount::counts_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("unread");
    QTest::newRow("read at once") << QStringList{"10 +CMTI: \"SM\",3", "12 AT+CMGR=3"}
                                  << QStringList{"READ \"SM\",3 after 0 other commands, 0 reads of others, 2 ms"}
                                  << QStringList{};
    QTest::newRow("a client's commands before the read")
        << QStringList{"0 +CMTI: \"SM\",1", "5 AT+CMGS=23", "9 AT+CMGS=23", "20 at+cmgr=1"}
        << QStringList{"READ \"SM\",1 after 2 other commands, 0 reads of others, 20 ms"} << QStringList{};
    QTest::newRow("reads of others counted apart")
        << QStringList{"0 +CMTI: \"SM\",1", "1 +CMTI: \"SM\",2", "3 AT+CMGR=1", "4 AT+CSQ", "6 AT+CMGR=2"}
        << QStringList{"READ \"SM\",1 after 0 other commands, 0 reads of others, 3 ms",
                       "READ \"SM\",2 after 1 other commands, 1 reads of others, 5 ms"}
        << QStringList{};
    QTest::newRow("an index read again: the oldest notice first")
        << QStringList{"0 +CMTI: \"SM\",1", "2 AT+CMGR=1", "10 +CMTI: \"SM\",1", "11 AT+CMGR=1"}
        << QStringList{"READ \"SM\",1 after 0 other commands, 0 reads of others, 2 ms",
                       "READ \"SM\",1 after 0 other commands, 0 reads of others, 1 ms"}
        << QStringList{};
    QTest::newRow("a report's notice, a read nobody announced")
        << QStringList{"0 +CDSI: \"SR\",4", "1 AT+CMGR=9", "2 AT+CPMS=\"SR\"", "3 AT+CMGR=4"}
        << QStringList{"READ \"SR\",4 after 2 other commands, 0 reads of others, 3 ms"} << QStringList{};
    QTest::newRow("never read") << QStringList{"0 +CMTI: \"SM\",5", "50 AT+CMGR=4", "60 +CREG: 1"}
                                << QStringList{} << QStringList{"UNREAD \"SM\",5 for 160 ms"};
}

void TestSimphoneReadCount::counts()
{
    QFETCH(QStringList, events);
    QFETCH(QStringList, said);
    QFETCH(QStringList, unread);
    QStringList left;
    QCOMPARE(run(events, &left), said);
    QCOMPARE(left, unread);
}

QTEST_GUILESS_MAIN(TestSimphoneReadCount)
#include "tst_simphonereadcount.moc"
