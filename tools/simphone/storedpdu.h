// Checks the frame of a PDU put into the phone's memory from outside (an
// inbox file, a delivery): that its fields are where TS 23.040 puts them and
// the user data is as long as its length says. The text is not read, so any
// alphabet and any user-data header is kept as it is.
#pragma once

#include "inbox.h"

#include <QByteArray>
#include <QString>

// Octets the user data of `udl` takes under data coding scheme `dcs`
// (TS 23.038 4): septets packed for the 7-bit alphabet, octets otherwise.
int userDataOctets(quint8 dcs, int udl);

// Empty when `hex` (centre part first) is an SMS-DELIVER for a REC status or
// an SMS-SUBMIT for a STO status, whole and nothing after; else what is wrong.
QString storedPduProblem(const QByteArray &hex, MessageStatus status);
