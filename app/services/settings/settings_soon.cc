/*
 * Converts the two settings enums to and from their case names and works out which features to
 * show as not yet available. Both directions scan the same constexpr table, so a name that
 * rawValue gives out is one the FromRaw functions accept back. liveSoon stands apart from the
 * tables and builds a new set on each call.
 */
#include "app/services/settings/settings_soon.h"

#include <array>

namespace pelk::app::views {
namespace {

// The size is spelled out, so a row too few still compiles: the gap is filled with the first enum
// value and an empty name, and an empty raw text would then read as driveMove.
constexpr std::array<std::pair<SettingsSoon, std::string_view>, 12> kSoon = {{
    {SettingsSoon::driveMove, "driveMove"},
    {SettingsSoon::whoCanOpen, "whoCanOpen"},
    {SettingsSoon::retire, "retire"},
    {SettingsSoon::defaultDisk, "defaultDisk"},
    {SettingsSoon::askManager, "askManager"},
    {SettingsSoon::accountWeb, "accountWeb"},
    {SettingsSoon::renameOrg, "renameOrg"},
    {SettingsSoon::mark, "mark"},
    {SettingsSoon::orgDefaults, "orgDefaults"},
    {SettingsSoon::linkPolicy, "linkPolicy"},
    {SettingsSoon::transferOwnership, "transferOwnership"},
    {SettingsSoon::billing, "billing"},
}};

constexpr std::array<std::pair<SystemSettingsPlace, std::string_view>, 5> kPlaces = {{
    {SystemSettingsPlace::loginItems, "loginItems"},
    {SystemSettingsPlace::notifications, "notifications"},
    {SystemSettingsPlace::finderExtension, "finderExtension"},
    {SystemSettingsPlace::filesAndFolders, "filesAndFolders"},
    {SystemSettingsPlace::storage, "storage"},
}};

// An enum value with no row gives an empty view rather than an error.
template <typename Table, typename Value>
std::string_view nameIn(const Table& table, Value value) {
  for (const auto& [v, name] : table) {
    if (v == value) return name;
  }
  return {};
}

template <typename Value, typename Table>
std::optional<Value> valueIn(const Table& table, std::string_view raw) {
  for (const auto& [v, name] : table) {
    if (name == raw) return v;
  }
  return std::nullopt;
}

}  // namespace

std::string_view rawValue(SettingsSoon soon) { return nameIn(kSoon, soon); }
std::string_view rawValue(SystemSettingsPlace place) { return nameIn(kPlaces, place); }
std::optional<SettingsSoon> settingsSoonFromRaw(std::string_view raw) { return valueIn<SettingsSoon>(kSoon, raw); }
std::optional<SystemSettingsPlace> systemSettingsPlaceFromRaw(std::string_view raw) {
  return valueIn<SystemSettingsPlace>(kPlaces, raw);
}

std::set<SettingsSoon> liveSoon(std::optional<bool> servesMoves) {
  std::set<SettingsSoon> soon = {SettingsSoon::retire,      SettingsSoon::askManager,  SettingsSoon::accountWeb,
                                 SettingsSoon::renameOrg,   SettingsSoon::mark,        SettingsSoon::orgDefaults,
                                 SettingsSoon::linkPolicy,  SettingsSoon::transferOwnership, SettingsSoon::billing};
  // Comparing the optional with false holds only when it contains false. Writing !servesMoves
  // instead would be true for none and miss a real false.
  if (servesMoves == false) {
    soon.insert(SettingsSoon::driveMove);
    soon.insert(SettingsSoon::defaultDisk);
  }
  return soon;
}

}  // namespace pelk::app::views
