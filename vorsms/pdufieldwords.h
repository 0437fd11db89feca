// The fields of a decoded PDU in words, one "name: value" line each, for the
// inspector: SMS-SUBMIT, SMS-DELIVER and SMS-STATUS-REPORT, then the reader's
// notes. Reads only what the PDU reader found.
#pragma once

#include "pdureader.h"

#include <QStringList>

QStringList DescribePdu(const TPdu &pdu, bool withCentre);
