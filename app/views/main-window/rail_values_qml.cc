/*
 * Turns loose QML values into the drives, places and closures that the rail's model takes, asks
 * the model, and turns its answers back into strings, booleans, maps and lists. Nothing is kept
 * between calls: each one reads its arguments afresh, so QML has to ask again when a drive or
 * route changes. Functions from QML are wrapped as C++ closures that go into the menu entries, so
 * they can run after the call that built the menu has returned.
 */
#include "app/views/main-window/rail_values_qml.h"

#include <QDateTime>
#include <QJSEngine>
#include <QPointer>
#include <QtQml/qqml.h>

#include <cmath>
#include <functional>

#include "app/views/main-window/model/drive_menu.h"
#include "app/views/main-window/model/drives_island.h"
#include "app/views/main-window/model/rail_drive.h"
#include "app/views/main-window/model/utility_island.h"
#include "app/views/main-window/mw_values_qml.h"
#include "app/views/main-window/window_ask_fields.h"

namespace pelk::app::views {
namespace {

// A missing key, a null and an empty string all come out as nullopt, so the model sees one kind of
// "none".
std::optional<std::string> text(const QVariantMap& f, const char* key) {
  const QString s = f.value(QLatin1String(key)).toString();
  if (s.isEmpty()) return std::nullopt;
  return s.toStdString();
}

// A closure from QML: run as given, once per call; not a function, it runs nothing.
std::function<void()> callable(const QJSValue& fn) {
  // The check is made once, here; the closure returned holds its own copy of the function, which
  // keeps it alive as long as the menu entry does.
  if (!fn.isCallable()) return [] {};
  return [fn]() mutable { fn.call(); };
}

// `show` from QML, called with the ask's fields made in its own engine.
UtilityIsland::Show asker(QObject* owner, const QJSValue& show) {
  if (!show.isCallable()) return [](const WindowAsk&) {};
  // The engine is held weakly because the closure may outlive it; an ask made after the engine is
  // gone is dropped.
  QPointer<QJSEngine> engine = qjsEngine(owner);
  return [engine, show](const WindowAsk& ask) mutable {
    if (engine) show.call({engine->toScriptValue(windowAskFields(ask))});
  };
}

// Matches the whole name, case included. Browsing ("") and any unknown name give nullopt, so
// "links" is a place and "Links" is not.
std::optional<MWPlace> placeNamed(const QString& route) {
  static const std::pair<const char*, MWPlace> places[] = {
      {"links", MWPlace::links},       {"trash", MWPlace::trash},     {"team", MWPlace::team},
      {"settings", MWPlace::settings}, {"account", MWPlace::account}, {"drive", MWPlace::drive},
  };
  for (const auto& [name, place] : places) {
    if (route == QLatin1String(name)) return place;
  }
  return std::nullopt;
}

}  // namespace

MWDrive RailValues::driveFrom(const QVariantMap& f) {
  MWDrive d;
  d.id = f.value("id").toString().toStdString();
  d.name = f.value("name").toString().toStdString();
  d.image = text(f, "image");
  d.colour = f.value("colour").toString().toStdString();
  d.mounted = f.value("mounted").toBool();
  d.line = f.value("line").toString().toStdString();
  d.sharedBy = text(f, "sharedBy");
  // A Date arrives as a QDateTime and is turned into milliseconds; any other value is read as a
  // number already in milliseconds, its fraction cut off (1500.7 becomes 1500). Undefined, null,
  // NaN and infinity leave the field at its default, since casting a non-finite double to an
  // integer is undefined.
  const QVariant ends = f.value("guestEnds");
  if (ends.metaType().id() == QMetaType::QDateTime) {
    d.guestEnds = ends.toDateTime().toMSecsSinceEpoch();
  } else if (ends.isValid() && !ends.isNull() && ends.canConvert<double>() && std::isfinite(ends.toDouble())) {
    d.guestEnds = static_cast<int64_t>(ends.toDouble());
  }
  d.working = f.value("working").toBool();
  d.mountFailure = text(f, "mountFailure");
  return d;
}

QString RailValues::summary(const QVariantMap& drive) const {
  return QString::fromStdString(RailDrive::summary(driveFrom(drive)));
}

QVariantList RailValues::driveMenu(const QVariantMap& drive, const QJSValue& tile) {
  // Reads the function off the tile while the menu is being built: one replaced on the tile later
  // is not seen by this menu, and a name the tile lacks gives an entry that does nothing.
  const auto verb = [&tile](const char* name) { return callable(tile.property(QLatin1String(name))); };
  // Filled by position, and every value has the same type, so a swapped pair would still compile
  // and run the wrong verb.
  RailDrive::Actions actions{verb("open"),     verb("finder"), verb("links"), verb("trash"),
                             verb("settings"), verb("mount"),  verb("eject")};
  return MainWindowValues::toList(RailDrive::menuEntries(driveFrom(drive), actions));
}

bool RailValues::tileSelected(const QString& route, const QVariant& selected, const QString& driveID) const {
  const QString id = selected.toString();
  std::optional<std::string> open;
  // Undefined, null and "" all mean that no drive is open.
  if (selected.isValid() && !selected.isNull() && !id.isEmpty()) open = id.toStdString();
  return DrivesIsland::tileSelected(MWRoute{placeNamed(route)}, open, driveID.toStdString());
}

QVariantList RailValues::newDriveMenu(const QJSValue& newDrive) {
  return MainWindowValues::toList(DrivesIsland::newDriveEntries(callable(newDrive)));
}

QVariantList RailValues::islandMenu(bool makesDrives, const QJSValue& show) {
  return MainWindowValues::toList(DrivesIsland::islandEntries(makesDrives, asker(this, show)));
}

QVariantMap RailValues::driveSettingsAsk(const QString& driveID) const {
  return windowAskFields(WindowAsk{WindowAsk::Drive{driveID.toStdString(), DriveTab::general}});
}

QVariantList RailValues::teamMenu(bool runsTheTeam, const QJSValue& show, const QJSValue& invite) {
  return MainWindowValues::toList(UtilityIsland::teamEntries(runsTheTeam, asker(this, show), callable(invite)));
}

QVariantList RailValues::settingsMenu(const QJSValue& show) {
  return MainWindowValues::toList(UtilityIsland::settingsEntries(asker(this, show)));
}

QVariantList RailValues::accountMenu(const QJSValue& show) {
  return MainWindowValues::toList(UtilityIsland::accountEntries(asker(this, show)));
}

QString RailValues::trashCount(double count) const {
  // QML numbers are doubles: 3.9 counts as 3, and NaN or infinity as 0, before the cast.
  const auto shown = DriveMenu::trashCountText(std::isfinite(count) ? static_cast<long long>(count) : 0);
  return shown ? QString::fromStdString(*shown) : QString();
}

QString RailValues::trashLabel(double count) const {
  return QString::fromStdString(DriveMenu::trashLabel(std::isfinite(count) ? static_cast<long long>(count) : 0));
}

}  // namespace pelk::app::views
