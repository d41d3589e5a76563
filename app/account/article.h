// The indefinite article before a word, for sentences that name a thing generically.
// Thread-safety: pure.
#pragma once

#include <string>
#include <string_view>

namespace pelk::app::account {

// "an " before a word whose first letter, lowercased, is a, e, i, o or u; "a " before any other.
std::string articleFor(std::string_view word);

}  // namespace pelk::app::account
