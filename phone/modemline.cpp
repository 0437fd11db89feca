/*
 * Adapts the serial port to the session's line: writes and link state go straight to the port, and
 * each of the port's three notifications is forwarded to the matching callback the session has
 * set, or dropped while that callback is empty.
 */
#include "modemline.h"

#include "seriallink.h"

namespace {

class TPortLine : public TModemLine {
public:
    explicit TPortLine(TComPort &port) : port_(port)
    {
        // guard_ ends the connections with the line.
        QObject::connect(&port_, &TComPort::BytesArrived, &guard_, [this](const std::string &chunk) {
            // Checked on every call because the session clears these callbacks in its destructor
            // while the line may live on.
            if (OnReceived)
                OnReceived(chunk);
        });
        QObject::connect(&port_, &TComPort::WriteFailed, &guard_, [this](const EComPort &error) {
            if (OnWriteFailed)
                OnWriteFailed(error);
        });
        QObject::connect(&port_, &TComPort::LinkFault, &guard_, [this](const EComPort &error) {
            if (OnLinkLost)
                OnLinkLost(error);
        });
    }

    void Write(const std::string &bytes) override { port_.WriteStr(bytes); }
    int LinkCount() const override { return port_.OpenCount(); }
    bool Connected() const override { return port_.Connected(); }

private:
    TComPort &port_;
    // Context object of all three connections, so they are cut when the line is destroyed and the
    // lambdas never reach a dead this.
    QObject guard_;
};

}  // namespace

std::unique_ptr<TModemLine> PortLine(TComPort &port)
{
    return std::make_unique<TPortLine>(port);
}
