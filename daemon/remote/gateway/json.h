// The gateway's JSON, read and written by hand. Replies are never parsed into a tree: each reader
// looks its key up anywhere in the reply's text and reads the value after it, so a key of a nested
// object counts when the outer object lacks it. Request bodies are joined from fixed texts,
// quoted strings and decimal numbers.
//
// Every function is pure and thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelk::gateway {

// Position just after the ":" that follows the first occurrence of "key" (in double quotes) that
// is followed, after white space, by a colon.
std::optional<size_t> value_at(std::string_view text, std::string_view key);

// The string value of key, with \n \r \t decoded and any other escaped character taken as itself;
// a \u escape makes the value unreadable.
std::optional<std::string> string_field(std::string_view text, std::string_view key);

// The leading decimal digits of key's value as an unsigned 64-bit number (12.5 reads as 12).
std::optional<uint64_t> u64_field(std::string_view text, std::string_view key);

// A flat array of strings without escapes.
std::optional<std::vector<std::string>> string_array(std::string_view text, std::string_view key);

// A flat array of unsigned decimal numbers, every element well formed.
std::optional<std::vector<uint64_t>> u64_array(std::string_view text, std::string_view key);

// The texts of the objects of key's array, each from its "{" to its matching "}".
std::optional<std::vector<std::string>> objects_in(std::string_view text, std::string_view key);

// True when key's value, after white space, begins with the letters "true".
bool flag_field(std::string_view text, std::string_view key);

// Skips Unicode white space from pos; answers the first position that is not.
size_t skip_white(std::string_view text, size_t pos);

// Trims Unicode white space from both ends.
std::string_view trim_white(std::string_view text);

// An unsigned decimal with one optional leading "+", digits only, no overflow.
std::optional<uint64_t> parse_u64(std::string_view text);

// The JSON string literal of text, quotes included.
std::string quote(std::string_view text);

// RFC 4648 Base64 with padding, and the URL-safe alphabet without padding.
std::string base64(std::span<const uint8_t> bytes);
std::string base64url(std::span<const uint8_t> bytes);

// text in double quotes with quotes and backslashes escaped, as error sentences show values.
std::string debug_quoted(std::string_view text);

}  // namespace pelk::gateway
