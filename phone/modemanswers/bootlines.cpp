/*
 * Asks the dialect's three tests of one line; a restart or ready line also counts as start-up.
 */
#include "bootlines.h"

TBootLine ReadBootLine(const TDialect &dialect, const std::string &line)
{
    TBootLine b;
    b.restart = dialect.IsBootLine(line);
    b.ready = dialect.IsReadyLine(line);
    b.startup = b.restart || b.ready || dialect.IsStatusLine(line);
    return b;
}
