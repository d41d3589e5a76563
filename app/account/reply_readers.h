// The two readers every sign-in and device reply body goes through.
// Thread-safety: pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pelk::app::account {

// The reply's "error" text when it is a JSON object holding one (an empty text included);
// otherwise the body as UTF-8 (invalid sequences replaced), trimmed of white space and line ends
// and cut to 200 grapheme clusters; "no reason given" when nothing is left.
std::string reasonText(std::string_view body);

// The text value of a member of a JSON object body; nothing when the body is not JSON, not an
// object, lacks the member or holds another type there.
std::optional<std::string> jsonString(std::string_view key, std::string_view body);

// The text value of a member of a parsed object; nothing when it is missing or of another type
// (or the value is not an object).
std::optional<std::string> textMember(const nlohmann::json& object, const char* key);

}  // namespace pelk::app::account
