/*
 * Translates one drive's settings between the C++ rules and QML. Arguments from QML (raw names,
 * variants, dates) are turned into the rules' types, the rules are asked about the wrapped drive,
 * and the answers go back as strings, maps and value types. Nothing here changes the drive: a
 * retire step is returned to the page, which has to pass its state back as `local` for dangerZone
 * to draw it. For that round trip stateFields and stateOf must agree on every kind and key.
 */
#include "app/views/settings/drive/drive_settings_value.h"

#include <QDateTime>
#include <QVariantMap>

#include <algorithm>

#include "app/services/settings/people/access_rules.h"
#include "app/services/settings/confirm_fields.h"
#include "app/views/settings/drive/model/colour_outcome.h"
#include "app/views/settings/drive/model/danger_zone.h"
#include "app/views/settings/drive/model/drive_header.h"
#include "app/views/settings/drive/model/drive_people_lines.h"
#include "app/services/settings/model/drive_tab.h"
#include "app/views/settings/drive/model/drive_tabs_offered.h"
#include "app/views/settings/drive/model/storage_bar_rules.h"
#include "app/views/settings/drive/move_state_value.h"

namespace pelk::app::views {
namespace {

// The length is passed along because a string_view need not end in a null character.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

TeamRole roleOf(const QString& role) { return teamRoleFromText(role.toStdString()); }

// An unknown tab is asked as General, the tab everyone is offered.
DriveTab tabOf(const QString& tab) { return driveTabFromRaw(tab.toStdString()).value_or(DriveTab::general); }

// Both colour methods build their picks here, so the line and the colour shown follow from the
// same reading. Null and undefined leave `picked` unset, which keeps "nothing picked" apart from a
// picked text.
ColourPicks picksOf(const QVariant& picked, int accepted, bool begun) {
  ColourPicks picks;
  if (picked.isValid() && !picked.isNull()) picks.picked = picked.toString().toStdString();
  picks.accepted = accepted;
  picks.begun = begun;
  return picks;
}

}  // namespace

QString DriveSettingsValue::myAccess() const { return drive_.myAccess ? text(rawValue(*drive_.myAccess)) : QString(); }

QVariant DriveSettingsValue::move() const {
  return drive_.move ? QVariant::fromValue(MoveStateValue(*drive_.move)) : QVariant();
}

QVariant DriveSettingsValue::guestEnds() const {
  if (!drive_.guestEnds) return {};
  // QDateTime takes whole milliseconds, so anything finer is cut off: 1,500,900 microseconds
  // become 1500 ms. The date comes out in local time.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(drive_.guestEnds->time_since_epoch());
  return QDateTime::fromMSecsSinceEpoch(ms.count());
}

// The views:: prefix is needed here and in the methods below: inside the class the member's name
// hides the free function of the same name.
QString DriveSettingsValue::managersLine() const { return QString::fromStdString(views::managersLine(drive_.managers)); }
QString DriveSettingsValue::guestLine() const { return QString::fromStdString(views::guestLine(drive_)); }

QString DriveSettingsValue::renamedLine() const {
  return drive_.renamedBy ? QString::fromStdString(renamedByLine(*drive_.renamedBy)) : QString();
}

QVariant DriveSettingsValue::location() const {
  return drive_.location ? QVariant::fromValue(DiskChoiceValue(*drive_.location)) : QVariant();
}

QVariantList DriveSettingsValue::otherDisks() const {
  QVariantList disks;
  for (const DiskChoice& d : drive_.otherDisks) disks.push_back(QVariant::fromValue(DiskChoiceValue(d)));
  return disks;
}

QVariantList DriveSettingsValue::tabs(const QString& role) const {
  QVariantList rows;
  // `value` is the raw name that shownTab, tabIdentity and the header methods take back; title and
  // symbol depend on the tab alone, while the role and the drive decide which rows there are.
  for (DriveTab tab : visibleDriveTabs(roleOf(role), drive_))
    rows.push_back(QVariantMap{{QStringLiteral("value"), text(rawValue(tab))},
                               {QStringLiteral("title"), text(driveTabLabel(tab))},
                               {QStringLiteral("symbol"), text(driveTabSymbol(tab))}});
  return rows;
}

QString DriveSettingsValue::shownTab(const QString& asked, const QString& role) const {
  const std::optional<DriveTab> tab = driveTabFromRaw(asked.toStdString());
  // An unknown name goes straight to General without asking the rules; a known one is still
  // checked against the role and this drive.
  return text(rawValue(tab ? views::shownTab(*tab, roleOf(role), drive_) : DriveTab::general));
}

QString DriveSettingsValue::tabIdentity(const QString& tab) const {
  // An unknown tab has the same identity as "general", so going from one to the other doesn't
  // start the content afresh.
  return QString::fromStdString(shownTabIdentity(drive_, tabOf(tab)));
}

QString DriveSettingsValue::headerLine(const QString& tab) const {
  return QString::fromStdString(views::headerLine(drive_, tabOf(tab)));
}

QString DriveSettingsValue::headerSymbol(const QString& tab) const {
  return QString::fromStdString(views::headerSymbol(drive_, tabOf(tab)));
}

QVariant DriveSettingsValue::colourOutcome(const QVariant& picked, int accepted, bool begun) const {
  const std::optional<SettingsOutcome> outcome = views::colourOutcome(drive_, picksOf(picked, accepted, begun));
  return outcome ? QVariant::fromValue(*outcome) : QVariant();
}

QString DriveSettingsValue::shownColour(const QVariant& picked, int accepted, bool begun) const {
  return QString::fromStdString(views::shownColour(drive_, picksOf(picked, accepted, begun)));
}

StorageModelValue DriveSettingsValue::storage(const QVariant& limitGB) const {
  std::optional<uint64_t> limit;
  // Only null or undefined means no limit. A 0 is still passed through limitBytes and reaches the
  // model as a limit that is set.
  if (limitGB.isValid() && !limitGB.isNull())
    limit = limitBytes(limitGB.toLongLong());
  return StorageModelValue(StorageModel::fromDrive(drive_, limit));
}

namespace {

// The inverse of millisOf, to the millisecond: a time that travels to QML and back loses only its
// finer part.
DangerClock momentOf(const QDateTime& t) { return DangerClock(std::chrono::milliseconds(t.toMSecsSinceEpoch())); }
qint64 millisOf(DangerClock t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// Each kind written here is read back by stateOf. A new alternative of RetireState needs an
// overload here to compile, but nothing forces a branch in stateOf: without one the state reads as
// none and dangerZone falls back to the snapshot's.
QVariantMap stateFields(const RetireState& state) {
  struct Fields {
    QVariantMap operator()(const RetireState::Waiting& w) const {
      return {{QStringLiteral("kind"), QStringLiteral("waiting")}, {QStringLiteral("files"), qint64(w.files)}};
    }
    QVariantMap operator()(const RetireState::Retired& r) const {
      QVariantMap m{{QStringLiteral("kind"), QStringLiteral("retired")}, {QStringLiteral("until"), millisOf(r.until)}};
      // The key is left out when nobody is named, so QML reads undefined rather than an empty
      // name.
      if (r.by) m.insert(QStringLiteral("by"), QString::fromStdString(*r.by));
      return m;
    }
    QVariantMap operator()(const RetireState::Failed& f) const {
      return {{QStringLiteral("kind"), QStringLiteral("failed")}, {QStringLiteral("sentence"), QString::fromStdString(f.sentence)}};
    }
    QVariantMap operator()(const RetireState::Idle&) const { return {{QStringLiteral("kind"), QStringLiteral("idle")}}; }
    QVariantMap operator()(const RetireState::Retiring&) const { return {{QStringLiteral("kind"), QStringLiteral("retiring")}}; }
    QVariantMap operator()(const RetireState::Unsure&) const { return {{QStringLiteral("kind"), QStringLiteral("unsure")}}; }
    QVariantMap operator()(const RetireState::NoLongerAllowed&) const {
      return {{QStringLiteral("kind"), QStringLiteral("noLongerAllowed")}};
    }
  };
  return std::visit(Fields{}, state.value);
}

// A state as QML holds it; none when it is no state (null, undefined, an unknown kind).
std::optional<RetireState> stateOf(const QVariant& fields) {
  // Null and undefined convert to an empty map, whose kind is "", so they match no branch and end
  // at nullopt.
  const QVariantMap m = fields.toMap();
  const QString kind = m.value(QStringLiteral("kind")).toString();
  if (kind == QLatin1String("waiting")) return RetireState{RetireState::Waiting{m.value(QStringLiteral("files")).toLongLong()}};
  if (kind == QLatin1String("retired")) {
    RetireState::Retired r{DangerClock(std::chrono::milliseconds(m.value(QStringLiteral("until")).toLongLong())), std::nullopt};
    // Asking for the key, not for a non-empty text, mirrors stateFields: an absent `by` stays
    // nullopt, an empty one stays an empty name.
    if (m.contains(QStringLiteral("by"))) r.by = m.value(QStringLiteral("by")).toString().toStdString();
    return RetireState{r};
  }
  if (kind == QLatin1String("failed")) return RetireState{RetireState::Failed{m.value(QStringLiteral("sentence")).toString().toStdString()}};
  if (kind == QLatin1String("idle")) return RetireState{RetireState::Idle{}};
  if (kind == QLatin1String("retiring")) return RetireState{RetireState::Retiring{}};
  if (kind == QLatin1String("unsure")) return RetireState{RetireState::Unsure{}};
  if (kind == QLatin1String("noLongerAllowed")) return RetireState{RetireState::NoLongerAllowed{}};
  return std::nullopt;
}

QVariant noticeFields(const std::optional<DangerNotice>& notice) {
  // A variant holding nullptr reaches QML as null; an empty QVariant would arrive as undefined.
  if (!notice) return QVariant::fromValue(nullptr);
  return QVariantMap{{QStringLiteral("text"), QString::fromStdString(notice->text)},
                     {QStringLiteral("tone"), text(toneName(notice->tone))},
                     {QStringLiteral("action"), QString::fromStdString(notice->action)},
                     {QStringLiteral("actionLabel"), QString::fromStdString(notice->actionLabel)}};
}

QVariantMap stepFields(const RetireStep& step) {
  QVariantMap m{{QStringLiteral("state"), stateFields(step.state)}};
  // Without an outcome the key is missing, which QML reads as undefined, the sign to keep the
  // outcome already shown.
  if (step.outcome) m.insert(QStringLiteral("outcome"), QVariant::fromValue(*step.outcome));
  return m;
}

}  // namespace

QVariantMap DriveSettingsValue::dangerZone(const QVariant& local, bool signedIn, bool online, bool retireSoon,
                                           const QDateTime& now) const {
  // The page's own state wins over the snapshot's: with `local` { kind: "retiring" } the tab draws
  // Retiring even while drive_.retire is Idle. A null `local` or an unknown kind gives the
  // snapshot's state.
  const RetireState shown = stateOf(local).value_or(drive_.retire);
  // Taken once, so the timeline and the state notice speak of the same moment. An invalid date
  // stands for the current time.
  const DangerClock at = momentOf(now.isValid() ? now : QDateTime::currentDateTime());
  QVariantList rows;
  // The rows come from the drive alone, so a local state doesn't alter them.
  for (const Consequence& c : retireConsequenceRows(drive_)) {
    rows.push_back(QVariantMap{{QStringLiteral("symbol"), QString::fromStdString(c.symbol)},
                               {QStringLiteral("value"), QString::fromStdString(c.value)},
                               {QStringLiteral("line"), QString::fromStdString(c.line)}});
  }
  const RetireTimeline t = retireTimeline(shown, at);
  // Signing in and the connection affect the button and the access notice, not the timeline or the
  // state notice.
  const RetireButton b = retireButton(shown, signedIn, online, retireSoon);
  return {{QStringLiteral("rows"), rows},
          {QStringLiteral("timeline"), QVariantMap{{QStringLiteral("fraction"), t.fraction},
                                                   {QStringLiteral("left"), QString::fromStdString(t.left)},
                                                   {QStringLiteral("middle"), QString::fromStdString(t.middle)},
                                                   {QStringLiteral("right"), QString::fromStdString(t.right)}}},
          {QStringLiteral("button"), QVariantMap{{QStringLiteral("label"), QString::fromStdString(b.label)},
                                                 {QStringLiteral("enabled"), b.enabled},
                                                 {QStringLiteral("soon"), b.soon}}},
          {QStringLiteral("access"), noticeFields(accessNotice(signedIn, online))},
          {QStringLiteral("state"), noticeFields(stateNotice(shown, drive_.name, at))}};
}

QVariantMap DriveSettingsValue::retireQuestion() const {
  // The question is built from the drive this value holds, without regard to a local state.
  return confirmFields(SettingsConfirm::retireDrive(retiringDriveOf(drive_)));
}

QVariantMap DriveSettingsValue::afterRetire(const SettingsOutcome& answer, const QDateTime& now) const {
  // The step is worked out from the answer and the time alone; neither the drive nor its snapshot
  // state is asked.
  return stepFields(views::afterRetire(answer, momentOf(now.isValid() ? now : QDateTime::currentDateTime())));
}

// Unlike afterRetire this needs no answer from the service: the step follows from the drive as the
// snapshot has it.
QVariantMap DriveSettingsValue::waitingForUploads() const { return stepFields(views::waitingForUploads(drive_)); }

}  // namespace pelk::app::views
