/*
 * Decodes PDUs with python3-gammu in a child interpreter, as an independent check on this
 * program's output. gammuAvailable only tries the import. gammuDecode writes one PDU per line to
 * the script's stdin, closes it and waits, then matches output lines to PDUs by position. Failures
 * are never thrown: each one is recorded in the affected entry's error.
 */
#include "gammupeer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

const char *const Python = "/usr/bin/python3";
// Each start and finish wait is bounded by this, so a hung interpreter fails the test instead of
// blocking it.
const int TimeoutMs = 60000;

QString processFailure(QProcess &p)
{
    const QString stderrText = QString::fromUtf8(p.readAllStandardError()).trimmed();
    QString why = p.errorString();
    if (!stderrText.isEmpty())
        why += QStringLiteral(": ") + stderrText;
    return why;
}

} // namespace

bool gammuAvailable(QString *why)
{
    QProcess p;
    p.start(QString::fromLatin1(Python), {QStringLiteral("-c"), QStringLiteral("import gammu")});
    const bool finished = p.waitForStarted(TimeoutMs) && p.waitForFinished(TimeoutMs);
    const bool ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && why) {
        // A failed start, a timeout or a crash is told apart from a clean non-zero exit, which
        // here means the import failed.
        if (!finished || p.exitStatus() != QProcess::NormalExit)
            *why = QStringLiteral("%1 did not run: %2").arg(QString::fromLatin1(Python), processFailure(p));
        else
            *why = QStringLiteral("%1 cannot import gammu: %2")
                       .arg(QString::fromLatin1(Python),
                            QString::fromUtf8(p.readAllStandardError()).trimmed());
    }
    return ok;
}

QList<GammuSms> gammuDecode(const QStringList &hexPdus)
{
    // The result is sized up front, so every PDU has an entry even when the script gives no
    // answer.
    QList<GammuSms> result(hexPdus.size());
    if (hexPdus.isEmpty())
        return result;

    // One line per PDU keeps the answers in step with the questions.
    QByteArray input;
    for (const QString &pdu : hexPdus) {
        QString line = pdu;
        // Stripping CR and LF keeps a PDU from splitting into two lines and shifting every later
        // answer by one.
        line.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        input += line.toLatin1() + '\n';
    }

    QProcess p;
    p.start(QString::fromLatin1(Python), {QStringLiteral(GAMMU_DECODE_SCRIPT)});
    if (!p.waitForStarted(TimeoutMs)) {
        const QString why = processFailure(p);
        for (GammuSms &sms : result)
            sms.error = why;
        return result;
    }
    p.write(input);
    p.closeWriteChannel();
    // On a timeout or crash the child is killed and reaped; whatever it had already written is
    // still read below.
    if (!p.waitForFinished(TimeoutMs) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished(TimeoutMs);
    }
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    const QString stderrText = QString::fromUtf8(p.readAllStandardError()).trimmed();

    for (int i = 0; i < result.size(); ++i) {
        GammuSms &sms = result[i];
        // If the script dies after two of three answers, the output splits into two lines and an
        // empty one, so the third entry gets this error with the exit code and stderr.
        if (i >= lines.size() || lines[i].isEmpty()) {
            sms.error = QStringLiteral("no answer from gammu_decode.py (exit code %1) %2")
                            .arg(p.exitCode())
                            .arg(stderrText);
            continue;
        }
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(lines[i], &parseError);
        if (!doc.isObject()) {
            sms.error = QStringLiteral("unreadable answer: ") + parseError.errorString();
            continue;
        }
        const QJsonObject o = doc.object();
        // An error key wins over any other fields in the object.
        if (o.contains(QStringLiteral("error"))) {
            sms.error = o.value(QStringLiteral("error")).toString();
            continue;
        }
        sms.ok = true;
        sms.number = o.value(QStringLiteral("number")).toString();
        sms.smsc = o.value(QStringLiteral("smsc")).toString();
        sms.text = o.value(QStringLiteral("text")).toString();
        const qsizetype nul = sms.text.indexOf(QChar(0));
        if (nul >= 0)
            sms.text.truncate(nul);
    }
    return result;
}
