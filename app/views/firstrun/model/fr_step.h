// The step rail of the first-run room: its four steps, their raw texts (each its own name, matched
// exactly) and the label each shows on the rail.
//
// Thread-safety: pure functions over constants, callable from any thread.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <optional>
#include <string_view>

namespace pelk::app::views::firstrun {

enum class FRStep { signIn, approval, setUp, storage };

inline constexpr std::array<FRStep, 4> kAllSteps{FRStep::signIn, FRStep::approval, FRStep::setUp, FRStep::storage};

std::string_view rawText(FRStep step);
// A step only from one of the four raw texts exactly; any other text (another case, spaces) none.
std::optional<FRStep> stepFromRaw(std::string_view raw);
// "Sign in", "Approval", "Set up", "Storage".
std::string_view railLabel(FRStep step);

}  // namespace pelk::app::views::firstrun

// A step hashes as its raw text, so a set of steps and a set of their texts agree.
template <>
struct std::hash<pelk::app::views::firstrun::FRStep> {
  size_t operator()(pelk::app::views::firstrun::FRStep step) const noexcept {
    return std::hash<std::string_view>{}(pelk::app::views::firstrun::rawText(step));
  }
};
