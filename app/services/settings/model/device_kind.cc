#include "app/services/settings/model/device_kind.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>

namespace pelk::app::views {
namespace {

// The chassis types (SMBIOS 3.x, 1 to 36) of a computer carried around: portable, laptop,
// notebook, sub notebook, convertible and detachable. Every other one stands on a desk.
constexpr int kPortable[] = {8, 9, 10, 14, 31, 32};
constexpr int kLastChassis = 36;

std::optional<int> chassis(const std::string& model) {
  int value = 0;
  const char* end = model.data() + model.size();
  const auto [at, error] = std::from_chars(model.data(), end, value);
  if (error != std::errc() || at != end || value < 1 || value > kLastChassis) return std::nullopt;
  return value;
}

DeviceKind kindOf(const DeviceKind::Known& known) { return DeviceKind{known.type, known.label, known.symbol}; }

}  // namespace

std::span<const DeviceKind::Known> DeviceKind::known() {
  static const std::vector<Known> table = {
      {"portable", "Laptop", "laptopcomputer", {"laptop", "notebook"}},
      {"desktop", "Desktop", "desktopcomputer", {"desktop", "workstation"}},
      // The families other computers of an account still carry in their names. The small, studio
      // and tower desktops draw the desktop's symbol: the symbol set has none of their own.
      {"com.apple.macbookpro", "MacBook Pro", "laptopcomputer", {"macbook pro"}},
      {"com.apple.macbookair", "MacBook Air", "laptopcomputer", {"macbook air"}},
      {"com.apple.macbook", "MacBook", "laptopcomputer", {"macbook"}},
      {"com.apple.imac", "iMac", "desktopcomputer", {"imac"}},
      {"com.apple.macmini", "Mac mini", "desktopcomputer", {"mac mini", "mac-mini"}},
      {"com.apple.macstudio", "Mac Studio", "desktopcomputer", {"mac studio"}},
      {"com.apple.macpro", "Mac Pro", "desktopcomputer", {"mac pro"}},
  };
  return table;
}

DeviceKind DeviceKind::forModel(const std::optional<std::string>& model, const std::optional<std::string>& name) {
  if (model) {
    if (const auto type = chassis(*model)) {
      const bool portable = std::find(std::begin(kPortable), std::end(kPortable), *type) != std::end(kPortable);
      return kindOf(known()[portable ? 0 : 1]);
    }
  }
  std::string lowered = name.value_or("");
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const Known& k : known()) {
    for (const std::string& word : k.names) {
      if (lowered.find(word) != std::string::npos) return kindOf(k);
    }
  }
  return {};
}

std::optional<std::string> DeviceKind::hardwareModel(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return std::nullopt;
  const auto end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

const DeviceKind& DeviceKind::thisMac() {
  static const DeviceKind kind = forModel(hardwareModel(), std::nullopt);
  return kind;
}

}  // namespace pelk::app::views
