// Builds SMS-DELIVER PDUs (TS 23.040 9.2.2.1), with the centre part in front
// as a phone lists a received message: for the messages the phone sends to
// itself, and for tests.
#pragma once

#include "pdudecoder.h"

#include <QByteArray>
#include <QDateTime>

struct DeliverFields {
    QByteArray centre;  // "+4477..." or national digits; empty: no centre part
    // "+..." or digits; anything else is an alphanumeric sender (9.1.2.5)
    // of at most 11 characters of the GSM alphabet.
    QByteArray sender;
    quint8 protocolId = 0;
    quint8 codingScheme = 0;
    bool userDataHeader = false;
    bool replyPath = false;
    QDateTime timestamp;      // TP-SCTS with its offset from UTC
    int userDataLength = 0;   // TP-UDL as the coding scheme counts it
    QByteArray userData;      // the octets as they go, header included
};

// Upper-case hex; empty when the centre or the sender cannot be written.
QByteArray deliverPduHex(const DeliverFields &fields);

// TP-SCTS: seven swapped semi-octet pairs, the zone in quarters of an hour
// with bit 3 as its sign (9.2.3.11).
QByteArray timestampOctets(const QDateTime &time);

// The SMS-DELIVER an accepted SMS-SUBMIT arrives as: same PID, DCS, header
// flag and user data, from `sender`, through `centre`, stamped `now`.
// Empty if `submitHex` is not the PDU `submit` was read from.
QByteArray deliverFromSubmit(const QByteArray &submitHex, const SubmitPdu &submit, const QByteArray &sender,
                             const QByteArray &centre, const QDateTime &now);
