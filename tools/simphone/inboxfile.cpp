/*
 * Turns inbox-file text into entries, checking each PDU with storedPduProblem and stopping at the
 * first bad line. readInboxFile puts the file's path in front of any error it passes on.
 */
#include "inboxfile.h"

#include "storedpdu.h"

#include <QFile>

InboxFile parseInboxText(const QByteArray &text)
{
    InboxFile file;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < int(lines.size()); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        InboxFileEntry entry;
        // Line numbers count from 1 and include the lines that were skipped.
        entry.line = i + 1;
        QByteArray pdu = line;
        const int comma = int(line.indexOf(','));
        if (comma >= 0) {
            const QByteArray stat = line.left(comma).trimmed();
            // The status must be exactly one digit from 0 to 3, so "01" and "4" are refused.
            if (stat.size() != 1 || stat[0] < '0' || stat[0] > '3') {
                file.error = QStringLiteral("line %1: status \"%2\" is not 0..3")
                                 .arg(entry.line).arg(QString::fromLatin1(stat));
                // Entries from earlier lines stay in the result alongside the error.
                return file;
            }
            entry.status = MessageStatus(stat[0] - '0');
            pdu = line.mid(comma + 1).trimmed();
        }
        // The PDU is upper-cased before the check, so lower-case hex is accepted.
        entry.pdu = pdu.toUpper();
        const QString problem = storedPduProblem(entry.pdu, entry.status);
        if (!problem.isEmpty()) {
            file.error = QStringLiteral("line %1: %2").arg(entry.line).arg(problem);
            return file;
        }
        file.entries += entry;
    }
    return file;
}

InboxFile readInboxFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        InboxFile file;
        file.error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return file;
    }
    InboxFile file = parseInboxText(f.readAll());
    if (!file.ok())
        file.error = path + QStringLiteral(" ") + file.error;
    return file;
}
