// The work a watch takes from other vorsms commands: for each kind of
// request its name on the socket and the fields it carries, the required
// ones first. The command table names a command's form; the line protocol
// (watchrequest.h) reads and writes requests by it.
#pragma once

#include "requestfields.h"

#include <string>
#include <vector>

struct TRequestForm {
    TWorkRequest::TKind kind;
    const char *name;             // "send"
    std::vector<TField> fields;   // in the order they are read
    std::vector<TField> required;
};

// send, query, list, delete, status, ussd.
const std::vector<TRequestForm> &RequestForms();
// The form of that kind or name, or nullptr: not work a watch takes.
const TRequestForm *FormOf(TWorkRequest::TKind kind);
const TRequestForm *FormNamed(const std::string &name);
// "send, query, list, delete, status or ussd"
std::string FormNames();
