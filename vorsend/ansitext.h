// Windows-1252, the 8-bit character set of every text the program sends,
// and the Unicode text of the widgets: QString views of the codec's table.
#pragma once

#include <QString>

#include <string>

// Unicode -> Windows-1252. Characters the set lacks are not replaced: they
// are collected (once each, in order) into `unmappable`, and the result is
// then incomplete, so callers must refuse the text when it is not empty.
std::string ToAnsi(const QString &text, QString &unmappable);

// Windows-1252 -> Unicode; every byte has a character (the five unassigned
// ones map to the C1 control of the same value, as Windows does).
QString FromAnsi(const std::string &bytes);
