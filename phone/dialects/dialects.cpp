/*
 * Builds every dialect once and finds one by name, lists their names, or chooses one for a phone
 * from its AT+GMI and AT+GMM answers. Each vendor's dialect is made from the same generic one,
 * which stays first in the list. References and pointers handed out point into one static vector
 * that is never changed after it is built. DialectFor splits both answers into upper-case words
 * and makes three passes over the list.
 */
#include "dialects.h"

#include "families.h"

#include <cctype>

namespace {

// Generic first, then the vendors by name.
const std::vector<TDialect> &all()
{
    // The lambda runs once, on the first call to all().
    static const std::vector<TDialect> dialects = [] {
        const TDialect generic = MakeGenericDialect();
        return std::vector<TDialect>{generic,
                                     MakeCinterionDialect(generic),
                                     MakeFibocomDialect(generic),
                                     MakeHuaweiDialect(generic),
                                     MakeQuectelDialect(generic),
                                     MakeSierraDialect(generic),
                                     MakeSimcomDialect(generic),
                                     MakeTelitDialect(generic),
                                     MakeUbloxDialect(generic),
                                     MakeWavecomDialect(generic),
                                     MakeZteDialect(generic)};
    }();
    return dialects;
}

// The runs of letters and digits, upper case: "Huawei Technologies Co.,
// Ltd." gives HUAWEI, TECHNOLOGIES, CO, LTD.
std::vector<std::string> words(const std::string &answer)
{
    std::vector<std::string> out;
    std::string word;
    // The added blank ends the last word, so "SIMCOM" yields SIMCOM rather than nothing.
    for (char c : answer + ' ') {
        const unsigned char u = static_cast<unsigned char>(c);
        // Bytes of 128 and above always end a word.
        if (u < 128 && std::isalnum(u)) {
            word += char(std::toupper(u));
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    return out;
}

bool hasWord(const std::vector<std::string> &in, const std::vector<std::string> &wanted)
{
    // Only whole words count: HUAWEI matches, a word that merely contains it does not.
    for (const std::string &w : wanted)
        for (const std::string &i : in)
            if (i == w)
                return true;
    return false;
}

}  // namespace

const TDialect &GenericDialect()
{
    return all().front();
}

const TDialect *FindDialect(const std::string &name)
{
    for (const TDialect &d : all())
        if (d.name == name)
            return &d;
    return nullptr;
}

std::vector<std::string> DialectNames()
{
    std::vector<std::string> names;
    for (const TDialect &d : all())
        names.push_back(d.name);
    return names;
}

// Every dialect's maker words are tried before any model word, and the first dialect in list order
// wins each pass. Maker "Sierra Wireless", model "MULTIBAND 900E 1800" gives wavecom in the second
// pass; with model "EM7455" the third pass gives sierra.
const TDialect &DialectFor(const std::string &makerAnswer, const std::string &modelAnswer)
{
    const std::vector<std::string> maker = words(makerAnswer);
    for (const TDialect &d : all())
        if (hasWord(maker, d.makerWords))
            return d;
    const std::vector<std::string> model = words(modelAnswer);
    for (const TDialect &d : all())
        if (hasWord(model, d.modelWords))
            return d;
    for (const TDialect &d : all())
        if (hasWord(maker, d.makerWordsAfterModels))
            return d;
    // No family matched, including when neither answer has any words.
    return GenericDialect();
}
