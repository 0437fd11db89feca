// The families of devices, one file each, as the registry (dialects.cpp)
// makes them once. A vendor's starts from the generic dialect and refines it.
#pragma once

#include "dialect.h"

TDialect MakeGenericDialect();
TDialect MakeHuaweiDialect(const TDialect &generic);
TDialect MakeWavecomDialect(const TDialect &generic);
TDialect MakeZteDialect(const TDialect &generic);
