// The codec's octets as the simulated phone's Qt byte arrays.
#pragma once

#include <QByteArray>

#include <vector>

inline QByteArray OctetBytes(const std::vector<unsigned char> &octets)
{
    return QByteArray(reinterpret_cast<const char *>(octets.data()), qsizetype(octets.size()));
}
