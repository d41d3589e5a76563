#pragma once
// DriveSamples: drives' settings and onlookers made from plain maps, for the page's pictures and
// headless tests (the program's come from the snapshot). A map names the fields it sets; the rest
// keep a DriveSettings' or a SettingsContext's defaults.
//
// Thread-safety: GUI thread (QML); it keeps no state.
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/views/settings/drive/disk_choice_value.h"
#include "app/views/settings/drive/drive_settings_value.h"
#include "app/views/settings/drive/settings_context_value.h"

namespace pelk::app::views::testing {

class DriveSamples : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit DriveSamples(QObject* parent = nullptr) : QObject(parent) {}

  // id, name, colour, mounted, myAccess ("manage", "edit", "view"), isGuest, guestEnds (ms),
  // sharedBy, managers (a list), colourLine, colourBusy, teamLoading, savedNote, renamedBy
  // ({ who, name, at (ms) }); used, free, keptOffline, waitingBytes and diskTotal (the default
  // disk's capacity), in bytes; appDefault (the default disk's name), location (a disk's map),
  // locationMissing, storePath, measuring, diskLow, sharedLimitGB, ownLimitGB, maxLimitGB,
  // waitingFiles, keptFolders (how many are kept; without it the list is loading) or kept ({ kind:
  // "loading", "unavailable", "failed" or "loaded", sentence, folders: [{ id, name, bytes, uploading,
  // waitingForSpace }] }); appDefaultFree (bytes), otherDisks (disks' maps), movingTo (a disk's name:
  // a move being checked), mountWhenISignIn, mountWhenComputerStarts; peopleCount,
  // linkCount, teamBytes, onlyDrive, uploadsElsewhere ({ count, device }), retiredUntil (ms) and
  // retiredBy for a retired drive; move, a move's state (drive_samples.cc lists its fields).
  Q_INVOKABLE pelk::app::views::DriveSettingsValue drive(const QVariantMap& fields) const;
  // name, free, total (bytes), isInternal, connected, path.
  Q_INVOKABLE pelk::app::views::DiskChoiceValue disk(const QVariantMap& fields) const;
  // role, signedIn, online, teamLoaded, lastUpdated (ms).
  Q_INVOKABLE pelk::app::views::SettingsContextValue context(const QVariantMap& fields) const;
};

}  // namespace pelk::app::views::testing
