#pragma once
// The names the other areas of the application use for the design tokens. Areas written apart named
// the same token differently, and one word can name two tokens ("hairline" is `edge` for some and
// `edgeStrong` for others), so each (area, name) maps to one canonical token, with the values that
// area states kept beside it so the mapping can be checked. Views use canonical names only.
//
// Thread-safety: immutable constants; callable from any thread.

#include <optional>
#include <span>
#include <string_view>

#include "app/design/tokens/tokens.h"

namespace pelk::design {

// The areas of the application that read design tokens under names of their own.
enum class Area {
  accountAndStorage,   // account model and views; storage, recovery and transfers models
  tray,                // menu-bar tray and main window controller
  mainWindowShell,     // main window model and shell views
  mainWindowViews,     // main window views, mosaic, presence, versions sheet
  paletteAndSettings,  // search palette, settings foundation
  settingsPages,       // device settings pages, drive settings
  peopleAndFirstRun,   // people and access, first run
  creationAndUpdates,  // create a drive, updates
  teamAndShares,       // team, share links
};

struct ColourAlias {
  Area area;
  std::string_view name;
  std::string_view token;
  Rgba light;
  Rgba dark;
};

struct MotionAlias {
  Area area;
  std::string_view name;
  std::string_view token;
  MotionKind kind;
  double x1;
  double y1;
  double x2;
  double y2;
  double seconds;
  double response;
  double damping;
};

struct FontAlias {
  Area area;
  std::string_view name;
  std::string_view token;
  double size;
  FontWeight weight;
};

std::span<const ColourAlias> colourAliases();
std::span<const MotionAlias> motionAliases();
std::span<const FontAlias> fontAliases();

// The canonical token an area means by a name, or none when the area names no such token.
std::optional<std::string_view> canonicalToken(Area area, std::string_view name);

}  // namespace pelk::design
