// The operations only the application may ask for, and what any other peer is told instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pelk::listener {

// The refusal text of a reserved operation; none for an operation anyone may ask for.
std::optional<std::string_view> reserved_refusal(uint8_t op);

}  // namespace pelk::listener
