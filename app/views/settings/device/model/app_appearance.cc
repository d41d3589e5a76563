/*
 * Converts the appearance between its stored text, its label and the design system's setting. A
 * chosen text is checked strictly, a stored one is read leniently.
 */
#include "app/views/settings/device/model/app_appearance.h"

#include "app/design/appearance.h"
#include "platform/desktop/defaults.h"

namespace pelk::app::views {

std::span<const AppAppearance> AppAppearance::all() {
  // Static, so the returned span stays valid after the call.
  static constexpr AppAppearance kAll[] = {{system}, {light}, {dark}};
  return kAll;
}

// Compares with text(), so a value's own text always finds it again.
std::optional<AppAppearance> AppAppearance::fromText(std::string_view text) {
  for (const AppAppearance& a : all())
    if (a.text() == text) return a;
  return std::nullopt;
}

// Missing or unknown text falls back to system: "Dark" gives system here but nullopt from
// fromText. An empty optional equals neither literal.
AppAppearance AppAppearance::fromStored(const std::optional<std::string>& text) {
  if (text == "light") return {light};
  if (text == "dark") return {dark};
  return {system};
}

AppAppearance AppAppearance::stored(const desktop::Defaults& defaults) { return fromStored(defaults.textValue(kKey)); }

std::string AppAppearance::text() const {
  switch (value) {
    case light:
      return "light";
    case dark:
      return "dark";
    case system:
      break;
  }
  return "system";
}

std::string AppAppearance::label() const {
  switch (value) {
    case light:
      return "Light";
    case dark:
      return "Dark";
    case system:
      break;
  }
  return "Match the system";
}

// Changes the one shared Appearance instance and stores nothing.
void AppAppearance::apply() const {
  using design::Appearance;
  Appearance::instance()->apply(value == light ? Appearance::Light : value == dark ? Appearance::Dark
                                                                                  : Appearance::System);
}

}  // namespace pelk::app::views
