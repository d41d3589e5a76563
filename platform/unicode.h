// Unicode text operations through ICU. Input is UTF-8; ill-formed sequences become U+FFFD, so every
// function answers a well-formed string.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelk::platform {

// Full case folding, then canonical decomposition (NFD): the key two names compare equal by.
std::string fold_key(std::string_view utf8);
std::string to_nfc(std::string_view utf8);
std::string to_nfd(std::string_view utf8);
// Full upper-casing (locale-independent): "straße" becomes "STRASSE".
std::string to_upper(std::string_view utf8);
bool is_white_space(char32_t cp);
// A lowercase letter in the Unicode sense (the Lowercase property): "a", "é", "ß", "ω".
bool is_lowercase(char32_t cp);
// UTF-8 to UTF-16 and back; ill-formed input (an unpaired surrogate, a stray byte) becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view utf8);
std::string utf16_to_utf8(std::u16string_view utf16);
// One Unicode scalar value appended to `out` as UTF-8 (the caller gives a scalar value: no
// surrogate, nothing past U+10FFFF).
void append_utf8(std::string& out, char32_t scalar);
// The same, refusing (none) UTF-16 that holds an unpaired surrogate.
std::optional<std::string> utf16_to_utf8_strict(std::u16string_view utf16);
// The bytes as UTF-8 text for a log line: well-formed input as it is, ill-formed sequences as U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);
// The Unicode version of the folding tables in use ("15.0"); it changes when ICU's data does.
std::string unicode_version();

}  // namespace pelk::platform
