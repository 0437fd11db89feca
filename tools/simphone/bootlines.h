// The lines modules of each family send when they have started (after
// power-on or a reset), before they take commands; from peers' logs.
#pragma once

#include <QByteArrayList>
#include <QStringList>

#include <optional>

namespace simphone {

QStringList BootFamilies();
std::optional<QByteArrayList> BootLinesOf(const QString &family);

}  // namespace simphone
