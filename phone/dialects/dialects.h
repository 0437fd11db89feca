// The dialects of the device families (one file each in this folder): by
// name, and as a phone's answers to AT+GMI and AT+GMM (TS 27.007 5.1, 5.2)
// choose one. Each lives as long as the program.
#pragma once

#include "dialect.h"

#include <string>
#include <vector>

// Any phone: today's lines of every maker, the standard finals and prompts.
const TDialect &GenericDialect();
// nullptr when no dialect has this name (names are lower case).
const TDialect *FindDialect(const std::string &name);
// Every dialect's name, generic first, the others in alphabetical order.
std::vector<std::string> DialectNames();
// The dialect of the family whose word the maker answer has (any case), else
// the model answer, else whose after-model maker word the maker answer has;
// the generic one when none has, or the answers are not what a phone says at
// all.
const TDialect &DialectFor(const std::string &makerAnswer, const std::string &modelAnswer);
