// One message memory of the phone ("SM", "ME" or "SR"): numbered slots from
// 1, as a SIM numbers them (or from 0, as some modules do), each holding a
// PDU with its centre part and its TS 27.005 3.1 <stat>.
// Plain state; the engine answers AT+CPMS/CMGL/CMGR/CMGD from it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>

enum class MessageStatus { RecUnread = 0, RecRead = 1, StoUnsent = 2, StoSent = 3 };

struct StoredMessage {
    int index = 0;
    MessageStatus status = MessageStatus::RecUnread;
    QByteArray pdu;  // hex, centre part first
};

class Inbox {
public:
    static constexpr int DefaultCapacity = 30;
    static constexpr int AllStatuses = 4;  // AT+CMGL=4

    explicit Inbox(int capacity = DefaultCapacity, int firstIndex = 1) : capacity_(capacity), first_(firstIndex) {}

    int capacity() const { return capacity_; }
    int firstIndex() const { return first_; }
    int used() const { return int(slots_.size()); }
    bool contains(int index) const { return slots_.contains(index); }
    QList<int> indexes() const { return slots_.keys(); }

    // Into the lowest free slot; its index, or -1 when the memory is full.
    int put(MessageStatus status, const QByteArray &pdu);
    // As put(), with 0 for a full memory, for memories numbered from 1.
    int store(MessageStatus status, const QByteArray &pdu) { return qMax(0, put(status, pdu)); }

    // Reading and listing turn REC UNREAD into REC READ, as phones do; the
    // entries come back with the status they had before.
    StoredMessage read(int index);  // an empty entry when the slot is (see contains())
    QList<StoredMessage> list(int stat);
    StoredMessage peek(int index) const;

    bool remove(int index);
    // TS 27.005 3.5.4 <delflag> 1..4: all read; read and sent; read, sent and
    // unsent; everything. The indexes removed.
    QList<int> removeAll(int delflag);

    // <length> of +CMGL/+CMGR in PDU mode: the octets after the centre part.
    static int tpduOctets(const QByteArray &pdu);

private:
    int capacity_;
    int first_;
    QMap<int, StoredMessage> slots_;
};
