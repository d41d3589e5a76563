// The question the extension puts to the application before it makes items online only:
// "pelkdrive://confirm-online-only?token=T[&bytes=B]&name=N1&name=N2...", every value
// percent-encoded as a query component needs. The application answers a yes on the session bus
// with the token; a no is never answered.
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

}  // namespace pelk::finder
