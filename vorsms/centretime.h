// The service-centre time stamp of an SMS-DELIVER (TS 23.040 9.2.3.11) as
// ISO 8601 with its offset: "2024-03-05T14:07:09+02:00".
#pragma once

#include <QByteArray>
#include <QString>

// Empty when a digit is not decimal or a field out of range. The year has
// two digits on the air; they are read as 20yy.
QString CentreTimeIso(const QByteArray &sevenOctets);
