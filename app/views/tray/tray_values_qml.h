#pragma once
// The tray's values for QML, made from the plain rules of model/ so the views only lay out and bind:
//   trayTransfer    one transfer row: its title, tooltip, texts, progress, bar tint, glyph and action
//   trayElsewhere   an upload another device makes: title, tooltip, drive, line, progress, stalled
//   trayGroup       an up or down group of the activity plan: title, line, progress, tint, its rows
//                   (the first 8, and the "and N more" text)
//   trayOpen        a file open on another device: title, tooltip, drive, line, avatar name, the
//                   detail against a time and the "Ask" hint
//   trayPresence    the answer about files open elsewhere: its distinct rows and unavailable text
//   trayAccount     the header's account with the texts derived from it
// and the TrayValues singleton: the plan of a list of rows, the tab texts, the percentage, the
// account menu's items and arrows, the context menus (EntryMenu entries whose choice calls back
// into QML), and makers of each value from a plain object, for tests and pictures.
//
// Thread-safety: GUI thread (QML).

#include <QDateTime>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/models/presence_answer.h"
#include "app/models/transfer.h"
#include "app/spine/daemon/drive_records.h"
#include "app/views/tray/model/tray_account.h"
#include "app/models/tray_activity_plan.h"
#include "app/views/tray/model/tray_drive.h"
#include "app/views/tray/tray_trash_value_qml.h"

namespace pelk::app::views {

class TrayTransferValue {
  Q_GADGET
  QML_VALUE_TYPE(trayTransfer)
  Q_PROPERTY(QString id READ id CONSTANT)
  Q_PROPERTY(QString drive READ drive CONSTANT)
  Q_PROPERTY(QString path READ path CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString help READ help CONSTANT)
  Q_PROPERTY(QString detail READ detail CONSTANT)
  Q_PROPERTY(QString detailLine READ detailLine CONSTANT)
  Q_PROPERTY(double fraction READ fraction CONSTANT)
  Q_PROPERTY(QString tint READ tint CONSTANT)
  Q_PROPERTY(bool live READ live CONSTANT)
  Q_PROPERTY(QString glyphBadge READ glyphBadge CONSTANT)
  Q_PROPERTY(QVariant glyphProgress READ glyphProgress CONSTANT)
  Q_PROPERTY(bool glyphPaused READ glyphPaused CONSTANT)
  Q_PROPERTY(QString action READ action CONSTANT)
  Q_PROPERTY(QString actionTitle READ actionTitle CONSTANT)

 public:
  TrayTransferValue() = default;
  explicit TrayTransferValue(models::Transfer row) : row_(std::move(row)) {}
  const models::Transfer& value() const { return row_; }

  QString id() const;
  QString drive() const { return QString::fromStdString(row_.drive); }
  QString path() const { return QString::fromStdString(row_.path); }
  QString title() const;
  QString help() const;
  // done + " of " + size
  QString detail() const;
  // the transfers model's line for the row
  QString detailLine() const;
  double fraction() const;
  QString tint() const;
  // the measured rate is above 0
  bool live() const;
  QString glyphBadge() const;
  QVariant glyphProgress() const;
  bool glyphPaused() const;
  // the raw value of the row's one action, empty without
  QString action() const;
  QString actionTitle() const;

  bool operator==(const TrayTransferValue& other) const { return row_ == other.row_; }

 private:
  models::Transfer row_;
};

class TrayElsewhereValue {
  Q_GADGET
  QML_VALUE_TYPE(trayElsewhere)
  Q_PROPERTY(QString id READ id CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString help READ help CONSTANT)
  Q_PROPERTY(QString drive READ drive CONSTANT)
  Q_PROPERTY(QString line READ line CONSTANT)
  Q_PROPERTY(double fraction READ fraction CONSTANT)
  Q_PROPERTY(bool stalled READ stalled CONSTANT)

 public:
  TrayElsewhereValue() = default;
  explicit TrayElsewhereValue(models::UploadFromElsewhere row) : row_(std::move(row)) {}

  QString id() const;
  QString title() const;
  QString help() const;
  QString drive() const { return QString::fromStdString(row_.drive); }
  QString line() const { return QString::fromStdString(row_.line); }
  double fraction() const;
  // stalled, or its device silent
  bool stalled() const { return row_.state != models::UploadFromElsewhere::State::progressing; }

  bool operator==(const TrayElsewhereValue& other) const { return row_ == other.row_; }

 private:
  models::UploadFromElsewhere row_;
};

class TrayGroupValue {
  Q_GADGET
  QML_VALUE_TYPE(trayGroup)
  Q_PROPERTY(QString id READ id CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString line READ line CONSTANT)
  Q_PROPERTY(double fraction READ fraction CONSTANT)
  Q_PROPERTY(bool live READ live CONSTANT)
  Q_PROPERTY(QString tint READ tint CONSTANT)
  Q_PROPERTY(QString badge READ badge CONSTANT)
  Q_PROPERTY(int count READ count CONSTANT)
  Q_PROPERTY(QVariantList shown READ shown CONSTANT)
  Q_PROPERTY(QString more READ more CONSTANT)
  Q_PROPERTY(QString accessibleLabel READ accessibleLabel CONSTANT)

 public:
  TrayGroupValue() = default;
  explicit TrayGroupValue(TrayActivityPlan::Group group) : group_(std::move(group)) {}

  // "up" or "down"
  QString id() const;
  QString title() const { return QString::fromStdString(group_.title()); }
  QString line() const { return QString::fromStdString(group_.line()); }
  double fraction() const { return group_.fraction(); }
  // a rate above 0
  bool live() const;
  QString tint() const;
  // the summary's mark: "uploading" or "downloading"
  QString badge() const;
  int count() const { return static_cast<int>(group_.rows.size()); }
  // the rows an open group lists: the first 8, as trayTransfer values
  QVariantList shown() const;
  // "and 3 more", empty while every row is listed
  QString more() const;
  QString accessibleLabel() const;

  bool operator==(const TrayGroupValue& other) const { return group_ == other.group_; }

 private:
  TrayActivityPlan::Group group_;
};

class TrayOpenValue {
  Q_GADGET
  QML_VALUE_TYPE(trayOpen)
  Q_PROPERTY(QString id READ id CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString help READ help CONSTANT)
  Q_PROPERTY(QString drive READ drive CONSTANT)
  Q_PROPERTY(QString line READ line CONSTANT)
  Q_PROPERTY(QString avatarName READ avatarName CONSTANT)
  Q_PROPERTY(QString ask READ ask CONSTANT)

 public:
  TrayOpenValue() = default;
  explicit TrayOpenValue(OpenElsewhere row) : row_(std::move(row)) {}

  // the row's identity in lists
  QString id() const;
  // the file's name, and drive + ": " + path
  QString title() const;
  QString help() const;
  QString drive() const { return QString::fromStdString(row_.drive); }
  QString line() const;
  // the person, else the device
  QString avatarName() const;
  // "Ask " + the holder, empty when nobody is to be asked
  QString ask() const;
  // the line, and for a live row " · Since " + the day of since against `now`
  Q_INVOKABLE QString detail(const QDateTime& now) const;

  bool operator==(const TrayOpenValue& other) const { return row_ == other.row_; }

 private:
  OpenElsewhere row_;
};

class TrayPresenceValue {
  Q_GADGET
  QML_VALUE_TYPE(trayPresence)
  Q_PROPERTY(int rows READ rows CONSTANT)
  Q_PROPERTY(QVariantList shown READ shown CONSTANT)
  Q_PROPERTY(bool isUnavailable READ isUnavailable CONSTANT)
  Q_PROPERTY(QString unavailable READ unavailable CONSTANT)

 public:
  TrayPresenceValue() = default;
  explicit TrayPresenceValue(PresenceAnswer answer) : answer_(std::move(answer)) {}

  // the distinct files open elsewhere: how many, and as trayOpen values in presence order
  int rows() const;
  QVariantList shown() const;
  // the daemon had no presence to give; `unavailable` is its sentence, in the application's words
  bool isUnavailable() const { return answer_.unavailable.has_value(); }
  QString unavailable() const;

  bool operator==(const TrayPresenceValue& other) const { return answer_ == other.answer_; }

 private:
  PresenceAnswer answer_;
};

class TrayAccountValue {
  Q_GADGET
  QML_VALUE_TYPE(trayAccount)
  Q_PROPERTY(QString name READ name CONSTANT)
  Q_PROPERTY(QString email READ email CONSTANT)
  Q_PROPERTY(QUrl picture READ picture CONSTANT)
  Q_PROPERTY(QString line READ line CONSTANT)
  Q_PROPERTY(bool lineIsStatus READ lineIsStatus CONSTANT)
  Q_PROPERTY(QString role READ role CONSTANT)
  Q_PROPERTY(bool offline READ offline CONSTANT)
  Q_PROPERTY(QString photoName READ photoName CONSTANT)
  Q_PROPERTY(QString identityName READ identityName CONSTANT)
  Q_PROPERTY(QString menuSubtitle READ menuSubtitle CONSTANT)
  Q_PROPERTY(QString workspace READ workspace CONSTANT)
  Q_PROPERTY(QString workspaceRole READ workspaceRole CONSTANT)

 public:
  TrayAccountValue() = default;
  explicit TrayAccountValue(TrayAccount account) : account_(std::move(account)) {}
  const TrayAccount& value() const { return account_; }

  QString name() const { return QString::fromStdString(account_.name); }
  QString email() const { return QString::fromStdString(account_.email); }
  QUrl picture() const;
  // the header's line and the role beside it
  QString line() const;
  bool lineIsStatus() const;
  QString role() const;
  bool offline() const { return account_.offline; }
  QString photoName() const;
  QString identityName() const;
  QString menuSubtitle() const;
  // the one workspace's name and role, empty otherwise
  QString workspace() const;
  QString workspaceRole() const;

  bool operator==(const TrayAccountValue& other) const { return account_ == other.account_; }

 private:
  TrayAccount account_;
};

class TrayValues : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit TrayValues(QObject* parent = nullptr) : QObject(parent) {}

  // From { drive, fileID, size, local, owed, flags, path, stop, bytesPerSecond, sessionEnded,
  // landing: { state ("finishing", ...), prepared, why } }; left out fields take a row's defaults.
  Q_INVOKABLE pelk::app::views::TrayTransferValue transfer(const QVariantMap& fields) const;
  // From { drive, fileID, size, sent, state ("progressing", "stalled", "silent"), device, path, line }.
  Q_INVOKABLE pelk::app::views::TrayElsewhereValue elsewhere(const QVariantMap& fields) const;
  // From { open: number of files open elsewhere, or rows: [fields of open()], unavailable: text }.
  Q_INVOKABLE pelk::app::views::TrayPresenceValue presence(const QVariantMap& fields) const;
  // From { drive, fileID, state ("live", "stale"), mine, since (Date), person, device, path }.
  Q_INVOKABLE pelk::app::views::TrayOpenValue open(const QVariantMap& fields) const;
  // From { name, email, picture, status, offline, workspaces: [{ id, name, email, role }] }.
  Q_INVOKABLE pelk::app::views::TrayAccountValue account(const QVariantMap& fields) const;

  // { attention: [trayTransfer], groups: [trayGroup] } of a list of trayTransfer values.
  Q_INVOKABLE QVariantMap plan(const QVariantList& rows) const;

  // "activity", "drives", "share", "trash".
  Q_INVOKABLE QStringList tabs() const;
  Q_INVOKABLE QString tabTitle(const QString& tab) const;
  // The count a tab's chip shows (undefined for none) and its tooltip, from the tab's count or
  // undefined.
  Q_INVOKABLE QVariant chipCount(const QVariant& count) const;
  Q_INVOKABLE QString tabHelp(const QString& tab, const QVariant& count) const;
  Q_INVOKABLE QString percentText(double fraction) const;
  // What the main window's transfers pill sums up of a list of trayTransfer values: {up, down
  // (each {count, fraction, lead}, or undefined without rows), attention (a count), attentionText
  // ("1 needs you"), attentionLead, percent (undefined when the rows hold no bytes)}.
  Q_INVOKABLE QVariantMap pill(const QVariantList& rows) const;
  // "2 moving", empty for none: the transfers tray's count line.
  Q_INVOKABLE QString movingText(int rows) const;
  // The line over the kept copies of saves that never reached their drive and its two buttons.
  Q_INVOKABLE QString neverLandedLine(int copies) const;
  Q_INVOKABLE QString keepBesideTitle(int copies) const;
  Q_INVOKABLE QString discardTitle(int copies) const;

  // [{ symbol, title, divided, shortcut, command }]
  Q_INVOKABLE QVariantList accountMenu(bool offersSignOut) const;
  // The highlight after an arrow: `current` an index or undefined.
  Q_INVOKABLE int nextHighlight(const QVariant& current, int step, int count) const;

  // EntryMenu entries. Each choice calls `choose` with the item's command, the row's action, or
  // nothing (the summary's toggle).
  Q_INVOKABLE QVariantList accountContextMenu(bool offersSignOut, const QJSValue& choose) const;
  Q_INVOKABLE QVariantList attentionMenu(const QString& action, const QJSValue& choose) const;
  Q_INVOKABLE QVariantList summaryMenu(bool open, const QJSValue& toggle) const;

  // The drive row's controls in a state ("mounted", …) with the hover controls out or not: a map
  // of finder, settings and action, each {button, opacity, enabled, symbol, tint, filled,
  // tooltip, label}; and the ghost's dimming and opacity.
  Q_INVOKABLE QVariantMap driveControls(const QString& state, bool shown, const QString& name) const;
  Q_INVOKABLE bool driveDimmed(const QString& state) const;
  Q_INVOKABLE double ghostOpacity(bool dark) const;
  // The row's context menu; a choice calls back with the row action's name.
  Q_INVOKABLE QVariantList driveMenu(const QString& state, const QString& name, const QJSValue& choose) const;

  // What the reach line shows of a drive's reach {state, seconds, reason, stale, staleSeconds,
  // refusal} (the names of Reach's cases): {headline ("" none), trouble, symbol, tint ("danger",
  // "warning", "secondary"), signIn, reason ("" none), staleLine ("" none), stale}.
  Q_INVOKABLE QVariantMap reachLine(const QVariantMap& fields) const;
  // The same of a Reach, for C++ that hands the line to QML.
  static QVariantMap reachLineOf(const Reach& reach);
  // A recent place's context menu: "Open " + its last component, with the folder symbol.
  Q_INVOKABLE QVariantList recentMenu(const QString& path, const QJSValue& open) const;

  // The share tab for a phase ("ready", …; an unknown one as "unavailable"), the failure's message
  // and the links ({id, life ("live", "turnedOff", "expired", "removed")} and whatever their row
  // reads): {offline, empty ({symbol, title, message}, or undefined), rows (the links listed),
  // allLinks ("" without the row)}.
  Q_INVOKABLE QVariantMap share(const QString& phase, const QString& message, const QVariantList& links) const;
  // Of a Trash of `rows` listed rows, `more` when it holds more: {shown, footer ("" none)}.
  Q_INVOKABLE QVariantMap trashList(int rows, bool more) const;
  // From { fileID, size, deletedAt (ms), actor, path }.
  Q_INVOKABLE pelk::app::views::TrayTrashValue trashItem(const QVariantMap& fields) const;
  // A trash row's context menu: "Restore", disabled while `busy`.
  Q_INVOKABLE QVariantList trashMenu(bool busy, const QJSValue& restore) const;
};

}  // namespace pelk::app::views
