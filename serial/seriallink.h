// A thin serial-port layer over Qt SerialPort with the operations the program
// uses: list ports, name, open, close, connected, write text, read text and a
// receive notification delivered on the GUI thread. Knows nothing of SMS.
#pragma once

#include <QObject>
#include <QTimer>

#include <cerrno>
#include <deque>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class QSerialPort;
class QSocketNotifier;

// Every failure of the layer. Origin says whether the caller misused the port
// (writing while it is closed) or the system refused (open, write, listing).
class EComPort : public std::runtime_error {
public:
    enum class TOrigin { Caller, System };
    EComPort(TOrigin origin, const std::string &text, int systemCode = 0)
        : std::runtime_error(text), origin_(origin), systemCode_(systemCode) {}
    TOrigin Origin() const { return origin_; }
    int SystemCode() const { return systemCode_; }  // errno, 0 when none
private:
    TOrigin origin_;
    int systemCode_;
};

// An open refused before the device was touched because another process
// holds the port where the system would have let this one in (root past an
// exclusive open, a lock file under another name of the device): the text
// names the holders as for a busy device (EBUSY). SetOpenHeld opens it.
class EPortHeld : public EComPort {
public:
    explicit EPortHeld(const std::string &text) : EComPort(TOrigin::System, text, EBUSY) {}
};

enum TBaudRate { br1200, br2400, br4800, br9600, br19200, br38400, br57600, br115200 };

class TComPort : public QObject {
    Q_OBJECT
public:
    explicit TComPort(QObject *parent = nullptr);
    ~TComPort() override;  // closes the link

    void SetBaudRate(TBaudRate rate);  // takes effect at the next open; 115200 until set

    std::string Port() const { return port_; }  // empty until set: Open refuses
    // Where the device of a port name is: a bare name is one in /dev.
    static std::string DeviceOf(const std::string &port);
    // Same name: nothing. Otherwise stores it; an open link is closed and
    // opened again under the new name (an open failure throws, link closed).
    void SetPort(const std::string &name);

    // 8N1, DTR raised, RTS low, no flow control, NULs dropped. No effect when
    // already open. Throws EComPort "Unable to open com port ..." on failure;
    // when another process holds the device the text names it where the
    // system shows it, with advice when that is ModemManager. A port held
    // where the system would let this process in is refused as well
    // (EPortHeld), unless SetOpenHeld(true).
    void Open();
    // Open a port another process holds where the system lets this one in
    // (what the system or Qt refuses stays refused). False until set.
    void SetOpenHeld(bool openHeld) { openHeld_ = openHeld; }
    void Close();  // no effect when closed
    bool Connected() const;
    // How many times the link was opened: tells one link from the next, as a
    // device's own state (its modes, a half-received line) ends with its link.
    int OpenCount() const { return openCount_; }

    // Puts the bytes on the line's own buffer and returns at once: they go out
    // from the event loop, in order. Throws when closed and when the system
    // refuses at once. A write still not out after 1000 ms + 100 ms a byte is
    // given up: WriteFailed (System, ETIMEDOUT, the text says how many bytes
    // went out; the link stays open, the rest of that write is dropped).
    void WriteStr(const std::string &text);
    // Bytes written and not yet taken by the line.
    bool Writing() const { return !writes_.empty(); }
    // Up to count of the received bytes announced by the notification,
    // oldest first.
    std::string ReadStr(int count);

    // The system's serial ports, sorted case-insensitively, replacing list.
    void EnumComPorts(std::vector<std::string> &list) const;

    // Default lister: Qt's enumeration plus the paths in VORSEND_EXTRA_PORTS
    // (':'-separated), since pseudo-terminals are never enumerated.
    static std::vector<std::string> SystemPorts();
    using TPortLister = std::function<std::vector<std::string>()>;
    void SetPortLister(TPortLister lister) { lister_ = std::move(lister); }
    // Qt's names followed by the ':'-separated extra paths; empty names
    // dropped, each name once, first occurrence kept.
    static std::vector<std::string> MergePorts(std::vector<std::string> found,
                                               const std::string &extra);

    // Bytes are waiting; Count >= 1. Runs from the event loop, after the
    // listeners of BytesArrived have seen the same bytes. A handler that opens
    // a modal box runs a nested event loop: further notifications can come
    // inside it. Handlers catch their own errors: one that escapes is logged,
    // never passed into Qt's event dispatch.
    std::function<void(QObject *sender, int count)> OnRxChar;
    // The device went away (unplugged, far end closed). Reported once, here
    // first and then to the listeners of LinkFault; the link is already
    // closed when this runs.
    std::function<void(const EComPort &error)> OnLinkFault;

signals:
    // Every batch of received bytes, NULs removed, to any number of listeners.
    void BytesArrived(const std::string &chunk);
    // A write given up after WriteStr returned (see WriteStr).
    void WriteFailed(const EComPort &error);
    void LinkFault(const EComPort &error);

private:
    void readIncoming();
    void deliver();
    void onQtError(int error);
    void reportFault();
    void applyControlLines();
    void writeSome();
    void writeTimedOut();
    void startWriteClock();
    void reportWriteFailure(const EComPort &error);
    void stopWriting();

    // Faulted: the device went away and the close is queued.
    enum class TState { Closed, Open, Faulted };

    QSerialPort *serial_ = nullptr;
    TState state_ = TState::Closed;
    TBaudRate baudRate_ = br115200;
    std::string port_;
    std::string rx_;                 // received bytes not yet read, NULs removed
    std::size_t announced_ = 0;      // of them, the first ones the listeners have seen
    bool deliveryPending_ = false;
    bool faultPending_ = false;
    std::string faultText_;
    int faultCode_ = 0;
    int openCount_ = 0;
    bool openHeld_ = false;
    TPortLister lister_;

    // Writes not yet taken by the line, oldest first; the first one's
    // deadline runs on writeClock_.
    struct TPendingWrite {
        std::string bytes;
        std::size_t done = 0;
    };
    std::deque<TPendingWrite> writes_;
    int writeFd_ = -1;  // a duplicate of the device's, watched for room to write
    QSocketNotifier *writeReady_ = nullptr;
    QTimer writeClock_;
};
