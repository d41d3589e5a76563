#pragma once
// A drive's settings for QML: `driveSettings`, a value wrapping one DriveSettings of the snapshot,
// with the fields the page draws (the On this device tab's among them) and the page's rules asked of that drive: the tabs a role is
// offered, the tab drawn, the header, the lines about people and the colour line after a pick.
// Tabs and roles are their raw names ("general", "owner"); an absent text is "".
//
// Thread-safety: a plain value (GUI thread, as QML reads it).
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/views/settings/drive/disk_choice_value.h"
#include "app/views/settings/drive/kept_state_value.h"
#include "app/views/settings/drive/storage_model_value.h"
#include "app/services/settings/settings_outcome.h"
#include "app/services/settings/model/drive_settings.h"

namespace pelk::app::views {

class DriveSettingsValue {
  Q_GADGET
  QML_VALUE_TYPE(driveSettings)
  Q_PROPERTY(QString id READ id CONSTANT)
  Q_PROPERTY(QString name READ name CONSTANT)
  Q_PROPERTY(QString colour READ colour CONSTANT)
  Q_PROPERTY(bool mounted READ mounted CONSTANT)
  // "manage", "edit", "view"; "" when not known.
  Q_PROPERTY(QString myAccess READ myAccess CONSTANT)
  Q_PROPERTY(bool isGuest READ isGuest CONSTANT)
  // A date, or undefined without an end.
  Q_PROPERTY(QVariant guestEnds READ guestEnds CONSTANT)
  // The workspace that shared the drive; "" for the organization's own.
  Q_PROPERTY(QString sharedBy READ sharedBy CONSTANT)
  Q_PROPERTY(QString managersLine READ managersLine CONSTANT)
  Q_PROPERTY(QString guestLine READ guestLine CONSTANT)
  Q_PROPERTY(QString savedNote READ savedNote CONSTANT)
  // The warning that someone else renamed the drive; "" when nobody did.
  Q_PROPERTY(QString renamedLine READ renamedLine CONSTANT)
  Q_PROPERTY(QString colourLine READ colourLine CONSTANT)
  Q_PROPERTY(bool colourBusy READ colourBusy CONSTANT)
  Q_PROPERTY(bool teamLoading READ teamLoading CONSTANT)
  // The drive's move of its files to another disk (a moveState); undefined when it has none.
  Q_PROPERTY(QVariant move READ move CONSTANT)
  // Where the drive keeps its files on this device (the On this device tab).
  Q_PROPERTY(pelk::app::views::DiskChoiceValue appDefault READ appDefault CONSTANT)
  // A diskChoice, or undefined when not known.
  Q_PROPERTY(QVariant location READ location CONSTANT)
  Q_PROPERTY(bool locationMissing READ locationMissing CONSTANT)
  // diskChoice values, in the snapshot's order.
  Q_PROPERTY(QVariantList otherDisks READ otherDisks CONSTANT)
  Q_PROPERTY(bool measuring READ measuring CONSTANT)
  // Byte counts, as numbers (exact up to 2^53 bytes; the tab words them in C++).
  Q_PROPERTY(double used READ used CONSTANT)
  Q_PROPERTY(double keptOffline READ keptOffline CONSTANT)
  Q_PROPERTY(pelk::app::views::KeptStateValue kept READ kept CONSTANT)
  Q_PROPERTY(bool mountWhenISignIn READ mountWhenISignIn CONSTANT)
  Q_PROPERTY(bool mountWhenComputerStarts READ mountWhenComputerStarts CONSTANT)

 public:
  DriveSettingsValue() = default;
  explicit DriveSettingsValue(DriveSettings drive) : drive_(std::move(drive)) {}
  const DriveSettings& value() const { return drive_; }

  QString id() const { return QString::fromStdString(drive_.id); }
  QString name() const { return QString::fromStdString(drive_.name); }
  QString colour() const { return QString::fromStdString(drive_.colour); }
  bool mounted() const { return drive_.mounted; }
  QString myAccess() const;
  bool isGuest() const { return drive_.isGuest; }
  QVariant guestEnds() const;
  QString sharedBy() const { return QString::fromStdString(drive_.sharedBy.value_or("")); }
  QString managersLine() const;
  QString guestLine() const;
  QString savedNote() const { return QString::fromStdString(drive_.savedNote.value_or("")); }
  QString renamedLine() const;
  QString colourLine() const { return QString::fromStdString(drive_.colourLine); }
  bool colourBusy() const { return drive_.colourBusy; }
  bool teamLoading() const { return drive_.teamLoading; }
  QVariant move() const;
  DiskChoiceValue appDefault() const { return DiskChoiceValue(drive_.appDefault); }
  QVariant location() const;
  bool locationMissing() const { return drive_.locationMissing; }
  QVariantList otherDisks() const;
  bool measuring() const { return drive_.measuring; }
  double used() const { return static_cast<double>(drive_.used); }
  double keptOffline() const { return static_cast<double>(drive_.keptOffline); }
  KeptStateValue kept() const { return KeptStateValue(drive_.kept); }
  bool mountWhenISignIn() const { return drive_.mountWhenISignIn; }
  bool mountWhenComputerStarts() const { return drive_.mountWhenComputerStarts; }

  // The tab column's rows for the role: [{ value, title, symbol }], in the column's order.
  Q_INVOKABLE QVariantList tabs(const QString& role) const;
  // The tab drawn when `asked` is asked for: it when the role is offered it, else "general".
  Q_INVOKABLE QString shownTab(const QString& asked, const QString& role) const;
  // The drive id, "-" and the tab: a new one starts the scrolled content afresh.
  Q_INVOKABLE QString tabIdentity(const QString& tab) const;
  Q_INVOKABLE QString headerLine(const QString& tab) const;
  Q_INVOKABLE QString headerSymbol(const QString& tab) const;
  // The colour line for the page's picks (`picked` a colour name, or null/undefined for none): a
  // settingsOutcome, or undefined before any accepted pick.
  Q_INVOKABLE QVariant colourOutcome(const QVariant& picked, int accepted, bool begun) const;
  Q_INVOKABLE QString shownColour(const QVariant& picked, int accepted, bool begun) const;
  // The storage bar's figures with the limit in force (whole GB; null/undefined for none).
  Q_INVOKABLE pelk::app::views::StorageModelValue storage(const QVariant& limitGB) const;

  // The Danger zone. A retire state travels to QML as { kind: "idle", "waiting", "retired",
  // "failed", "retiring", "unsure" or "noLongerAllowed", files, until (ms), by, sentence }.
  // Everything the tab draws for the shown state (`local`, else the snapshot's): { rows: [{ symbol,
  // value, line }], timeline: { fraction, left, middle, right }, button: { label, enabled, soon },
  // access, state (each a notice { text, tone, action, actionLabel } or null) }.
  Q_INVOKABLE QVariantMap dangerZone(const QVariant& local, bool signedIn, bool online, bool retireSoon,
                                     const QDateTime& now) const;
  // The retire confirmation's fields, as a ConfirmHost asks them.
  Q_INVOKABLE QVariantMap retireQuestion() const;
  // Where the service's answer to the retire leaves the tab: { state, outcome (a settingsOutcome,
  // or undefined: the outcome shown stays) }.
  Q_INVOKABLE QVariantMap afterRetire(const pelk::app::views::SettingsOutcome& answer, const QDateTime& now) const;
  // The same, for the confirmation's "Wait for them".
  Q_INVOKABLE QVariantMap waitingForUploads() const;

  bool operator==(const DriveSettingsValue& other) const { return drive_ == other.drive_; }

 private:
  DriveSettings drive_;
};

}  // namespace pelk::app::views
