// The fields of a decoded PDU in words, one "name: value" line each, for the
// inspector: SMS-SUBMIT, SMS-DELIVER and SMS-STATUS-REPORT, then the reader's
// notes. Reads only what the PDU reader found.
#pragma once

#include "pdureader.h"

#include <QList>
#include <QString>

struct TPduField {
    QString name;   // "message reference"; empty for the summary line ("SMS-SUBMIT, 23 octets of TPDU")
    QString value;  // "11 (17)"
    // "name: value", as the inspector prints it.
    QString Line() const { return name.isEmpty() ? value : name + QStringLiteral(": ") + value; }
};
using TPduFields = QList<TPduField>;

TPduFields DescribePdu(const TPdu &pdu, bool withCentre);
