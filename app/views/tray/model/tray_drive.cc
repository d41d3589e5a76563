/*
 * Turns a drive's mount facts into one of five row states, then derives from that state what the
 * controls, the artwork and the context menu show. trayDriveState decides the state, and the
 * state-dependent functions take it as an argument, so they agree with each other as long as the
 * caller passes them the same value. The Files button and the Files menu entry share one test for
 * being enabled. Nothing is kept between calls.
 */
#include "app/views/tray/model/tray_drive.h"

namespace pelk::app::views {

std::string_view rawValue(TrayDriveState state) {
  switch (state) {
    case TrayDriveState::mounted: return "mounted";
    case TrayDriveState::notMounted: return "notMounted";
    case TrayDriveState::mounting: return "mounting";
    case TrayDriveState::ejecting: return "ejecting";
    case TrayDriveState::refused: return "refused";
  }
  return "mounted";
}

TrayDriveState trayDriveState(const TrayMountFacts& facts) {
  // Checked first, so a running eject hides an older refusal. The mounted flag tells the
  // direction: working while mounted is ejecting, working while not mounted is mounting.
  if (facts.working) return facts.mounted ? TrayDriveState::ejecting : TrayDriveState::mounting;
  if (!facts.mounted) return TrayDriveState::notMounted;
  if (facts.whileMounted && facts.failure && !facts.failure->empty()) return TrayDriveState::refused;
  return TrayDriveState::mounted;
}

namespace {
bool busy(TrayDriveState state) { return state == TrayDriveState::mounting || state == TrayDriveState::ejecting; }
bool opens(TrayDriveState state) { return state == TrayDriveState::mounted || state == TrayDriveState::refused; }
}  // namespace

TrayDriveControl trayFinderControl(TrayDriveState state, bool controls_shown, const std::string& name) {
  TrayDriveControl c;
  c.symbol = "folder";
  c.enabled = opens(state);
  // Set apart from enabled: a mounted drive without hover gives an enabled control at opacity 0,
  // and an unmounted one with hover gives a visible but disabled control.
  c.opacity = controls_shown && !busy(state) ? 1 : 0;
  c.tooltip = c.enabled ? "Open in Files" : "Mount to open in Files";
  c.label = "Open " + name + " in Files";
  return c;
}

TrayDriveControl traySettingsControl(bool controls_shown, const std::string& name) {
  TrayDriveControl c;
  c.symbol = "gearshape";
  c.opacity = controls_shown ? 1 : 0;
  c.tooltip = "Drive settings";
  c.label = name + " settings";
  return c;
}

TrayDriveControl trayActionControl(TrayDriveState state, bool controls_shown, const std::string& name) {
  TrayDriveControl c;
  switch (state) {
    // Opacity stays at its default of 1 here and in the other branches except mounted, so Mount,
    // Eject again and the busy ring show without hover.
    case TrayDriveState::notMounted:
      c.symbol = "externaldrive.connected.to.line.below";
      c.filled = true;
      c.tooltip = "Mount";
      c.label = "Mount " + name;
      break;
    case TrayDriveState::mounted:
      c.symbol = "eject";
      c.opacity = controls_shown ? 1 : 0;
      c.tooltip = "Eject";
      c.label = "Eject " + name;
      break;
    case TrayDriveState::refused:
      c.symbol = "eject";
      c.tint = "amber";
      c.tooltip = "Eject again";
      c.label = "Eject " + name + " again";
      break;
    case TrayDriveState::mounting:
    case TrayDriveState::ejecting:
      c.button = false;
      c.tooltip = state == TrayDriveState::mounting ? "Mounting" : "Ejecting";
      c.label = c.tooltip + " " + name;
      break;
  }
  return c;
}

bool trayDriveDimmed(TrayDriveState state) {
  return state == TrayDriveState::notMounted || state == TrayDriveState::ejecting;
}

double trayGhostOpacity(bool dark) { return dark ? 0.85 : 0.75; }

std::vector<TrayDriveMenuEntry> trayDriveMenu(TrayDriveState state, const std::string& name) {
  std::vector<TrayDriveMenuEntry> menu = {
      {"Open " + name, "externaldrive", "open", true},
      {"Open in Files", "macwindow", "openInFinder", opens(state)},
      {"", "", "", true},
      {"Drive settings…", "gearshape", "settings", true},
  };
  // Each branch that adds an entry adds its own divider first, so a busy drive's menu ends at the
  // settings entry with four entries and no trailing divider; otherwise there are six.
  switch (state) {
    case TrayDriveState::notMounted:
      menu.push_back({"", "", "", true});
      menu.push_back({"Mount", "externaldrive.badge.plus", "mount", true});
      break;
    case TrayDriveState::mounted:
      menu.push_back({"", "", "", true});
      menu.push_back({"Eject", "eject", "eject", true});
      break;
    case TrayDriveState::refused:
      menu.push_back({"", "", "", true});
      // The action is the plain "eject": only the title tells a retry apart.
      menu.push_back({"Eject again", "eject", "eject", true});
      break;
    case TrayDriveState::mounting:
    case TrayDriveState::ejecting:
      break;
  }
  return menu;
}

}  // namespace pelk::app::views
