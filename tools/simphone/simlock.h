// The SIM's PIN lock (TS 27.007 8.3 AT+CPIN, 8.65 AT+CPINR) and the vendor
// commands that tell the tries left: a PIN wanted until it is entered, each
// wrong one a try less, the PUK and a new PIN once none is left, a dead SIM
// after the last wrong PUK. Plain state; the engine asks it first for these
// commands and for whether the SIM may be used.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace simphone {

// Which command tells the tries left, and how (only that one answers).
enum class TPinTriesForm {
    Cpinr,    // AT+CPINR    +CPINR: SIM PIN,3,3 (27.007 8.65)
    Qpinc,    // AT+QPINC?   +QPINC: "SC",3,10 (Quectel)
    Huawei,   // AT^CPIN?    ^CPIN: SIM PIN,3,10,3,10,3
    Cpinc,    // AT+CPINC?   +CPINC: 3,3,10,10 (Sierra and others)
    Xpincnt,  // AT+XPINCNT  +XPINCNT: 3,3,10,10 (Intel)
};

struct TSimLockSettings {
    QByteArray pin;  // empty: the SIM asks for none
    QByteArray puk = "12345678";
    int pinTries = 3;
    int pukTries = 10;
    TPinTriesForm triesForm = TPinTriesForm::Cpinr;

    static QStringList FormNames();  // cpinr, qpinc, huawei, cpinc, xpincnt
    bool SetForm(const QString &name);
};

class TSimLock {
public:
    enum class State { Ready, Pin, Puk, Dead };

    explicit TSimLock(TSimLockSettings settings = {});

    State state() const { return state_; }
    // A restart asks for the PIN again; the tries left are the SIM's and stay.
    void Restart();

    // The answer to AT+CPIN and the tries-left command of the form; nothing
    // for any other command. `detail` never holds a PIN or PUK.
    std::optional<QByteArray> Execute(const QByteArray &body, QList<QByteArray> &info, QString &detail);

    // "READY", "SIM PIN" or "SIM PUK"; empty for a dead SIM.
    QByteArray Code() const;
    // What a command that needs the SIM gets while it is locked: the
    // TS 27.007 9.2 code (11 PIN, 12 PUK, 13 failure) or TS 27.005 3.2.5 one
    // (311, 316, 313).
    int CmeCode() const;
    int CmsCode() const;

private:
    QByteArray Enter(const QList<QByteArray> &args, QString &detail);
    void TriesLines(QList<QByteArray> &info, const QByteArray &select) const;

    TSimLockSettings settings_;
    State state_ = State::Ready;
    QByteArray pin_;
    int pinLeft_ = 3;
    int pukLeft_ = 10;
};

}  // namespace simphone
