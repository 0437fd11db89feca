/*
 * Holds the SM, ME and SR inboxes and the current <mem1>, <mem2> and <mem3> selection, and answers
 * the three forms of AT+CPMS. Execute returns nothing for any other command, so the caller can
 * route it elsewhere. hasMe_ is fixed at construction and decides both whether ME may be chosen
 * and which lists AT+CPMS=? offers. Restart resets only the selection.
 */
#include "messagememories.h"

namespace simphone {

namespace {

const QByteArray Ok = "OK";

QByteArray Quoted(const QByteArray &name) { return "\"" + name + "\""; }

}  // namespace

bool TMemorySettings::IsMemoryName(const QByteArray &name)
{
    return name == "SM" || name == "ME" || name == "SR";
}

TMemories::TMemories(const TMemorySettings &settings)
    : settings_(settings),
      hasMe_(settings.receiveMemory == "ME" || settings.reportMemory == "ME" || settings.threeOnly),
      sm_(settings.size, settings.firstIndex), me_(settings.size, settings.firstIndex),
      sr_(settings.size, settings.firstIndex)
{
    Restart();
}

void TMemories::Restart()
{
    mem1_ = mem2_ = "SM";
    mem3_ = settings_.receiveMemory;
}

Inbox &TMemories::named(const QByteArray &name)
{
    // Any other name falls back to SM.
    return name == "ME" ? me_ : name == "SR" ? sr_ : sm_;
}

const Inbox &TMemories::Get(const QByteArray &name) const
{
    return name == "ME" ? me_ : name == "SR" ? sr_ : sm_;
}

QByteArray TMemories::Usage(const QByteArray &name) const
{
    const Inbox &box = Get(name);
    // Used and total slots, for example "2,30".
    return QByteArray::number(box.used()) + "," + QByteArray::number(box.capacity());
}

std::optional<QByteArray> TMemories::Execute(const QByteArray &u, QList<QByteArray> &info, QString &detail)
{
    if (u == "+CPMS?") {
        info << "+CPMS: " + Quoted(mem1_) + "," + Usage(mem1_) + "," + Quoted(mem2_) + "," + Usage(mem2_) + "," +
                    Quoted(mem3_) + "," + Usage(mem3_);
        return Ok;
    }
    if (u == "+CPMS=?") {
        if (settings_.threeOnly)
            info << "+CPMS: (\"SM\",\"ME\"),(\"SM\",\"ME\"),(\"SM\",\"ME\")";
        else if (hasMe_)
            info << "+CPMS: (\"SM\",\"ME\",\"SR\"),(\"SM\",\"ME\"),(\"SM\",\"ME\")";
        else
            info << "+CPMS: (\"SM\",\"SR\"),(\"SM\"),(\"SM\")";
        return Ok;
    }
    if (!u.startsWith("+CPMS="))
        return std::nullopt;
    // Each name must be a quoted pair of letters. "SM" passes, while SM or "SMS" gives ERROR, and
    // so does an empty list, whose single empty part has size 0.
    const QList<QByteArray> memories = u.mid(6).split(',');
    if (memories.size() > 3)
        return QByteArray("ERROR");
    QList<QByteArray> names;
    for (const QByteArray &m : memories) {
        if (m.size() != 4 || !m.startsWith('"') || !m.endsWith('"'))
            return QByteArray("ERROR");
        names += m.mid(1, 2);
    }
    if (settings_.threeOnly && names.size() != 3) {
        detail = QStringLiteral("only the three-memory form is taken");
        return QByteArray("+CMS ERROR: 302");
    }
    for (int i = 0; i < names.size(); ++i) {
        // Reports can only be read and deleted: "SR" as <mem1> alone.
        const bool kept = names[i] == "SM" || (names[i] == "ME" && hasMe_) || (i == 0 && names[i] == "SR");
        if (!kept) {
            detail = hasMe_ ? QStringLiteral("only \"SM\" and \"ME\" are kept, and \"SR\" for reading reports")
                            : QStringLiteral("only \"SM\" is kept, and \"SR\" for reading reports");
            return QByteArray("+CMS ERROR: 302");
        }
    }
    // Memories left out keep their selection, so AT+CPMS="ME" changes only <mem1>.
    mem1_ = names[0];
    if (names.size() > 1)
        mem2_ = names[1];
    if (names.size() > 2)
        mem3_ = names[2];
    // Unlike the query, the set answer gives the usage only, without the names.
    info << "+CPMS: " + Usage(mem1_) + "," + Usage(mem2_) + "," + Usage(mem3_);
    return Ok;
}

}  // namespace simphone
