// The fields of a decoded PDU in words, one "name: value" line each, for the
// inspector. Reads only what the PDU reader found; knows nothing of the
// encoder.
#pragma once

#include "pdudecoder.h"

#include <QStringList>

QStringList DescribeSubmit(const SubmitPdu &pdu, bool withCentre);
QStringList DescribeDeliver(const DeliverPdu &pdu, bool withCentre);
