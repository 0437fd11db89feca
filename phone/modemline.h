// The line under a modem session: where the session's bytes go and what it
// hears back. In both programs that is the serial port (PortLine); a test
// gives a line of its own that answers as a phone would.
#pragma once

#include <functional>
#include <memory>
#include <string>

class TComPort;
class EComPort;

class TModemLine {
public:
    virtual ~TModemLine() = default;

    // Puts the bytes on the line and returns at once; throws (EComPort from
    // the port) when the line cannot take them.
    virtual void Write(const std::string &bytes) = 0;
    // Tells one link from the next: changes each time the link is opened.
    virtual int LinkCount() const = 0;
    virtual bool Connected() const = 0;

    // Set by the session over the line; the line calls them as things
    // happen, never inside Write.
    std::function<void(const std::string &chunk)> OnReceived;
    // A write given up after Write returned.
    std::function<void(const EComPort &error)> OnWriteFailed;
    std::function<void(const EComPort &error)> OnLinkLost;
};

// The serial port as a session's line: its notifications passed on as they
// come. The port outlives the line.
std::unique_ptr<TModemLine> PortLine(TComPort &port);
