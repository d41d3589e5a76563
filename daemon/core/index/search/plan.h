// What a name-search query becomes: LIKE groups for words too short for trigrams (and for
// extension suffixes), and one full-text match expression for the rest. Each word is searched in
// the spellings it may be stored in: as typed, composed and decomposed (kana voicing marks, Hangul
// jamo, and the Cyrillic and Greek letters with a combining mark).
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelk::search {

struct Plan {
  // Every group must match; within a group any pattern may.
  std::vector<std::vector<std::string>> likes;
  std::optional<std::string> fts;
};

Plan plan(std::string_view query);
// "\" doubled, then "%" and "_" each prefixed with "\".
std::string escape_like(std::string_view text);
// n question marks joined by ",".
std::string marks(size_t n);
// The composed and decomposed spellings, limited to the pairs above; other characters unchanged.
std::string compose(std::string_view utf8);
std::string decompose(std::string_view utf8);

}  // namespace pelk::search
