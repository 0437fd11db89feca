// Command lines to the phone one after another, each waiting for its final
// result code (V.250: a character sent while a command runs may abort it),
// with a deadline each; unsolicited new-message lines reported whenever they
// come. Runs in the event loop: the serial layer's notifications, a timer.
#pragma once

#include "queryexchange.h"
#include "replyscanner.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

class TComPort;

class TPhoneDialog : public QObject {
    Q_OBJECT
public:
    TPhoneDialog(TComPort &port, int waitSeconds, QObject *parent = nullptr);

    // Writes the command (without CR); answered runs with the finished
    // exchange. A write that fails or a deadline that passes ends the
    // program's event loop with status 1, the reason on standard error.
    using TAnswered = std::function<void(const TQueryExchange &exchange)>;
    void Ask(const std::string &command, TAnswered answered);

    // "+CMTI:" lines, during a command or between commands.
    std::function<void(const std::string &line)> OnNewMessage;

private:
    void received(int count);
    void giveUp(const std::string &why);

    TComPort &port_;
    int waitSeconds_;
    TReplyScanner scanner_;
    std::unique_ptr<TQueryExchange> current_;
    std::string command_;
    TAnswered answered_;
    QTimer deadline_;
};
