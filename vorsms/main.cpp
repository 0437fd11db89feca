// vorsms: sends SMS through a phone on a serial line, asks it questions, and
// reads PDUs back in words.
#include "arguments.h"
#include "console.h"
#include "decodecommand.h"
#include "handover.h"
#include "historycommand.h"
#include "historyfile.h"
#include "inboxcommands.h"
#include "messagecheck.h"
#include "querycommand.h"
#include "queryitems.h"
#include "sendcommand.h"
#include "seriallink.h"
#include "usage.h"
#include "watchrequest.h"
#include "watchsocket.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace {

int usageError(const std::string &complaint)
{
    Complain(complaint);
    std::fputs("Try 'vorsms --help' for more information.\n", stderr);
    return 2;
}

// The operand, or all of standard input for "-" (one final line break dropped).
std::string operandText(const std::string &operand)
{
    if (operand != "-")
        return operand;
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text;
}

// The history for a command, opened before the phone is touched; false,
// with the reason said, when it cannot be.
bool openHistory(const TArguments &a, std::unique_ptr<THistory> &history)
{
    try {
        history = OpenHistory(a);
        return true;
    } catch (const EHistory &e) {
        Complain(e.what());
        return false;
    }
}

// The connection to a watch of this user's that holds the port and takes
// work; -1 when there is none (or --direct): the work runs here.
int watchOf(const TArguments &a)
{
    if (a.direct)
        return -1;
    std::string why;
    const std::string path = WatchSocketPath(a.port, &why);
    return path.empty() ? -1 : ConnectToWatch(path, &why);
}

// The history the work records into, for a watch to open: the file this
// command would have used (checked here, as a direct run checks it first).
// False, said, when the path cannot travel in the request (JSON carries
// Unicode text, a Linux path is bytes).
bool historyFor(const std::unique_ptr<THistory> &history, TWatcherRequest &request)
{
    request.keepHistory = history != nullptr;
    if (!history)
        return true;
    const QByteArray path = QByteArray::fromStdString(history->Path());
    if (QString::fromUtf8(path).toUtf8() != path) {
        Complain("the history file " + history->Path() +
                 " has a name that is not UTF-8, which the watch of the port cannot be given; nothing was sent");
        return false;
    }
    request.historyPath = QFileInfo(QString::fromUtf8(path)).absoluteFilePath().toStdString();
    return true;
}

// The work to the watch on the connection, with the history it records into;
// the exit status.
int handTo(int watch, TWatcherRequest request, std::unique_ptr<THistory> history, const std::string &port)
{
    if (!historyFor(history, request)) {
        ::close(watch);
        return 2;
    }
    history.reset();
    return HandOver(watch, request, port);
}

TWatcherRequest sendRequest(const TSendOptions &options)
{
    TWatcherRequest request;
    request.kind = TWatcherRequest::TKind::Send;
    request.message = options.message;
    request.waitSeconds = options.waitSeconds;
    request.waitDelivery = options.waitDelivery;
    request.json = options.json;
    request.quiet = options.quiet;
    return request;
}

TWatcherRequest listRequest(const TInboxOptions &options)
{
    TWatcherRequest request;
    request.kind = TWatcherRequest::TKind::List;
    request.waitSeconds = options.waitSeconds;
    request.unreadOnly = options.unreadOnly;
    request.memory = options.memory;
    request.json = options.json;
    request.quiet = options.quiet;
    return request;
}

int run(const TArguments &a)
{
    if (a.command == "ports") {
        if (!a.operands.empty())
            return usageError("ports takes no operand");
        // As the window's Search lists them: sorted, the extra paths among them.
        std::vector<std::string> ports;
        try {
            TComPort().EnumComPorts(ports);
        } catch (const EComPort &e) {
            Complain(e.what());
            return 2;
        }
        for (const std::string &port : ports)
            PrintLine(port);
        return 0;
    }
    if (a.command == "send") {
        if (a.port.empty())
            return usageError("send needs --port DEV");
        if (a.operands.size() != 1)
            return usageError("send needs one TEXT operand (or '-' for standard input)");
        TSendOptions options;
        options.port = a.port;
        options.message.centre = a.centre;
        options.message.recipients = a.recipients;
        options.message.signature = a.signature;
        options.message.text = QString::fromUtf8(operandText(a.operands[0]));
        options.message.encoding = a.encoding;
        options.message.maxParts = a.maxParts;
        options.quiet = a.quiet;
        options.waitSeconds = a.waitSeconds;
        options.waitDelivery = a.waitDelivery;
        options.json = a.json;
        std::unique_ptr<THistory> history;
        if (!openHistory(a, history))
            return 2;
        // Bad input is said before the port is touched, or the watch asked.
        if (const std::string refusal = MessageRefusal(options.message); !refusal.empty()) {
            Complain(refusal);
            return 2;
        }
        if (const int watch = watchOf(a); watch >= 0)
            return handTo(watch, sendRequest(options), std::move(history), a.port);
        options.history = history.get();
        return RunSend(options);
    }
    if (a.command == "query") {
        if (a.port.empty())
            return usageError("query needs --port DEV");
        if (a.operands.size() != 1)
            return usageError("query needs one ITEM: maker, model, imei, battery, operator, clock or centre");
        if (const int watch = FindQueryItem(a.operands[0]) ? watchOf(a) : -1; watch >= 0) {
            TWatcherRequest request;
            request.kind = TWatcherRequest::TKind::Query;
            request.item = a.operands[0];
            request.waitSeconds = a.waitSeconds;
            return HandOver(watch, request, a.port);
        }
        return RunQuery({a.port, a.operands[0], a.waitSeconds});
    }
    if (a.command == "list" || a.command == "delete" || a.command == "watch") {
        if (a.port.empty())
            return usageError(a.command + " needs --port DEV");
        TInboxOptions options;
        options.port = a.port;
        options.waitSeconds = a.waitSeconds;
        options.unreadOnly = a.listed == TArguments::TListed::Unread;
        options.memory = a.memory;
        options.json = a.json;
        options.quiet = a.quiet;
        if (a.command == "delete") {
            if (a.operands.empty())
                return usageError("delete needs one INDEX or more");
            for (const std::string &index : a.operands) {
                if (index.empty() || index.size() > 3 || index.find_first_not_of("0123456789") != std::string::npos)
                    return usageError("invalid INDEX '" + index + "': give the number list shows, 0 to 999");
                options.indexes.push_back(std::stoi(index));
            }
            if (const int watch = watchOf(a); watch >= 0) {
                TWatcherRequest request;
                request.kind = TWatcherRequest::TKind::Delete;
                request.waitSeconds = options.waitSeconds;
                request.indexes = options.indexes;
                return HandOver(watch, request, a.port);
            }
            return RunDelete(options);
        }
        if (!a.operands.empty())
            return usageError(a.command + " takes no operand");
        std::unique_ptr<THistory> history;
        if (!openHistory(a, history))
            return 2;
        if (a.command == "list")
            if (const int watch = watchOf(a); watch >= 0)
                return handTo(watch, listRequest(options), std::move(history), a.port);
        options.history = history.get();
        return a.command == "list" ? RunList(options) : RunWatch(options);
    }
    if (a.command == "history") {
        if (!a.operands.empty())
            return usageError("history takes no operand");
        if (a.recipients.size() > 1)
            return usageError("history takes one --to at most");
        if (a.noHistory)
            return usageError("history reads the history; --no-history leaves none");
        THistoryFilter filter;
        filter.to = a.recipients.empty() ? std::string() : a.recipients[0];
        filter.from = a.from;
        filter.since = a.since;
        filter.limit = a.limit;
        std::unique_ptr<THistory> history;
        if (!openHistory(a, history))
            return 2;
        return RunHistory(*history, filter, a.json);
    }
    if (a.command == "decode") {
        if (a.operands.size() != 1)
            return usageError("decode needs one HEX operand (or '-' for standard input)");
        return RunDecode(operandText(a.operands[0]), a.centrePart);
    }
    if (a.command.empty())
        return usageError("no command given");
    return usageError("unknown command '" + a.command + "'");
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TArguments arguments;
    try {
        arguments = ParseArguments(argc, argv);
    } catch (const std::invalid_argument &e) {
        return usageError(e.what());
    }
    if (arguments.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (arguments.version) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }
    return run(arguments);
}
