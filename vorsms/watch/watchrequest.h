// The line protocol between `vorsms watch` and the vorsms commands that hand
// it their work over its Unix-domain socket. One JSON object a line, UTF-8,
// ended by LF, both ways.
//
// Requests (client to watcher); "request" is always given, "to" and "text" in
// a send, "item" in a query; every other field may be left out:
//   {"request":"send","to":["333","444"],"text":"Hi","centre":"","signature":true,
//    "encoding":"auto","maxParts":10,"wait":60,"waitDelivery":0,"json":false,
//    "quiet":false,"history":"/home/u/.local/share/vorsend/history.sqlite"}
//   {"request":"query","item":"operator","wait":10}
//   {"request":"list","unread":false,"memory":"SM","json":false,"quiet":false,
//    "wait":10,"history":null}
//   {"request":"delete","indexes":[3,4],"wait":10}
// "history" null (or left out) records nothing, as --no-history does.
//
// While its work is queued or runs, the client may interrupt it, as SIGINT
// or SIGTERM interrupt a command run in its own process:
//   {"interrupt":2}     or {"interrupt":15}
// The work stops after the command on the line and ends with 128 + the
// signal; an interrupt line that comes when no work of the client's is
// under way is dropped.
//
// Answers (watcher to client), in order, as the work goes on:
//   {"out":"333 sent ref=17"}                 a line of standard output
//   {"err":"333: waiting for the network…"}   a line of standard error
//   {"status":0}                              the end: the exit status
//   {"error":"<why>","status":2}              the request is refused; nothing was written to the phone
#pragma once

#include "requestforms.h"
#include "workrequest.h"

#include <string>

// The longest request line the watcher reads, LF excluded.
constexpr std::size_t MaxRequestLine = 64 * 1024;

// A request as the watch receives it: the work of one command.
using TWatcherRequest = TWorkRequest;

// Throws ERequest for anything that is not one request object as above: not
// JSON, not an object, an unknown request or field, a field of the wrong
// type or out of range (the same ranges as the command line's options).
TWatcherRequest ParseWatcherRequest(const std::string &line);
// The request as one line, without its LF; ParseWatcherRequest reads it back.
std::string WatcherRequestLine(const TWatcherRequest &request);

// The interrupt line for SIGINT (2) or SIGTERM (15), without its LF.
std::string InterruptLine(int signal);
// The signal of an interrupt line; 0 for a line that is no JSON object
// with an "interrupt" field (a request, or no line of the protocol). Throws
// ERequest for one with another signal, or with other fields besides.
int ParseInterruptLine(const std::string &line);

struct TWatcherAnswer {
    enum class TKind { Out, Err, Status, Error };
    TKind kind = TKind::Status;
    std::string text;  // Out, Err: the line; Error: why
    int status = 0;    // Status, Error
};

// Each answer as one line, without its LF.
std::string OutAnswer(const std::string &line);
std::string ErrAnswer(const std::string &line);
std::string StatusAnswer(int status);
std::string ErrorAnswer(const std::string &why, int status);
// Throws ERequest when the line is none of the four.
TWatcherAnswer ParseWatcherAnswer(const std::string &line);
