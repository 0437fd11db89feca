/*
 * Matches a recorded text against a message's parts by backtracking: for each part it tries the
 * gap words first, then the part's text.
 */
#include "receivedgaps.h"

namespace {

bool fits(const std::string &recorded, std::size_t at, const std::vector<std::optional<std::string>> &parts,
          std::size_t part, bool gapSeen)
{
    // The end counts only when all the text is used and at least one gap was taken, so an exact
    // copy of the full text does not fit.
    if (part == parts.size())
        return at == recorded.size() && gapSeen;
    const std::string gap = MissingPartWords(int(part) + 1);
    if (recorded.compare(at, gap.size(), gap) == 0 && fits(recorded, at + gap.size(), parts, part + 1, true))
        return true;
    const std::optional<std::string> &text = parts[part];
    return text && recorded.compare(at, text->size(), *text) == 0 &&
           fits(recorded, at + text->size(), parts, part + 1, gapSeen);
}

}  // namespace

std::string MissingPartWords(int number)
{
    return "[part " + std::to_string(number) + " missing]";
}

bool FitsWithGaps(const std::string &recorded, const std::vector<std::optional<std::string>> &parts)
{
    return parts.size() > 1 && fits(recorded, 0, parts, 0, false);
}
