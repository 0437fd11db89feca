// Why the window refuses a text: a character Windows-1252 cannot hold never
// reaches the encoder, even where the GSM alphabet has it (Δ is GSM code
// 0x10); a character the GSM alphabet lacks cannot go in any SMS it sends.
#include <QtTest>

#include "ansitext.h"
#include "smscheck.h"

class TestCharRefusal : public QObject {
    Q_OBJECT
private slots:
    void refusal_data();
    void refusal();
};

void TestCharRefusal::refusal_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("lines");  // empty: the text can go

    QTest::newRow("all in both") << QStringLiteral("Hi [all] \u20AC5 \u00E9") << QStringList();
    QTest::newRow("GSM letters outside Windows-1252")
        << QStringLiteral("\u0394 and \u263A")
        << QStringList{QStringLiteral("The message cannot be sent: it holds characters an SMS from this program "
                                      "cannot carry: \u0394\u263A"),
                       QStringLiteral("Not in Windows-1252, the character set the program sends: \u0394\u263A"),
                       QStringLiteral("Nothing was sent.")};
    QTest::newRow("Windows-1252 outside the GSM alphabet, once each")
        << QStringLiteral("it`s `\u2030`")
        << QStringList{QStringLiteral("The message cannot be sent: it holds characters an SMS from this program "
                                      "cannot carry: `\u2030"),
                       QStringLiteral("Not in the GSM 7-bit alphabet: `\u2030"), QStringLiteral("Nothing was sent.")};
    QTest::newRow("both kinds, named together, then each with its reason")
        << QStringLiteral("\u0394 isn`t")
        << QStringList{QStringLiteral("The message cannot be sent: it holds characters an SMS from this program "
                                      "cannot carry: \u0394`"),
                       QStringLiteral("Not in Windows-1252, the character set the program sends: \u0394"),
                       QStringLiteral("Not in the GSM 7-bit alphabet: `"), QStringLiteral("Nothing was sent.")};
}

void TestCharRefusal::refusal()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, lines);
    QString notInWindows1252;
    const std::string text = ToAnsi(typed, notInWindows1252);
    const QString refusal = CharacterRefusal(notInWindows1252, text);
    QCOMPARE(refusal.isEmpty() ? QStringList() : refusal.split(QLatin1Char('\n')), lines);
}

QTEST_APPLESS_MAIN(TestCharRefusal)
#include "tst_charrefusal.moc"
