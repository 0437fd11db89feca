// A concatenated message recorded with parts missing holds "[part N missing]"
// where each absent part's text would be. When more of its parts come (a
// later listing, the watch joining what arrived), that row is the same
// message: its pieces are, part by part, either the gap's words or the text
// the part now has. Plain C++.
#pragma once

#include <optional>
#include <string>
#include <vector>

// "[part 2 missing]"
std::string MissingPartWords(int number);

// Whether recorded could be the text of a message with these parts (in part
// order, nullopt for one missing) when fewer of them were at hand: each
// piece the part's text or its gap, and at least one gap.
bool FitsWithGaps(const std::string &recorded, const std::vector<std::optional<std::string>> &parts);
