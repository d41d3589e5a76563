// The questions the extension hands the application as links, every value percent-encoded as a
// query component needs:
//   "pelkdrive://confirm-online-only?token=T[&bytes=B]&name=N1&name=N2...": before it makes items
//   online only. The application answers a yes on the session bus with the token; a no is never
//   answered.
//   "pelkdrive://versions?token=T&drive=D&path=P": show the versions of the file at P (beginning
//   with "/") on the drive whose daemon socket is named D. Nothing is answered.
//
// Thread-safety: pure function.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelk::finder {

// Names in the order given, one "name" item each; "bytes" only when given.
std::string confirmOnlineOnlyURL(std::string_view token, std::optional<uint64_t> bytes,
                                 const std::vector<std::string>& names);
std::string versionsURL(std::string_view token, std::string_view drive, std::string_view path);

}  // namespace pelk::finder
