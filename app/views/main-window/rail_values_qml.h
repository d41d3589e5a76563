#pragma once
// RailValues: the rail's rules for QML. A drive comes as { id, name, image, mounted, line,
// sharedBy, guestEnds (a Date or Unix milliseconds), working, mountFailure }, fields left out
// taking a drive's defaults ("" for none); a route as "" while browsing, else the place's name
// ("links", "trash", "team", "settings", "account", "drive"). The menus are built from the
// closures given: a JavaScript function, or an object whose functions of the entries' names run
// (RailDrive's own open, finder, links, trash, settings, mount and eject); `show` is called with a
// window ask's fields (window_ask_fields.h). A closure that is not a function runs nothing.
//
// Thread-safety: GUI thread (QML).

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "app/models/mw_drive.h"

namespace pelk::app::views {

class RailValues : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit RailValues(QObject* parent = nullptr) : QObject(parent) {}

  static MWDrive driveFrom(const QVariantMap& fields);

  Q_INVOKABLE QString summary(const QVariantMap& drive) const;
  // The nine entries of a tile, each verb running the function of its name on `tile`.
  Q_INVOKABLE QVariantList driveMenu(const QVariantMap& drive, const QJSValue& tile);
  Q_INVOKABLE bool tileSelected(const QString& route, const QVariant& selected, const QString& driveID) const;
  Q_INVOKABLE QVariantList newDriveMenu(const QJSValue& newDrive);
  Q_INVOKABLE QVariantList islandMenu(bool makesDrives, const QJSValue& show);
  // The ask that opens a drive's settings on their general tab.
  Q_INVOKABLE QVariantMap driveSettingsAsk(const QString& driveID) const;
  Q_INVOKABLE QVariantList teamMenu(bool runsTheTeam, const QJSValue& show, const QJSValue& invite);
  Q_INVOKABLE QVariantList settingsMenu(const QJSValue& show);
  Q_INVOKABLE QVariantList accountMenu(const QJSValue& show);
  // The drive menu's Trash row: its count ("" for none) and its accessible name.
  Q_INVOKABLE QString trashCount(double count) const;
  Q_INVOKABLE QString trashLabel(double count) const;
};

}  // namespace pelk::app::views
