// The watcher's line protocol without a socket: requests of each kind read
// into their struct with the defaults of what is left out, written back and
// read again unchanged; malformed lines refused with a message naming what
// is wrong; the four answers written and read back, anything else refused;
// a client's interrupt line told from a request, its signal checked.
#include "watchrequest.h"

#include <QTest>

#include <csignal>

namespace {

using K = TWatcherRequest::TKind;
using A = TWatcherAnswer::TKind;

// An absolute path that matches the "history" field written in the readsRequests rows, so that
// rows built with recording() compare equal.
const std::string Path = "/home/u/.local/share/vorsend/history.sqlite";

TWatcherRequest send(std::vector<std::string> to, const QString &text)
{
    TWatcherRequest r;
    r.kind = K::Send;
    r.message.recipients = std::move(to);
    r.message.text = text;
    return r;
}

// -1 is the waitSeconds that a query read without "wait" is expected to hold, as the "query,
// unknown item" row shows.
TWatcherRequest query(const std::string &item, int wait = -1)
{
    TWatcherRequest r;
    r.kind = K::Query;
    r.item = item;
    r.waitSeconds = wait;
    return r;
}

TWatcherRequest list()
{
    TWatcherRequest r;
    r.kind = K::List;
    return r;
}

TWatcherRequest removal(std::vector<int> indexes, int wait = -1)
{
    TWatcherRequest r;
    r.kind = K::Delete;
    r.indexes = std::move(indexes);
    r.waitSeconds = wait;
    return r;
}

// Sets keepHistory and historyPath together, because a request that gives a history path is
// expected to carry both. A missing or null "history" leaves both at the request's defaults, as
// the list rows check.
TWatcherRequest recording(TWatcherRequest r)
{
    r.keepHistory = true;
    r.historyPath = Path;
    return r;
}

// A line of exactly n bytes: a send whose text of 'a's pads it out.
const std::string PaddedHead = R"({"request":"send","to":["333"],"text":")", PaddedTail = R"("})";

// The padding is n minus the head and the tail, so n must be at least their combined length. The
// head is 39 bytes and the tail 2, so n = 65536 gives 65495 'a's.
std::size_t paddingFor(std::size_t n) { return n - PaddedHead.size() - PaddedTail.size(); }

// The 'a's need no JSON escaping, so the written line is exactly n bytes. That lets the length
// limit be tested to the byte.
std::string lineOfSize(std::size_t n) { return PaddedHead + std::string(paddingFor(n), 'a') + PaddedTail; }

// Compares field by field so that a failure names the field that differs. The enums are cast to
// int so QCOMPARE can print them.
void compareRequests(const TWatcherRequest &got, const TWatcherRequest &want)
{
    QCOMPARE(int(got.kind), int(want.kind));
    QCOMPARE(got.message.centre, want.message.centre);
    QCOMPARE(got.message.recipients, want.message.recipients);
    QCOMPARE(got.message.text, want.message.text);
    QCOMPARE(got.message.signature, want.message.signature);
    QCOMPARE(int(got.message.encoding), int(want.message.encoding));
    QCOMPARE(got.message.maxParts, want.message.maxParts);
    QCOMPARE(got.waitSeconds, want.waitSeconds);
    QCOMPARE(got.waitDelivery, want.waitDelivery);
    QCOMPARE(got.item, want.item);
    QCOMPARE(got.unreadOnly, want.unreadOnly);
    QCOMPARE(got.indexes, want.indexes);
    QCOMPARE(got.memory, want.memory);
    QCOMPARE(got.json, want.json);
    QCOMPARE(got.quiet, want.quiet);
    QCOMPARE(got.keepHistory, want.keepHistory);
    QCOMPARE(got.historyPath, want.historyPath);
}

}  // namespace

// std::string needs registering as a metatype before it can be a QTest column type, as the line
// columns use it.
Q_DECLARE_METATYPE(TWatcherRequest)
Q_DECLARE_METATYPE(std::string)

class TestWatchRequest : public QObject {
    Q_OBJECT
private slots:
    void readsRequests_data();
    void readsRequests();
    void roundTrips_data();
    void roundTrips();
    void refusesRequests_data();
    void refusesRequests();
    void answersRoundTrip_data();
    void answersRoundTrip();
    void refusesAnswers_data();
    void refusesAnswers();
    void interruptLines_data();
    void interruptLines();
};

// Each row is a request line and the request it must read into. Fields left out must come back at
// the defaults that the helper functions produce.
void TestWatchRequest::readsRequests_data()
{
    QTest::addColumn<std::string>("line");
    QTest::addColumn<TWatcherRequest>("want");

    // Every field is set away from its default. maxParts 255 and wait 99999 are the highest values
    // the refusal rows allow.
    TWatcherRequest full = recording(send({"333", "444"}, "Hi"));
    full.message.centre = "4915";
    full.message.signature = false;
    full.message.encoding = TSmsEncoding::Ucs2;
    full.message.maxParts = 255;
    full.waitSeconds = 99999;
    full.waitDelivery = 120;
    full.json = true;
    full.quiet = true;
    QTest::newRow("send, every field")
        << std::string(R"({"request":"send","to":["333","444"],"text":"Hi","centre":"4915","signature":false,)"
                       R"("encoding":"ucs2","maxParts":255,"wait":99999,"waitDelivery":120,"json":true,)"
                       R"("quiet":true,"history":"/home/u/.local/share/vorsend/history.sqlite"})")
        << full;
    QTest::newRow("send, defaults") << std::string(R"({"request":"send","to":["333"],"text":"Hi"})")
                                    << send({"333"}, "Hi");
    // "gsm" reads as Gsm7. maxParts 1 and wait 1 are the lowest values accepted. waitDelivery 0
    // and a null history read the same as leaving them out. Spaces around the object and around
    // its tokens are ignored.
    TWatcherRequest gsm = send({"333"}, "");
    gsm.message.encoding = TSmsEncoding::Gsm7;
    gsm.message.maxParts = 1;
    gsm.waitSeconds = 1;
    QTest::newRow("send, empty text, lowest bounds, whitespace around")
        << std::string(R"(  { "request" : "send", "to" : ["333"], "text" : "", "encoding" : "gsm", )"
                       R"("maxParts" : 1, "wait" : 1, "waitDelivery" : 0, "history" : null }  )")
        << gsm;
    // 3.0 is accepted as the whole number 3, while 1.5 is refused in the refusal rows.
    TWatcherRequest integral = send({"333"}, "Hi");
    integral.message.maxParts = 3;
    QTest::newRow("a whole number written with a fraction")
        << std::string(R"({"request":"send","to":["333"],"text":"Hi","maxParts":3.0})") << integral;
    // Recipients are taken as given: spaces and '+' are not checked at this stage.
    QTest::newRow("digits not checked here")
        << std::string(R"({"request":"send","to":["+49 151"],"text":"Hi"})") << send({"+49 151"}, "Hi");
    // The two escapes together form one character of four UTF-8 bytes, not two separate halves. A
    // lone half is refused below.
    QTest::newRow("surrogate pair escape is one emoji")
        << std::string(R"({"request":"send","to":["333"],"text":"\ud83d\udc4b"})")
        << send({"333"}, QString::fromUtf8("\xF0\x9F\x91\x8B"));
    // A line of exactly MaxRequestLine bytes is still accepted. One byte more is refused at the
    // end of the refusal rows.
    QTest::newRow("line of the longest length")
        << lineOfSize(MaxRequestLine) << send({"333"}, QString(qsizetype(paddingFor(MaxRequestLine)), 'a'));
    QTest::newRow("query") << std::string(R"({"request":"query","item":"operator","wait":10})")
                           << query("operator", 10);
    // The item name is not checked against known items here; that is left to the query.
    QTest::newRow("query, unknown item left to the query")
        << std::string(R"({"request":"query","item":"colour"})") << query("colour");
    TWatcherRequest stored = recording(list());
    stored.unreadOnly = true;
    stored.memory = "SR";
    stored.json = true;
    stored.quiet = true;
    stored.waitSeconds = 10;
    QTest::newRow("list, every field")
        << std::string(R"({"request":"list","unread":true,"memory":"SR","json":true,"quiet":true,"wait":10,)"
                       R"("history":"/home/u/.local/share/vorsend/history.sqlite"})")
        << stored;
    QTest::newRow("list, defaults") << std::string(R"({"request":"list"})") << list();
    QTest::newRow("list, history null") << std::string(R"({"request":"list","history":null})") << list();
    // Indexes keep the order in which they were written, duplicates included. 0 and 999 are the
    // bounds accepted.
    QTest::newRow("delete, in the order given")
        << std::string(R"({"request":"delete","indexes":[4,0,999,4],"wait":3})") << removal({4, 0, 999, 4}, 3);
}

void TestWatchRequest::readsRequests()
{
    QFETCH(std::string, line);
    QFETCH(TWatcherRequest, want);
    compareRequests(ParseWatcherRequest(line), want);
}

// Each request is written with WatcherRequestLine and then parsed again. The text with quotes, a
// newline, a backslash and non-ASCII characters must survive the escaping.
void TestWatchRequest::roundTrips_data()
{
    QTest::addColumn<TWatcherRequest>("request");

    TWatcherRequest full = recording(send({"333", "444", "555"}, QString::fromUtf8("Grüße \"quoted\"\n\\ €")));
    full.message.centre = "4915";
    full.message.signature = false;
    full.message.encoding = TSmsEncoding::Gsm7;
    full.message.maxParts = 7;
    full.waitSeconds = 60;
    full.waitDelivery = 300;
    full.json = true;
    full.quiet = true;
    QTest::newRow("send, every field set") << full;
    QTest::newRow("send, defaults") << send({"333"}, "");
    QTest::newRow("query, default wait") << query("model");
    QTest::newRow("query, a wait") << query("signal", 5);
    TWatcherRequest stored = recording(list());
    stored.unreadOnly = true;
    stored.memory = "ME";
    stored.waitSeconds = 99999;
    QTest::newRow("list, every field set") << stored;
    QTest::newRow("list, defaults") << list();
    QTest::newRow("delete") << removal({1, 2, 3});
}

void TestWatchRequest::roundTrips()
{
    QFETCH(TWatcherRequest, request);
    const std::string line = WatcherRequestLine(request);
    // The protocol is one request per line, so a newline in the text must be escaped and never
    // written raw.
    QVERIFY2(line.find('\n') == std::string::npos, line.c_str());
    compareRequests(ParseWatcherRequest(line), request);
}

// 'why' is a fragment of the message. The test only checks that the error text contains it, so
// each row pins down just the part it cares about.
void TestWatchRequest::refusesRequests_data()
{
    QTest::addColumn<std::string>("line");
    QTest::addColumn<QString>("why");  // a fragment of the message

    auto row = [](const char *name, const std::string &line, const char *why) {
        QTest::newRow(name) << line << QString::fromUtf8(why);
    };
    // s ends with a comma, so each row appends exactly one field and the closing brace.
    const std::string s = R"({"request":"send","to":["333"],"text":"Hi",)";  // a send, one field to add
    const std::string l = R"({"request":"list",)";

    row("not JSON", "hello", "not a JSON object: illegal value at offset");
    // An empty line fails at offset 0 with the same "illegal value" message as other text that is
    // not JSON.
    row("empty line", "", "not a JSON object: illegal value at offset 0");
    row("an array", R"([{"request":"list"}])", "not a JSON object: an array");
    row("a number", "5", "not a JSON object");
    row("a string", R"("list")", "not a JSON object");
    row("trailing garbage", R"({"request":"list"} x)", "garbage at the end");
    row("two objects", R"({"request":"list"}{"request":"list"})", "garbage at the end");
    row("unclosed object", R"({"request":"list")", "not a JSON object");
    // The text holds bytes that are not valid UTF-8. The line is refused as a whole instead of
    // being passed on.
    row("invalid UTF-8", "{\"request\":\"send\",\"to\":[\"333\"],\"text\":\"\xC3\x28\"}", "invalid UTF8 string");
    row("request missing", R"({"to":["333"],"text":"Hi"})", "field 'request' is missing");
    row("request not a string", R"({"request":1})", "field 'request' must be a string");
    row("request null", R"({"request":null})", "field 'request' must be a string");
    row("unknown request", R"({"request":"dial"})", "unknown request 'dial': give send, query, list, delete, status or ussd");
    // The carriage return appears in the message as \x0d. The name is cut off after 37 of its 60
    // 'x's and ends with an ellipsis, so a hostile name stays short and printable.
    row("unknown request quoted short and readable", R"({"request":"AT\r)" + std::string(60, 'x') + R"("})",
        ("unknown request 'AT\\x0d" + std::string(37, 'x') + "\u2026'").c_str());
    row("delete without indexes", R"({"request":"delete"})", "field 'indexes' is required in a delete request");
    // An index list must hold 1 to 1000 entries, and each entry must be a whole number from 0 to
    // 999.
    row("delete, indexes empty", R"({"request":"delete","indexes":[]})", "field 'indexes' must be an array of 1 to 1000");
    row("delete, index 1000", R"({"request":"delete","indexes":[1000]})", "whole numbers from 0 to 999");
    row("delete, index negative", R"({"request":"delete","indexes":[-1]})", "whole numbers from 0 to 999");
    row("delete, index a string", R"({"request":"delete","indexes":["3"]})", "whole numbers from 0 to 999");
    row("delete, index a fraction", R"({"request":"delete","indexes":[2.5]})", "whole numbers from 0 to 999");
    // Each kind of request has its own set of fields. A field that belongs to another kind is
    // reported as unknown for this kind.
    row("delete, a list's field", R"({"request":"delete","indexes":[1],"memory":"SM"})",
        "unknown field 'memory' in a delete request");
    row("request in capitals", R"({"request":"SEND"})", "unknown request 'SEND'");
    row("unknown field", s + R"("colour":"red"})", "unknown field 'colour' in a send request");
    row("another kind's field", R"({"request":"query","item":"model","json":true})",
        "unknown field 'json' in a query request");
    row("send's field in a list", l + R"("text":"Hi"})", "unknown field 'text' in a list request");
    row("send without to", R"({"request":"send","text":"Hi"})", "field 'to' is required in a send request");
    row("send without text", R"({"request":"send","to":["333"]})", "field 'text' is required in a send request");
    row("query without item", R"({"request":"query","wait":10})", "field 'item' is required in a query request");
    row("to a string", R"({"request":"send","to":"333","text":"Hi"})", "field 'to' must be an array of strings");
    row("to with a number", R"({"request":"send","to":["333",444],"text":"Hi"})",
        "field 'to' must be an array of strings");
    // 'to' must hold 1 to 100 recipients. The next row builds 101: one "1" followed by a hundred
    // more.
    row("to empty", R"({"request":"send","to":[],"text":"Hi"})", "field 'to' must hold 1 to 100 numbers");
    std::string many = R"({"request":"send","text":"Hi","to":["1")";
    for (int i = 0; i < 100; ++i)
        many += R"(,"1")";
    row("to with 101 numbers", many + "]}", "field 'to' must hold 1 to 100 numbers");
    // Each recipient may be at most 64 bytes, so 65 is refused.
    row("to with a 65-byte number", R"({"request":"send","text":"Hi","to":[")" + std::string(65, '1') + R"("]})",
        "field 'to' must hold numbers of at most 64 bytes");
    row("text a number", R"({"request":"send","to":["333"],"text":5})", "field 'text' must be a string");
    row("text null", R"({"request":"send","to":["333"],"text":null})", "field 'text' must be a string");
    // A high surrogate with no low one after it cannot become Unicode text.
    row("text with a lone surrogate", R"({"request":"send","to":["333"],"text":"\ud83d"})",
        "field 'text' must be Unicode text");
    row("centre a number", s + R"("centre":4915})", "field 'centre' must be a string");
    row("centre of 65 bytes", s + R"("centre":")" + std::string(65, '1') + R"("})",
        "field 'centre' must be at most 64 bytes");
    row("signature a string", s + R"("signature":"true"})", "field 'signature' must be true or false");
    // Only JSON true or false count as booleans. 1, 0, "true" and null are all refused.
    row("signature 1 for true", s + R"("signature":1})", "field 'signature' must be true or false");
    row("json null", s + R"("json":null})", "field 'json' must be true or false");
    row("quiet 0 for false", l + R"("quiet":0})", "field 'quiet' must be true or false");
    row("unread a string", l + R"("unread":"yes"})", "field 'unread' must be true or false");
    row("encoding unknown", s + R"("encoding":"latin1"})", "field 'encoding' must be gsm, ucs2 or auto");
    row("encoding in capitals", s + R"("encoding":"GSM"})", "field 'encoding' must be gsm, ucs2 or auto");
    row("encoding a number", s + R"("encoding":7})", "field 'encoding' must be gsm, ucs2 or auto");
    row("maxParts a fraction", s + R"("maxParts":1.5})", "field 'maxParts' must be a whole number from 1 to 255");
    row("maxParts 0", s + R"("maxParts":0})", "field 'maxParts' must be a whole number from 1 to 255");
    row("maxParts 256", s + R"("maxParts":256})", "field 'maxParts' must be a whole number from 1 to 255");
    row("maxParts a string", s + R"("maxParts":"10"})", "field 'maxParts' must be a whole number");
    // 1e30 is far outside the range of an int, yet it gets the same range message as 0 or 256.
    row("maxParts huge", s + R"("maxParts":1e30})", "field 'maxParts' must be a whole number from 1 to 255");
    row("wait negative", s + R"("wait":-1})", "field 'wait' must be a whole number from 1 to 99999");
    // wait starts at 1, so 0 is refused, while waitDelivery accepts 0 as its lower bound.
    row("wait 0", R"({"request":"query","item":"model","wait":0})", "field 'wait' must be a whole number from 1");
    row("wait 100000", l + R"("wait":100000})", "field 'wait' must be a whole number from 1 to 99999");
    row("wait null", l + R"("wait":null})", "field 'wait' must be a whole number");
    row("waitDelivery negative", s + R"("waitDelivery":-5})",
        "field 'waitDelivery' must be a whole number from 0 to 99999");
    row("waitDelivery true", s + R"("waitDelivery":true})", "field 'waitDelivery' must be a whole number");
    row("item a number", R"({"request":"query","item":3})", "field 'item' must be a string");
    row("item of 33 bytes", R"({"request":"query","item":")" + std::string(33, 'm') + R"("})",
        "field 'item' must be at most 32 bytes");
    row("memory unknown", l + R"("memory":"XX"})", "field 'memory' must be SM, ME, MT or SR");
    row("memory in lower case", l + R"("memory":"sm"})", "field 'memory' must be SM, ME, MT or SR");
    row("memory null", l + R"("memory":null})", "field 'memory' must be SM, ME, MT or SR");
    row("memory empty", l + R"("memory":""})", "field 'memory' must be SM, ME, MT or SR");
    row("history relative", l + R"("history":"history.sqlite"})", "field 'history' must be an absolute path");
    row("history empty", l + R"("history":""})", "field 'history' must be an absolute path");
    row("history false", s + R"("history":false})", "field 'history' must be an absolute path");
    // The escaped NUL would cut the path short when it is passed on, so it is refused like a
    // relative path.
    row("history with a NUL", l + R"("history":"/tmp/a\u0000b"})", "field 'history' must be an absolute path");
    // "/" followed by 4096 'h's makes 4097 bytes, one over the limit.
    row("history of 4097 bytes", l + R"("history":"/)" + std::string(4096, 'h') + R"("})",
        "field 'history' must be at most 4096 bytes");
    row("line one byte too long", lineOfSize(MaxRequestLine + 1), "request line longer than 65536 bytes");
}

// An ERequest must be thrown. QFAIL catches a line that is accepted, and any other exception
// escapes and fails the test.
void TestWatchRequest::refusesRequests()
{
    QFETCH(std::string, line);
    QFETCH(QString, why);
    try {
        ParseWatcherRequest(line);
        QFAIL("accepted");
    } catch (const ERequest &e) {
        const QString said = QString::fromStdString(e.what());
        QVERIFY2(said.contains(why), qPrintable(said));
    }
}

// Each line is built by one of the answer writers. Parsing it must give back the kind, the text
// and the status. Kinds without text or status read back as an empty string and 0.
void TestWatchRequest::answersRoundTrip_data()
{
    QTest::addColumn<std::string>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<std::string>("text");
    QTest::addColumn<int>("status");

    QTest::newRow("out") << OutAnswer("333 sent ref=17") << int(A::Out) << std::string("333 sent ref=17") << 0;
    QTest::newRow("out, empty") << OutAnswer("") << int(A::Out) << std::string() << 0;
    // Non-ASCII bytes, quotes and a backslash must pass through the answer's escaping unchanged.
    const std::string waiting = "333: waiting for the network\xE2\x80\xA6 \"quoted\" \\";
    QTest::newRow("err, non-ASCII and quotes") << ErrAnswer(waiting) << int(A::Err) << waiting << 0;
    QTest::newRow("status 0") << StatusAnswer(0) << int(A::Status) << std::string() << 0;
    QTest::newRow("status 255") << StatusAnswer(255) << int(A::Status) << std::string() << 255;
    QTest::newRow("error") << ErrorAnswer("field 'to' must be an array of strings", 2) << int(A::Error)
                           << std::string("field 'to' must be an array of strings") << 2;
}

void TestWatchRequest::answersRoundTrip()
{
    QFETCH(std::string, line);
    QFETCH(int, kind);
    QFETCH(std::string, text);
    QFETCH(int, status);
    QVERIFY2(line.find('\n') == std::string::npos, line.c_str());
    const TWatcherAnswer a = ParseWatcherAnswer(line);
    QCOMPARE(int(a.kind), kind);
    QCOMPARE(a.text, text);
    QCOMPARE(a.status, status);
}

// An answer has exactly one key out, err or status, or else error together with status. Any other
// combination is refused, including an extra field next to out.
void TestWatchRequest::refusesAnswers_data()
{
    QTest::addColumn<std::string>("line");
    QTest::addColumn<QString>("why");

    auto row = [](const char *name, const std::string &line, const char *why) {
        QTest::newRow(name) << line << QString::fromUtf8(why);
    };
    row("not JSON", "sent", "not a JSON object");
    row("an array", R"(["out"])", "not a JSON object");
    row("empty object", "{}", "give out, err, status, or error with status");
    row("unknown key", R"({"warn":"x"})", "give out, err, status");
    row("out with an extra field", R"({"out":"x","status":0})", "give out, err, status");
    row("error without status", R"({"error":"x"})", "give out, err, status");
    row("out a number", R"({"out":5})", "field 'out' must be a string");
    row("err null", R"({"err":null})", "field 'err' must be a string");
    // The status must be a JSON integer from 0 to 255. Strings, fractions, negatives, 256 and
    // booleans are all refused.
    row("status a string", R"({"status":"0"})", "field 'status' must be a whole number from 0 to 255");
    row("status a fraction", R"({"status":0.5})", "field 'status' must be a whole number");
    row("status negative", R"({"status":-1})", "field 'status' must be a whole number");
    row("status 256", R"({"status":256})", "field 'status' must be a whole number");
    row("error status a bool", R"({"error":"x","status":true})", "field 'status' must be a whole number");
    row("error text a number", R"({"error":1,"status":2})", "field 'error' must be a string");
}

void TestWatchRequest::refusesAnswers()
{
    QFETCH(std::string, line);
    QFETCH(QString, why);
    try {
        ParseWatcherAnswer(line);
        QFAIL("accepted");
    } catch (const ERequest &e) {
        const QString said = QString::fromStdString(e.what());
        QVERIFY2(said.contains(why), qPrintable(said));
    }
}

// ParseInterruptLine returns 0 for a line that is not an interrupt line at all, such as a request,
// non-JSON text or an array. It throws only for an object that uses "interrupt" wrongly.
void TestWatchRequest::interruptLines_data()
{
    QTest::addColumn<std::string>("line");
    QTest::addColumn<int>("signal");  // 0: no interrupt line; -1: refused
    QTest::addColumn<QString>("why");

    QTest::newRow("SIGINT as written") << InterruptLine(SIGINT) << int(SIGINT) << QString();
    QTest::newRow("SIGTERM as written") << InterruptLine(SIGTERM) << int(SIGTERM) << QString();
    QTest::newRow("with blanks") << std::string(R"( { "interrupt" : 2 } )") << 2 << QString();
    QTest::newRow("a request") << std::string(R"({"request":"query","item":"imei"})") << 0 << QString();
    QTest::newRow("not JSON") << std::string("interrupt") << 0 << QString();
    QTest::newRow("an array") << std::string(R"([{"interrupt":2}])") << 0 << QString();
    // Only 2 and 15 are accepted. 9 is refused even though it is a signal number.
    QTest::newRow("SIGKILL") << std::string(R"({"interrupt":9})") << -1
                             << QString("field 'interrupt' must be 2 (SIGINT) or 15 (SIGTERM)");
    QTest::newRow("a string") << std::string(R"({"interrupt":"2"})") << -1
                              << QString("field 'interrupt' must be 2 (SIGINT) or 15 (SIGTERM)");
    QTest::newRow("a fraction") << std::string(R"({"interrupt":2.5})") << -1
                                << QString("field 'interrupt' must be 2 (SIGINT)");
    // An interrupt line may hold nothing but "interrupt", so an added request field is refused.
    QTest::newRow("with a request") << std::string(R"({"interrupt":2,"request":"query"})") << -1
                                    << QString("unknown field 'request' in an interrupt line");
}

// The watch reads an interrupt line before it reads a request, so nothing
// that is a request is taken for one, and a request never has the field.
void TestWatchRequest::interruptLines()
{
    QFETCH(std::string, line);
    QFETCH(int, signal);
    QFETCH(QString, why);
    QVERIFY(line.find('\n') == std::string::npos);
    if (signal < 0) {
        try {
            ParseInterruptLine(line);
            QFAIL("accepted");
        } catch (const ERequest &e) {
            const QString said = QString::fromStdString(e.what());
            QVERIFY2(said.contains(why), qPrintable(said));
        }
    } else {
        QCOMPARE(ParseInterruptLine(line), signal);
    }
    // Lines that are interrupt lines, or malformed ones, must also be refused as requests. Rows
    // with 0 are skipped here because some of them are valid requests.
    if (signal != 0)
        QVERIFY_THROWS_EXCEPTION(ERequest, ParseWatcherRequest(line));
}

// Only parsing is tested, so no application object is created.
QTEST_APPLESS_MAIN(TestWatchRequest)
#include "tst_watchrequest.moc"
