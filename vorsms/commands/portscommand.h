// vorsms ports: the serial ports the window's Search finds.
#pragma once

#include "command.h"

extern const TCommand PortsEntry;
