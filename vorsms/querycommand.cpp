#include "querycommand.h"

#include "console.h"
#include "phoneerrors.h"
#include "phonelink.h"
#include "queryexchange.h"
#include "queryitems.h"
#include "seriallink.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

constexpr int DefaultWaitSeconds = 10;

}  // namespace

int RunQuery(const TQueryOptions &options)
{
    const TQueryItem *item = FindQueryItem(options.item);
    if (!item) {
        Complain("no such item '" + options.item + "': ask for one of " + QueryItemNames());
        return 2;
    }
    TComPort port;
    if (!OpenPhoneLink(port, options.port))
        return 2;

    const int waitSeconds = options.waitSeconds > 0 ? options.waitSeconds : DefaultWaitSeconds;
    TQueryExchange query(item->command);
    TReplyScanner scanner;
    int status = 1;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        Complain(std::string("no answer to ") + item->command + " within " + std::to_string(waitSeconds) + " s");
        QCoreApplication::exit(1);
    });
    port.OnRxChar = [&](QObject *, int count) {
        std::vector<TPhoneReply> replies;
        scanner.Feed(port.ReadStr(count), replies);
        for (const TPhoneReply &r : replies)
            query.OnReply(r);
        if (!query.Done())
            return;
        deadline.stop();
        if (query.Final().kind != TFinalResult::TKind::Ok) {
            Complain(std::string("the phone answered ") + item->command + " with " +
                     DescribeFinalResult(query.Final()));
            QCoreApplication::exit(1);
            return;
        }
        if (query.Information().empty()) {
            Complain(std::string("the phone answered ") + item->command + " with OK alone");
            QCoreApplication::exit(1);
            return;
        }
        for (const std::string &line : FilteredAnswer(*item, query.Information()))
            PrintLine(line);
        status = 0;
        QCoreApplication::exit(0);
    };
    port.OnLinkFault = [&](const EComPort &error) {
        Complain(error.what());
        QCoreApplication::exit(1);
    };

    try {
        port.WriteStr(query.Line());
    } catch (const EComPort &e) {
        Complain(std::string("cannot write to ") + options.port + ": " + e.what());
        return 2;
    }
    deadline.start(waitSeconds * 1000);
    status = QCoreApplication::exec();
    return status;
}
