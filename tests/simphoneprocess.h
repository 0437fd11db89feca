// The simulated phone as a child process, for tests that run a program
// against it: started with the given options and a log of its traffic in a
// folder of its own, stopped when this goes. The test's build passes the
// binary as SIMPHONE_BINARY.
#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>

class SimphoneProcess {
public:
    // The phone started with args that end it at once (bad options, --help):
    // its exit code (-1 when it did not end within 5 s) and standard error.
    struct Ended {
        int code = -1;
        QString err;
    };
    static Ended RunToEnd(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(SIMPHONE_BINARY), args);
        Ended e;
        if (!p.waitForFinished(5000))
            return e;
        e.code = p.exitCode();
        e.err = QString::fromUtf8(p.readAllStandardError());
        return e;
    }

    explicit SimphoneProcess(QStringList args)
    {
        args << QStringLiteral("--log") << logPath();
        process_.start(QStringLiteral(SIMPHONE_BINARY), args);
        QDeadlineTimer deadline(5000);
        while (!process_.canReadLine() && !deadline.hasExpired())
            process_.waitForReadyRead(100);
        const QString first = QString::fromUtf8(process_.readLine()).trimmed();
        if (first.startsWith(QStringLiteral("simphone: serving ")))
            path_ = first.mid(int(qstrlen("simphone: serving ")));
    }
    ~SimphoneProcess() { hangUp(); }

    // The pty the phone serves; empty when it did not start.
    QString path() const { return path_; }
    // Ends the phone, and with it the line.
    void hangUp()
    {
        process_.kill();
        process_.waitForFinished(3000);
    }
    // Restarts the phone as a module that resets itself (SIGUSR1).
    void restart() { ::kill(pid_t(process_.processId()), SIGUSR1); }
    // Its log: events and the raw traffic both ways.
    QString log() const
    {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QString logPath() const { return dir_.filePath(QStringLiteral("phone.log")); }

    QTemporaryDir dir_;
    QProcess process_;
    QString path_;
};
