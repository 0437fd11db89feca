// simphone: a GSM handset simulated on a pseudo-terminal, so a program that
// talks to a phone over a serial line can be tried without one.
#include "phoneservice.h"
#include "quitonsignal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>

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
    parser.setApplicationDescription(QStringLiteral("Simulated GSM phone answering AT commands on a pseudo-terminal."));
    parser.addHelpOption();
    const QCommandLineOption pathFile(QStringLiteral("path-file"), QStringLiteral("Also write the device path to <file>."),
                                      QStringLiteral("file"));
    const QCommandLineOption logFile(QStringLiteral("log"), QStringLiteral("Append events and raw traffic to <file>."),
                                     QStringLiteral("file"));
    const QCommandLineOption chunked(QStringLiteral("chunked"), QStringLiteral("Write each reply in 1..3 pieces (default)."));
    const QCommandLineOption noChunk(QStringLiteral("no-chunk"), QStringLiteral("Write each reply in one piece."));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed for the reply splitting."),
                                  QStringLiteral("n"));
    const QCommandLineOption centre(QStringLiteral("smsc"), QStringLiteral("Stored message-centre number."),
                                    QStringLiteral("number"));
    parser.addOptions({pathFile, logFile, chunked, noChunk, seed, centre});
    parser.process(app);

    PhoneProfile profile;
    if (parser.isSet(centre))
        profile.centre = parser.value(centre).toLatin1();
    const quint32 seedValue = parser.isSet(seed) ? parser.value(seed).toUInt() : QRandomGenerator::global()->generate();
    const bool split = !parser.isSet(noChunk);

    QFile log;
    if (parser.isSet(logFile)) {
        log.setFileName(parser.value(logFile));
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            std::fprintf(stderr, "simphone: cannot open log %s\n", qPrintable(log.fileName()));
            return 1;
        }
    }
    auto logLine = [&log](const QString &line) {
        if (!log.isOpen())
            return;
        log.write((QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz ")) + line + u'\n').toUtf8());
        log.flush();
    };

    PhoneService phone(profile, split, seedValue);
    if (!phone.isOpen()) {
        std::fprintf(stderr, "simphone: %s\n", qPrintable(phone.errorString()));
        return 1;
    }
    if (!quitOnTerminationSignals()) {
        std::fprintf(stderr, "simphone: cannot install signal handlers\n");
        return 1;
    }
    QObject::connect(&phone, &PhoneService::report, [&](const QString &line) {
        printLine(line);
        logLine(line);
    });
    QObject::connect(&phone, &PhoneService::traffic, logLine);

    if (parser.isSet(pathFile)) {
        QFile f(parser.value(pathFile));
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
    printLine(QStringLiteral("simphone: stopped"));
    logLine(QStringLiteral("simphone: stopped"));
    return rc;
}
