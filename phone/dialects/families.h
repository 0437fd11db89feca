// The families of devices, one file each, as the registry (dialects.cpp)
// makes them once. A vendor's starts from the generic dialect and refines it.
#pragma once

#include "dialect.h"

TDialect MakeGenericDialect();
TDialect MakeCinterionDialect(const TDialect &generic);
TDialect MakeFibocomDialect(const TDialect &generic);
TDialect MakeHuaweiDialect(const TDialect &generic);
TDialect MakeQuectelDialect(const TDialect &generic);
TDialect MakeSierraDialect(const TDialect &generic);
TDialect MakeSimcomDialect(const TDialect &generic);
TDialect MakeTelitDialect(const TDialect &generic);
TDialect MakeUbloxDialect(const TDialect &generic);
TDialect MakeWavecomDialect(const TDialect &generic);
TDialect MakeZteDialect(const TDialect &generic);
