// The phone's message memories and which of them AT+CPMS selects (TS 27.005
// 3.2.2): "SM" always; "SR", where status reports are kept, for reading and
// deleting only; "ME" when the phone stores something there (new messages,
// reports, or a phone that lists it). <mem1> is read and deleted from,
// <mem2> written to, <mem3> receives new messages. Plain state.
#pragma once

#include "inbox.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace simphone {

struct TMemorySettings {
    int size = Inbox::DefaultCapacity;  // the slots of each memory
    int firstIndex = 1;                 // 0 on modules that number from 0
    QByteArray receiveMemory = "SM";    // <mem3> at power-on: SM or ME
    QByteArray reportMemory = "SR";     // where reports routed with <ds> 2 go: SR, SM or ME
    bool threeOnly = false;  // AT+CPMS takes only the three-memory form (a Huawei E3372)
    bool emptyReadOk = false;  // AT+CMGR of an empty slot answers OK, not +CMS ERROR: 321
    bool reportFiller = false;  // stored reports are listed padded with FF to 176 octets

    static bool IsMemoryName(const QByteArray &name);  // SM, ME or SR
    // The most slots a memory may have (--memory-size), and so the highest
    // index AT+CMGR and AT+CMGD take.
    static constexpr int MaxSlots = 20000;
};

class TMemories {
public:
    explicit TMemories(const TMemorySettings &settings);

    const TMemorySettings &settings() const { return settings_; }
    bool hasMe() const { return hasMe_; }
    Inbox &sm() { return sm_; }
    const Inbox &sm() const { return sm_; }
    const Inbox &sr() const { return sr_; }
    Inbox &named(const QByteArray &name);  // SM, ME or SR

    QByteArray reading() const { return mem1_; }
    QByteArray writing() const { return mem2_; }
    QByteArray receiving() const { return mem3_; }
    QByteArray reports() const { return settings_.reportMemory; }

    // The selection of power-on; the messages stay.
    void Restart();

    // The answer to AT+CPMS? / =? / =<mem1>[,<mem2>[,<mem3>]] (`upper`:
    // without "AT", upper case); nothing for any other command.
    std::optional<QByteArray> Execute(const QByteArray &upper, QList<QByteArray> &info, QString &detail);

private:
    QByteArray Usage(const QByteArray &name) const;
    const Inbox &Get(const QByteArray &name) const;

    TMemorySettings settings_;
    bool hasMe_ = false;
    Inbox sm_, me_, sr_;
    QByteArray mem1_ = "SM", mem2_ = "SM", mem3_ = "SM";
};

}  // namespace simphone
