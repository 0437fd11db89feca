// What a send waiting for status reports makes of them, without a phone:
// reports matched to their message by reference and recipient whenever they
// come, a concatenated message settled by its parts, the statuses that are
// not final, the number written in another form; and the reports read from
// +CDS PDUs with and without their centre part.
#include "deliverywait.h"

#include <QTest>

namespace {

TDeliveryReport report(const std::string &recipient, int reference, int status, const std::string &at = "2026-12-16T10:15:02+01:00")
{
    TDeliveryReport r;
    r.recipient = recipient;
    r.reference = reference;
    r.status = status;
    r.dischargeTime = at;
    r.delivered = status < 0x20;
    r.final = status < 0x20 || status >= 0x40;
    return r;
}

using S = TDeliveryVerdict::TState;

}  // namespace

Q_DECLARE_METATYPE(TDeliveryVerdict::TState)

class TestDeliveryWait : public QObject {
    Q_OBJECT
private slots:
    void verdicts_data();
    void verdicts();
    void sameRecipient_data();
    void sameRecipient();
    void readsReportPdus_data();
    void readsReportPdus();
};

void TestDeliveryWait::verdicts_data()
{
    QTest::addColumn<QList<int>>("references");           // of 447700900123's message
    QTest::addColumn<QList<QList<int>>>("reports");       // {reference, status}, in the order they come
    QTest::addColumn<TDeliveryVerdict::TState>("state");
    QTest::addColumn<int>("status");                      // of the report the verdict names

    QTest::newRow("delivered") << QList<int>{17} << QList<QList<int>>{{17, 0x00}} << S::Delivered << 0x00;
    QTest::newRow("no report") << QList<int>{17} << QList<QList<int>>{} << S::Waiting << -1;
    QTest::newRow("another reference") << QList<int>{17} << QList<QList<int>>{{18, 0x00}} << S::Waiting << -1;
    QTest::newRow("still trying, then delivered")
        << QList<int>{17} << QList<QList<int>>{{17, 0x21}, {17, 0x00}} << S::Delivered << 0x00;
    QTest::newRow("still trying only") << QList<int>{17} << QList<QList<int>>{{17, 0x30}} << S::Waiting << -1;
    QTest::newRow("permanent error") << QList<int>{17} << QList<QList<int>>{{17, 0x41}} << S::NotDelivered << 0x41;
    QTest::newRow("given up after trying") << QList<int>{17} << QList<QList<int>>{{17, 0x62}} << S::NotDelivered
                                           << 0x62;
    QTest::newRow("two of three parts") << QList<int>{17, 18, 19} << QList<QList<int>>{{17, 0x00}, {19, 0x00}}
                                        << S::Waiting << -1;
    QTest::newRow("every part, out of order")
        << QList<int>{17, 18, 19} << QList<QList<int>>{{19, 0x00}, {17, 0x00}, {18, 0x00}} << S::Delivered << 0x00;
    QTest::newRow("one part failed settles it before the rest")
        << QList<int>{17, 18, 19} << QList<QList<int>>{{18, 0x41}} << S::NotDelivered << 0x41;
    QTest::newRow("a part never sent") << QList<int>{17, -1} << QList<QList<int>>{{17, 0x00}} << S::NotSent << -1;
}

void TestDeliveryWait::verdicts()
{
    QFETCH(QList<int>, references);
    QFETCH(QList<QList<int>>, reports);
    QFETCH(TDeliveryVerdict::TState, state);
    QFETCH(int, status);
    TDeliveryWait wait;
    // The reports come before the message's result is known, as the phone's
    // line may bring them; a second recipient's message has the same references.
    for (const QList<int> &r : reports)
        wait.Take(report("+447700900123", r[0], r[1]));
    wait.Take(report("+447700900999", 18, 0x00));
    wait.Expect("447700900123", std::vector<int>(references.begin(), references.end()));
    wait.Expect("447700900999", {17});
    const TDeliveryVerdict v = wait.Verdict(0);
    QCOMPARE(v.state, state);
    if (status >= 0)
        QCOMPARE(v.report.status, status);
    QCOMPARE(wait.Verdict(1).state, S::Waiting);  // its 18 is not its 17
    QVERIFY(!wait.Settled());
}

void TestDeliveryWait::sameRecipient_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("with and without +") << "447700900123" << "+447700900123" << true;
    QTest::newRow("national and international") << "07700900123" << "+447700900123" << true;
    QTest::newRow("another number") << "447700900124" << "+447700900123" << false;
    QTest::newRow("a short code is not the end of a long number") << "123" << "+447700900123" << false;
    QTest::newRow("short codes alike") << "333" << "333" << true;
}

void TestDeliveryWait::sameRecipient()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(SameRecipient(a.toStdString(), b.toStdString()), same);
    QCOMPARE(SameRecipient(b.toStdString(), a.toStdString()), same);
}

void TestDeliveryWait::readsReportPdus_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<int>("reference");
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<bool>("final");
    // The simulated phone's +CDS of a message to 5678: centre +1234, TP-MR 1.
    QTest::newRow("centre part, delivered") << "03912143060104816587622161227201006221612272010000" << 1 << "5678"
                                            << 0 << true << true;
    QTest::newRow("no centre part, permanent error") << "060204816587622161227201006221612272010041" << 2
                                                     << "5678" << 0x41 << false << true;
    QTest::newRow("centre part, still trying") << "03912143060304816587622161227201006221612272010020" << 3
                                               << "5678" << 0x20 << false << false;
}

void TestDeliveryWait::readsReportPdus()
{
    QFETCH(QString, hex);
    QFETCH(int, reference);
    QFETCH(QString, recipient);
    QFETCH(int, status);
    QFETCH(bool, delivered);
    QFETCH(bool, final);
    TDeliveryReport r;
    QVERIFY(ReadDeliveryReport(hex.toStdString(), &r));
    QCOMPARE(r.reference, reference);
    QCOMPARE(QString::fromStdString(r.recipient), recipient);
    QCOMPARE(r.status, status);
    QCOMPARE(r.delivered, delivered);
    QCOMPARE(r.final, final);
    QCOMPARE(QString::fromStdString(r.dischargeTime), QStringLiteral("2026-12-16T22:27:10+00:00"));
    QVERIFY(!r.statusText.empty());
    // A DELIVER is no report.
    QVERIFY(!ReadDeliveryReport("07915155100099F9040B915155100021F300004230504170908011C8329BFD0699E5EF36689A6EBBCB74", &r));
}

QTEST_MAIN(TestDeliveryWait)
#include "tst_deliverywait.moc"
