// vorsms run as a user runs it: a child process, its exit status and what it
// printed. VORSMS_BINARY is the program's path, set by the test's .cmake.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

struct VorsmsRun {
    int code = -1;    // -1: it did not start or did not end normally
    QStringList out;  // the lines of standard output
    QString err;
};

// input goes to its standard input; extraEnv adds NAME=VALUE pairs; empty
// lines of the output are kept only with keepEmptyLines.
inline VorsmsRun RunVorsms(const QStringList &args, const QByteArray &input = {}, const QStringList &extraEnv = {},
                           bool keepEmptyLines = false, int timeoutMs = 60000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &kv : extraEnv)
        env.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VORSMS_BINARY), args);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(timeoutMs);
    VorsmsRun r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput())
                .split('\n', keepEmptyLines ? Qt::KeepEmptyParts : Qt::SkipEmptyParts);
    if (keepEmptyLines && !r.out.isEmpty() && r.out.back().isEmpty())
        r.out.removeLast();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
