// One JSON object as one line of vorsms's --json output.
#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include <string>
#include <vector>

std::string JsonLine(const QJsonObject &object);
QJsonArray JsonStrings(const std::vector<std::string> &texts);
