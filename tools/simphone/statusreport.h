// The status reports the simulated phone hands on from the network: what
// becomes of each accepted submission (a --report option per submission, in
// order), and the SMS-STATUS-REPORT PDU (TS 23.040 9.2.2.3) that says so.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// delivered | failed=0xNN | late=MS | none
struct ReportPlan {
    enum class Kind { None, Delivered, Failed, Late };
    Kind kind = Kind::None;
    int status = 0;   // TP-ST; 0x00 received by the recipient
    int delayMs = 0;  // from the submission's result to the report
    bool set(const QString &text);
};

struct StatusReportFields {
    QByteArray centre;     // "+4477..." or empty: no centre part (length 0)
    int reference = 0;     // TP-MR the +CMGS gave
    QString recipient;     // TP-RA, "+" first when international
    QDateTime centreTime;  // TP-SCTS: when the centre took the message
    QDateTime discharge;   // TP-DT: when it was delivered or given up
    int status = 0;        // TP-ST
};

// Upper-case hex, centre part first; empty when an address cannot be written.
QByteArray statusReportPduHex(const StatusReportFields &fields);
