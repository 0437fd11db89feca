/*
 * Names each kind of work a watch takes, with the fields its request may carry and a second list
 * drawn from those (To and Text for send). Lookups by kind or by name search this list and return
 * nullptr when nothing matches.
 */
#include "requestforms.h"

using F = TField;
using K = TWorkRequest::TKind;

const std::vector<TRequestForm> &RequestForms()
{
    static const std::vector<TRequestForm> forms{
        {K::Send, "send",
         {F::To, F::Text, F::Centre, F::Signature, F::Encoding, F::MaxParts, F::Wait, F::WaitDelivery, F::Json,
          F::Quiet, F::History, F::AllowEmpty},
         {F::To, F::Text}},
        {K::Query, "query", {F::Item, F::Wait}, {F::Item}},
        {K::List, "list", {F::Unread, F::Memory, F::Json, F::Quiet, F::Wait, F::History}, {}},
        {K::Delete, "delete", {F::Indexes, F::Wait}, {F::Indexes}},
        {K::Status, "status", {F::Json, F::Wait}, {}},
        {K::Ussd, "ussd", {F::Code, F::Reply, F::Cancel, F::Json, F::Quiet, F::Wait}, {}},
    };
    return forms;
}

const TRequestForm *FormOf(K kind)
{
    for (const TRequestForm &f : RequestForms())
        if (f.kind == kind)
            return &f;
    return nullptr;
}

const TRequestForm *FormNamed(const std::string &name)
{
    for (const TRequestForm &f : RequestForms())
        if (name == f.name)
            return &f;
    return nullptr;
}

std::string FormNames()
{
    const std::vector<TRequestForm> &forms = RequestForms();
    std::string names;
    for (std::size_t i = 0; i < forms.size(); ++i)
        names += std::string(i == 0 ? "" : i + 1 == forms.size() ? " or " : ", ") + forms[i].name;
    return names;
}
