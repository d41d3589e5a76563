// The packs text of an op: the packs it names and the byte ranges of each that the file uses, as
// the outbox stores them. One line per pack, lines joined by "\n" with no trailing newline; a line
// is the relative pack name, or the name, one space and its ranges "offset:length" joined by ",".
//
// Thread-safety: pure functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "daemon/core/publication/outbox/publish.h"

namespace pelk::outbox {

struct PackList {
  std::vector<std::string> packs;
  std::vector<std::vector<Range>> ranges;  // one list per pack, or none at all
  bool operator==(const PackList&) const = default;
};

// Writes pack i's ranges only when list i exists and is not empty.
std::string packs_text(const std::vector<std::string>& packs, const std::vector<std::vector<Range>>& ranges);

// Reads a packs text back. Empty lines are skipped; a name ends at its line's first space; a range
// that is not two unsigned decimal numbers around ":" is skipped. When any pack is left without a
// range, no pack keeps any, since ranges are declared for every pack or for none.
PackList packs_of(std::string_view text);

}  // namespace pelk::outbox
