#include "app/views/main-window/shell/main_window_state.h"

#include <cmath>

namespace pelk::app::views {
namespace {

constexpr const char* kPlaces[] = {"links", "trash", "team", "settings", "account", "drive"};
constexpr const char* kOverlays[] = {"workspaces", "transfers", "driveMenu"};

template <typename Enum, size_t N>
QString nameOf(const std::optional<Enum>& value, const char* const (&names)[N]) {
  return value ? QString::fromLatin1(names[static_cast<size_t>(*value)]) : QString();
}

template <typename Enum, size_t N>
std::optional<Enum> named(const QString& name, const char* const (&names)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (name == QLatin1String(names[i])) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

}  // namespace

QString MainWindowState::placeName(const std::optional<MWPlace>& place) { return nameOf(place, kPlaces); }
std::optional<MWPlace> MainWindowState::placeNamed(const QString& name) { return named<MWPlace>(name, kPlaces); }
QString MainWindowState::overlayName(const std::optional<MWOverlay>& overlay) { return nameOf(overlay, kOverlays); }
std::optional<MWOverlay> MainWindowState::overlayNamed(const QString& name) { return named<MWOverlay>(name, kOverlays); }

void MainWindowState::setNavigation(const WindowNavigation& nav) {
  if (nav == nav_) return;
  nav_ = nav;
  emit changed();
}

QString MainWindowState::route() const { return placeName(nav_.route.place); }

void MainWindowState::setRoute(const QString& route) {
  WindowNavigation nav = nav_;
  nav.route.place = placeNamed(route);
  setNavigation(nav);
}

QString MainWindowState::overlay() const { return overlayName(nav_.overlay); }

void MainWindowState::setOverlay(const QString& overlay) {
  WindowNavigation nav = nav_;
  nav.overlay = overlayNamed(overlay);
  setNavigation(nav);
}

void MainWindowState::setInspector(bool on) {
  WindowNavigation nav = nav_;
  nav.inspector = on;
  setNavigation(nav);
}

QVariant MainWindowState::selection() const {
  return nav_.selection ? QVariant(static_cast<double>(*nav_.selection)) : QVariant();
}

void MainWindowState::setSelection(const QVariant& id) {
  WindowNavigation nav = nav_;
  bool number = false;
  const double value = id.isValid() && !id.isNull() ? id.toDouble(&number) : 0;
  nav.selection = number && std::isfinite(value) && value >= 0 ? std::optional<uint64_t>(static_cast<uint64_t>(value))
                                                                : std::nullopt;
  setNavigation(nav);
}

void MainWindowState::setCinema(bool on) {
  WindowNavigation nav = nav_;
  nav.cinema = on;
  setNavigation(nav);
}

}  // namespace pelk::app::views
