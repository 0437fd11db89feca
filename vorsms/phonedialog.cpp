/*
 * Runs one command line at a time on the serial port. Ask writes the line a TQueryExchange builds
 * and starts a single-shot deadline. received feeds incoming bytes through the scanner and hands
 * each reply to the current exchange until it is done, then calls the stored callback. "+CMTI:"
 * lines go to OnNewMessage whatever is pending. A failed write, a link fault and a passed deadline
 * all go through giveUp.
 */
#include "phonedialog.h"

#include "console.h"
#include "seriallink.h"

#include <QCoreApplication>

TPhoneDialog::TPhoneDialog(TComPort &port, int waitSeconds, QObject *parent)
    : QObject(parent), port_(port), waitSeconds_(waitSeconds)
{
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        giveUp("no answer to " + command_ + " within " + std::to_string(waitSeconds_) + " s");
    });
    // These assignments replace any handlers already set on the port's two notification slots.
    port_.OnRxChar = [this](QObject *, int count) { received(count); };
    port_.OnLinkFault = [this](const EComPort &error) { giveUp(error.what()); };
}

void TPhoneDialog::Ask(const std::string &command, TAnswered answered)
{
    // A new Ask overwrites current_ and answered_ outright.
    current_ = std::make_unique<TQueryExchange>(command);
    command_ = command;
    answered_ = std::move(answered);
    try {
        port_.WriteStr(current_->Line());
    } catch (const EComPort &e) {
        giveUp("cannot write " + command + ": " + e.what());
        return;
    }
    deadline_.start(waitSeconds_ * 1000);
}

void TPhoneDialog::received(int count)
{
    std::vector<TPhoneReply> replies;
    scanner_.Feed(port_.ReadStr(count), replies);
    for (const TPhoneReply &r : replies) {
        // rfind from position 0 is a prefix test: it matches "+CMTI:" only at the start of the
        // line.
        if (r.kind == TPhoneReply::TKind::Line && r.line.rfind("+CMTI:", 0) == 0) {
            if (OnNewMessage)
                OnNewMessage(r.line);
            continue;
        }
        if (!current_)
            continue;  // between commands: nothing else is awaited
        current_->OnReply(r);
        if (current_->Done()) {
            deadline_.stop();
            // The answer may ask the next command at once.
            const std::unique_ptr<TQueryExchange> done = std::move(current_);
            const TAnswered answered = std::move(answered_);
            answered(*done);
        }
    }
}

void TPhoneDialog::giveUp(const std::string &why)
{
    deadline_.stop();
    current_.reset();
    Complain(why);
    // Ends the event loop, so exec returns 1.
    QCoreApplication::exit(1);
}
