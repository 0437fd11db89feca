// The message memories (TS 27.005 3.2.2): which a phone offers for each of
// the three positions of AT+CPMS (<mem1> read and delete, <mem2> write and
// send, <mem3> where new messages go), how full the selected ones are, and
// the select command:
//   AT+CPMS=?  +CPMS: ("SM","ME"),("SM","ME"),("SM","ME")   a Huawei E3372
//              +CPMS: ("ME","MT"),("ME","SM","MT"),("SM","MT") a Cinterion
//              +CPMS: ("SM","ME"),("SM","ME")                 two positions
//   AT+CPMS?   +CPMS: "SM",3,30,"SM",3,30,"SM",3,30
//   AT+CPMS="SM" (the answer to a select)  +CPMS: 3,30,3,30,3,30
// Plain C++, no Qt.
#pragma once

#include <array>
#include <string>
#include <vector>

struct TMemoryLists {
    // False when the answer is no AT+CPMS=? list (a name outside quotes
    // and parentheses, a list left open, more than three positions).
    bool readable = false;
    // The memories of each position in the phone's order ("SM", "ME", "MT",
    // "SR", "BM", upper case as phones write them); empty for a position the
    // answer does not list.
    std::array<std::vector<std::string>, 3> positions;
    int listed = 0;  // positions the answer lists: 1, 2 or 3

    bool Offers(int position, const std::string &memory) const;
};

TMemoryLists ReadMemoryLists(const std::string &line);

// One position of AT+CPMS? or of the answer to a select.
struct TMemoryUse {
    std::string memory;  // empty in the answer to a select, which names none
    int used = -1;
    int total = -1;
};

// Each position the line gives, in order (one, two or three); empty when the
// line is not a +CPMS answer or a position is malformed (a count that is
// not a number, used above total, a memory without its counts).
std::vector<TMemoryUse> ReadMemoryUse(const std::string &line);

struct TMemorySelect {
    std::string line;     // "AT+CPMS="ME"" or "AT+CPMS="ME","SM","SM""; empty when refused
    std::string refused;  // why not, in words
    int memories = 0;     // how many the line names
};

// The command that selects memory to read from and delete in. Today's form,
// AT+CPMS="ME", leaves the other positions as they are; the longer form
// names one for each position the phone lists, which a phone whose list
// has all three (read, not guessed), or that refused the shorter form (a
// Huawei E3372 takes only the three-memory one), is given. The other
// positions keep the memories selected now (from AT+CPMS?, when known and
// offered), else memory where that position offers it, else the first the
// position offers. Refused: a memory that is no memory's name (a letter,
// then one to four letters, digits or '_'), or one the list (when read)
// does not offer to read from.
TMemorySelect MemorySelectCommand(const std::string &memory, const TMemoryLists &offered,
                                  const std::vector<TMemoryUse> &selected, bool shorterRefused);
