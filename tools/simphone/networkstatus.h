// What the simulated phone tells of its network (TS 27.007): the signal
// (AT+CSQ 8.5, AT+CESQ 8.69), the registration (AT+CREG 7.2, AT+CGREG
// 10.1.20, AT+CEREG 10.1.22) and the operator (AT+COPS 7.3). Plain state;
// while the SIM is busy the phone is still searching, and with the SIM
// locked it is registered nowhere.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace simphone {

struct TNetworkSettings {
    enum class Technology { Unset, Gsm, Umts, Lte };  // AcT 0, 2, 7
    int signal = 17;  // AT+CSQ <rssi>: 0 is -113 dBm, 31 -51 or more, 99 unknown
    // Unset: an older phone, AT+COPS? without <AcT>, no AT+CEREG nor AT+CESQ.
    Technology technology = Technology::Unset;
    int registration = 1;  // <stat>: 0 none, 1 home, 2 searching, 3 denied, 4 unknown, 5 roaming
    QByteArray operatorCode = "00101";  // MCC and MNC (a test network)

    static QStringList TechnologyNames();    // gsm, umts, lte
    static QStringList RegistrationNames();  // home, roaming, searching, denied, none, unknown
    bool SetTechnology(const QString &name);
    bool SetRegistration(const QString &name);
};

class TNetworkStatus {
public:
    TNetworkStatus(TNetworkSettings settings, QByteArray operatorName)
        : settings_(std::move(settings)), operatorName_(std::move(operatorName))
    {
    }

    // The answer to a network command (`upper`: the command without "AT",
    // upper case); nothing for any other. `sim`: whether the SIM is ready
    // (Ready), still being read (Busy), or locked or failed (Locked).
    enum class Sim { Ready, Busy, Locked };
    std::optional<QByteArray> Execute(const QByteArray &upper, Sim sim, QList<QByteArray> &info);
    // A restart forgets AT+CREG=<n> and the AT+COPS format.
    void Restart();

private:
    int Stat(Sim sim) const;
    QByteArray Registration(const QByteArray &name, int n, int stat) const;
    QByteArray Cesq() const;
    int AcT() const;

    TNetworkSettings settings_;
    QByteArray operatorName_;
    int creg_ = 0, cgreg_ = 0, cereg_ = 0;  // <n> of each
    int copsFormat_ = 0;                     // 0 long, 1 short, 2 numeric
};

}  // namespace simphone
