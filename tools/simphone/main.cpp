// simphone: a GSM handset simulated on a pseudo-terminal, so a program that
// talks to a phone over a serial line can be tried without one.
#include "phonecommandline.h"
#include "phoneservice.h"
#include "readcount.h"
#include "restartsignal.h"
#include "signalquit.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>

using namespace simphone;

namespace {

void printLine(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);  // read line by line by tests and scripts
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("simphone"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated GSM phone answering AT commands on a pseudo-terminal.\n\n") + PhoneProfile::summary());
    parser.addHelpOption();
    addPhoneOptions(parser);
    // process() itself prints the help or an option error and ends the program.
    parser.process(app);

    PhoneProfile profile;
    QString error;
    // An unusable profile ends with exit code 2, while later failures use 1.
    if (!phoneProfileFromOptions(parser, &profile, &error)) {
        std::fprintf(stderr, "simphone: %s\n", qPrintable(error));
        return 2;
    }
    const QString seed = parser.value(QStringLiteral("seed"));
    // --seed makes a run repeatable. Without it the seed is random, and a value that is not a
    // number reads as 0.
    const quint32 seedValue = !seed.isEmpty() ? seed.toUInt() : QRandomGenerator::global()->generate();
    const QString logFile = parser.value(QStringLiteral("log"));
    const QString pathFile = parser.value(QStringLiteral("path-file"));

    QFile log;
    if (!logFile.isEmpty()) {
        log.setFileName(logFile);
        // The log is appended to, so several runs share one log.
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            std::fprintf(stderr, "simphone: cannot open log %s\n", qPrintable(log.fileName()));
            return 1;
        }
    }
    // This does nothing without --log; otherwise each line gets the time of day to the millisecond
    // and is flushed at once.
    auto logLine = [&log](const QString &line) {
        if (!log.isOpen())
            return;
        log.write((QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz ")) + line + u'\n').toUtf8());
        log.flush();
    };

    PhoneService phone(profile, seedValue);
    if (!phone.isOpen()) {
        std::fprintf(stderr, "simphone: %s\n", qPrintable(phone.errorString()));
        return 1;
    }
    // If either handler cannot be installed, the program ends before it starts serving.
    if (!QuitOnSignals() || !RestartOnSignal([&phone] { phone.restart(QStringLiteral("SIGUSR1")); })) {
        std::fprintf(stderr, "simphone: cannot install signal handlers\n");
        return 1;
    }
    // Reports go to standard output and to the log; traffic goes only to the log.
    QObject::connect(&phone, &PhoneService::report, [&](const QString &line) {
        printLine(line);
        logLine(line);
    });
    QObject::connect(&phone, &PhoneService::traffic, logLine);
    ReadCounter reads;
    const bool countReads = parser.isSet(QStringLiteral("count-reads"));
    if (countReads)
        QObject::connect(&phone, &PhoneService::happened, [&](const TimedEvent &timed) {
            // Each event is handed to the counter, and only the lines it returns are shown.
            const QString line = reads.take(timed);
            if (line.isEmpty())
                return;
            printLine(line);
            logLine(line);
        });

    if (!pathFile.isEmpty()) {
        QFile f(pathFile);
        // Truncated and rewritten on each run, the file holds the device path and a newline.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            std::fprintf(stderr, "simphone: cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
        f.write(phone.devicePath().toLocal8Bit() + '\n');
    }
    // Printed last, so whoever waits for this line finds the path file ready.
    const QString serving = QStringLiteral("simphone: serving %1").arg(phone.devicePath());
    printLine(serving);
    logLine(serving);

    const int rc = app.exec();
    // After the loop ends, the counter gives its remaining lines for the phone's elapsed
    // milliseconds, and these are printed before the stop line.
    if (countReads)
        for (const QString &line : reads.unread(phone.elapsedMs())) {
            printLine(line);
            logLine(line);
        }
    printLine(QStringLiteral("simphone: stopped"));
    logLine(QStringLiteral("simphone: stopped"));
    return rc;
}
