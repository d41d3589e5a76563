/*
 * Turns one organization tab's loaded state and unsaved edits into the map the page draws, and
 * sends its saves to the settings service. A call from the page changes a member and emits
 * changed(), after which view() works the map out again from the members, with nothing cached.
 * Edits are optionals laid over the loaded organization, so an empty one lets the loaded value
 * show. The saves go through run(), which holds the saving flag, keeps the outcome and, on
 * success, drops the edits and loads again. The calls that find no service, or need a loaded
 * organization and have none, return without a word.
 */
#include "app/views/team/team_settings_controller.h"

#include <QVariantList>

#include "app/views/settings/drive/settings_context_value.h"
#include "app/services/settings/model/settings_lines.h"
#include "app/services/settings/outcome_tone.h"
#include "app/views/settings/places/places_live.h"
#include "app/views/team/model/org_rules.h"

namespace pelk::app::views {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// Takes the length from the view, since a string_view need not end in a null character.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The page's way to say "no number" is undefined or null, and both come back as none. The ok flag
// keeps text that doesn't parse from turning into 0: 100 gives 100, null gives none, "abc" gives
// none.
std::optional<int64_t> wholeOrNone(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  bool ok = false;
  const qlonglong n = value.toLongLong(&ok);
  return ok ? std::optional<int64_t>(n) : std::nullopt;
}


// One menu entry. An empty QVariant as the value stands for the choice without a number, such as
// "Automatic"; handed back to a setter, it becomes none again in wholeOrNone.
QVariantMap item(const std::string& label, const QVariant& value, bool enabled = true) {
  return {{"label", q(label)}, {"value", value}, {"enabled", enabled}};
}

// These lines go beside a control only while the service's soon() names its feature. Otherwise the
// help is empty, except the mark's, which then speaks of the Owner.
constexpr const char* kRenameSoon =
    "Renaming the organization from the app arrives in a later version. Its name didn\u2019t change.";
constexpr const char* kMarkSoon = "Choosing the organization\u2019s mark arrives in a later version. Nothing changed.";
constexpr const char* kDefaultsSoon = "Defaults for new drives and devices arrive in a later version. Nothing changed.";
constexpr const char* kPolicySoon =
    "The share-link policy arrives with share links, in a later version. Nothing changed.";
constexpr const char* kBillingSoon = "Billing arrives on the web in a later version. Nothing was charged or changed.";
constexpr const char* kTransferSoon = "Transferring ownership arrives in a later version. Nobody\u2019s role changed.";

}  // namespace

// The system clock serves until setClock replaces it. It is read when view() makes the Activity
// rows, so their times are worked out against the moment of drawing.
TeamSettingsController::TeamSettingsController(QObject* parent)
    : QObject(parent), now_([] { return std::chrono::system_clock::now(); }) {}

TeamSettingsController::~TeamSettingsController() = default;

// Replacing the live object doesn't reset the tab: a state already loaded or failed stays, and so
// do the edits. Only a begun tab with no start state that is still loading asks again here.
void TeamSettingsController::setLive(QObject* live) {
  if (live == live_) return;
  live_ = live;
  // The old object's connection goes first, or its snapshots would go on redrawing this tab. On
  // the first call the connection is empty and this does nothing.
  disconnect(watch_);
  // Who is looking follows the snapshot; any object with the same members (a scene) stands in.
  if (live_ && live_->metaObject()->indexOfSignal("snapshotChanged()") >= 0)
    watch_ = connect(live_, SIGNAL(snapshotChanged()), this, SIGNAL(changed()));
  // A tab that began before its live object arrived loads now.
  if (begun_ && !start_ && std::holds_alternative<OrgState::Loading>(state_.value)) load();
  // Both signals are needed: inputsChanged for the property itself, changed because the service
  // and who is looking may now come from another object.
  emit inputsChanged();
  emit changed();
}

// Nothing in view() reads the places, so only the property's own signal is sent.
void TeamSettingsController::setPlaces(QObject* places) {
  if (places == places_) return;
  places_ = places;
  emit inputsChanged();
}

QString TeamSettingsController::tab() const { return q(rawValue(tab_)); }

// A name that isn't a tab leaves the current one. The loaded state and the edits stay as they are;
// the switch only decides which part of the view is filled.
void TeamSettingsController::setTab(const QString& tab) {
  const std::optional<TeamTab> named = teamTabFromRaw(tab.toStdString());
  if (!named || *named == tab_) return;
  tab_ = *named;
  emit inputsChanged();
  emit changed();
}

// Give the service before begin(): unlike setLive, this doesn't start a load for a tab that has
// already begun.
void TeamSettingsController::setService(SettingsService* service) {
  service_ = service;
  emit changed();
}

void TeamSettingsController::setContext(SettingsContext context) {
  context_ = std::move(context);
  emit changed();
}

// Before begin() the start is only kept. Clearing it after begin() leaves the shown state alone
// and loads nothing.
void TeamSettingsController::setStart(std::optional<OrgState> start) {
  start_ = std::move(start);
  // The start is the tab's state whenever it changes, as it is when the tab begins.
  if (begun_ && start_) {
    // A copy, so that a later retry can replace the state while the start stays as given.
    state_ = *start_;
    emit changed();
  }
}

void TeamSettingsController::setClock(std::function<std::chrono::system_clock::time_point()> now) {
  now_ = std::move(now);
  emit changed();
}

// The service given directly wins, then the live object's. Both are held by QPointer, so one that
// has been destroyed reads as null and the search goes on. The result can be null, which load(),
// soon(), run() and openBilling() check.
SettingsService* TeamSettingsController::service() const {
  if (service_) return service_;
  if (!live_) return nullptr;
  if (auto* places = qobject_cast<PlacesLive*>(live_.data())) return &places->service();
  return qobject_cast<SettingsService*>(live_->property("service").value<QObject*>());
}

// Looks in the same order as service(). With neither a given context nor a live object, a default
// one is returned, so view() can be read before anything is set.
SettingsContext TeamSettingsController::context() const {
  if (context_) return *context_;
  if (!live_) return SettingsContext{};
  if (auto* places = qobject_cast<PlacesLive*>(live_.data())) return places->settingsContext().value();
  return live_->property("settingsContext").value<SettingsContextValue>().value();
}

// Without a service the set is empty, so the view marks nothing as still to come.
std::set<SettingsSoon> TeamSettingsController::soon() const {
  SettingsService* s = service();
  return s ? s->soon() : std::set<SettingsSoon>{};
}

// Points into state_, so it holds only until the next answer replaces the state. The save methods
// copy what they send before they call run().
const OrgSettings* TeamSettingsController::org() const {
  const auto* loaded = std::get_if<OrgState::Loaded>(&state_.value);
  return loaded ? &loaded->settings : nullptr;
}

// Works once; later calls do nothing. If no service is there yet, load() returns at once and
// setLive picks it up when the live object arrives.
void TeamSettingsController::begin() {
  if (begun_) return;
  begun_ = true;
  if (start_) {
    state_ = *start_;
    emit changed();
    return;
  }
  load();
}

void TeamSettingsController::retry() { load(); }

// The state isn't set back to loading, so whatever is shown stays until the answer replaces it.
// The answer may outlive the controller, so it goes through a QPointer and not through `this`.
void TeamSettingsController::load() {
  SettingsService* s = service();
  if (!s) return;
  QPointer<TeamSettingsController> self(this);
  s->loadOrganization([self](const OrgState& answer) {
    if (!self) return;
    self->state_ = answer;
    emit self->changed();
  });
}

// The operations call service() without a check of their own and rely on the one here.
void TeamSettingsController::run(std::function<void(SettingsAnswer)> operation) {
  if (!service()) return;
  // Set before the operation is called: if the answer came within that call, setting it afterwards
  // would leave the tab saving for good.
  saving_ = true;
  emit changed();
  QPointer<TeamSettingsController> self(this);
  operation([self](const SettingsOutcome& outcome) {
    if (!self) return;
    self->saving_ = false;
    self->outcome_ = outcome;
    // A failed or offline answer leaves the edits for another try. Success drops all four, not
    // only the saved one: with 7 guests typed and then the defaults saved, the 7 goes too. Until
    // the new load answers, the values loaded earlier show.
    if (outcome.succeeded()) {
      self->name_.reset();
      self->defaults_.reset();
      self->guests_.reset();
      self->policy_.reset();
      // The saved values are the organization's now: read them, so the tab shows what its line says.
      self->load();
    }
    emit self->changed();
  });
}

// ---- General ----

void TeamSettingsController::typeName(const QString& text) {
  // The edit is kept even when it equals the saved name. Whether it can be saved is decided in
  // generalView, which compares the two.
  name_ = keptName(text.toStdString());
  emit changed();
}

void TeamSettingsController::saveName() {
  const OrgSettings* o = org();
  if (!o) return;
  // Copied into the operation, because success resets name_. Without an edit the loaded name is
  // sent.
  const std::string shown = name_.value_or(o->name);
  run([this, shown](SettingsAnswer a) { service()->renameOrganization(shown, std::move(a)); });
}

// Needs no loaded organization, unlike the other saves, since nothing from it is sent.
void TeamSettingsController::chooseMark() {
  run([this](SettingsAnswer a) { service()->setMark(std::move(a)); });
}

// Starts from the edit so far, so picks add up. editOf then compares with the loaded defaults:
// when storage is automatic, picking 100 makes an edit, and picking automatic again makes the two
// equal, so defaults_ is empty and the save bar goes.
void TeamSettingsController::editDefaults(const std::function<void(OrgDefaults&)>& change) {
  const OrgSettings* o = org();
  if (!o) return;
  OrgDefaults next = defaults_.value_or(o->defaults);
  change(next);
  defaults_ = editOf(next, o->defaults);
  emit changed();
}

void TeamSettingsController::pickNewDrives(const QString& who) {
  const std::optional<WhoCanOpen> picked = whoCanOpenFromRaw(who.toStdString());
  if (!picked) return;
  editDefaults([&](OrgDefaults& d) { d.newDrives = *picked; });
}

void TeamSettingsController::pickStorage(const QVariant& gigabytes) {
  editDefaults([&](OrgDefaults& d) { d.deviceLimitGB = wholeOrNone(gigabytes); });
}

void TeamSettingsController::pickGuestDays(const QVariant& days) {
  editDefaults([&](OrgDefaults& d) { d.guestDays = wholeOrNone(days); });
}

void TeamSettingsController::cancelDefaults() {
  defaults_.reset();
  emit changed();
}

// All the defaults are sent together, the unchanged ones with their loaded values.
void TeamSettingsController::saveDefaults() {
  const OrgSettings* o = org();
  if (!o) return;
  const OrgDefaults current = defaults_.value_or(o->defaults);
  run([this, current](SettingsAnswer a) { service()->setOrgDefaults(current, std::move(a)); });
}

// Kept even when it equals the loaded count. guestDevicesSavable judges it later, which lets 1 be
// saved where the organization's count is unknown and 1 is merely what shows.
void TeamSettingsController::setGuests(int devices) {
  guests_ = devices;
  emit changed();
}

void TeamSettingsController::saveGuests() {
  const OrgSettings* o = org();
  if (!o) return;
  // The number the Save was drawn beside.
  const int64_t shown = shownGuestDevices(guests_, o->guestDevices);
  run([this, shown](SettingsAnswer a) { service()->setGuestDeviceLimit(shown, std::move(a)); });
}

// ---- Sharing ----

void TeamSettingsController::editPolicy(const std::function<void(LinkPolicy&)>& change) {
  const OrgSettings* o = org();
  if (!o) return;
  LinkPolicy next = policy_.value_or(o->policy);
  change(next);
  policy_ = editOf(next, o->policy);
  emit changed();
}

// The picked audience is left alone. With "anyone" picked, turning this off and on again therefore
// brings back the same policy, and the edit is gone.
void TeamSettingsController::setExternal(bool on) {
  editPolicy([on](LinkPolicy& p) { p.external = on; });
}

void TeamSettingsController::setAudience(const QString& audience) {
  const std::optional<LinkAudience> picked = linkAudienceFromRaw(audience.toStdString());
  if (!picked) return;
  editPolicy([&](LinkPolicy& p) { p.audience = *picked; });
}

void TeamSettingsController::setMaxDays(const QVariant& days) {
  editPolicy([&](LinkPolicy& p) { p.maxDays = wholeOrNone(days); });
}

void TeamSettingsController::setRequirePassword(bool on) {
  editPolicy([on](LinkPolicy& p) { p.requirePassword = on; });
}

void TeamSettingsController::setDownloads(bool on) {
  editPolicy([on](LinkPolicy& p) { p.downloads = on; });
}

void TeamSettingsController::cancelPolicy() {
  policy_.reset();
  emit changed();
}

void TeamSettingsController::savePolicy() {
  const OrgSettings* o = org();
  if (!o) return;
  const LinkPolicy current = policy_.value_or(o->policy);
  run([this, current](SettingsAnswer a) { service()->setLinkPolicy(current, std::move(a)); });
}

// ---- Plan ----

void TeamSettingsController::openBilling() {
  SettingsService* s = service();
  if (!s) return;
  QPointer<TeamSettingsController> self(this);
  s->openBilling([self](const SettingsOutcome& outcome) {
    if (!self) return;
    self->outcome_ = outcome;
    emit self->changed();
  });
}

// Called by name, so the places object must have an invokable method or slot spelled exactly so.
// Without places the press does nothing; newDrive() works the same way.
void TeamSettingsController::transfer() {
  if (places_) QMetaObject::invokeMethod(places_, "transfer");
}

void TeamSettingsController::newDrive() {
  if (places_) QMetaObject::invokeMethod(places_, "newDrive");
}

// ---- The view ----

QVariantMap TeamSettingsController::view() const {
  // Read once and handed to the parts, so the whole map speaks of the same person and connection.
  const SettingsContext who = context();
  const bool runs = runsTheTeam(who.role);
  QVariantMap v;
  v["header"] = QVariantMap{{"symbol", q(symbol(tab_))},
                            {"title", q(title(tab_))},
                            {"line", q("Applies to everyone in " + who.orgName + ".")}};
  v["runs"] = runs;
  v["memberLine"] = q(who.orgName + "\u2019s settings are for its Owner and Admins.");
  v["drivesCard"] = runs && tab_ == TeamTab::general && new_drive_given_;
  v["offline"] = !who.online;
  v["offlineLine"] = SettingsContextValue(who).offlineLine();
  v["saving"] = saving_;
  // An empty QVariant until the first outcome; after that the latest one stays until another
  // replaces it.
  v["outcome"] = outcome_ ? QVariant(QVariantMap{{"text", outcome_->sentence()}, {"tone", outcomeToneName(outcome_)}})
                          : QVariant();
  const char* phase = std::holds_alternative<OrgState::Loaded>(state_.value)   ? "loaded"
                      : std::holds_alternative<OrgState::Failed>(state_.value) ? "failed"
                                                                                : "loading";
  v["phase"] = phase;
  const auto* failed = std::get_if<OrgState::Failed>(&state_.value);
  v["failed"] = failed ? q(failed->sentence) : QString();
  const OrgSettings* o = org();
  v["general"] = o && tab_ == TeamTab::general ? QVariant(generalView(*o, who)) : QVariant();
  v["sharing"] = o && tab_ == TeamTab::sharing ? QVariant(sharingView(*o, who)) : QVariant();
  v["plan"] = o && tab_ == TeamTab::plan ? QVariant(planView(*o, who)) : QVariant();
  QVariantList rows;
  if (o && tab_ == TeamTab::activity) {
    for (const ActivityRow& r : activityRows(o->activity, now_()))
      rows.push_back(QVariantMap{{"id", q(r.id)}, {"title", q(r.title)}, {"caption", q(r.caption)}, {"divider", r.divider}});
  }
  // A loaded organization without activity gives an empty list, which the page can tell from the
  // null of a tab that hasn't loaded.
  v["activity"] = o && tab_ == TeamTab::activity ? QVariant(rows) : QVariant();
  return v;
}

QVariantMap TeamSettingsController::generalView(const OrgSettings& org, const SettingsContext& who) const {
  const std::set<SettingsSoon> later = soon();
  const bool owner = who.role == TeamRole::owner;
  const bool renameSoon = later.count(SettingsSoon::renameOrg) > 0;
  const bool markSoon = later.count(SettingsSoon::mark) > 0;
  const bool defaultsSoon = later.count(SettingsSoon::orgDefaults) > 0;
  const std::string shownName = name_.value_or(org.name);
  const OrgDefaults current = defaults_.value_or(org.defaults);

  QVariantList storage{item("Automatic", QVariant())};
  // The cast is there because int64_t is plain long on some platforms, where QVariant's
  // constructors would be ambiguous.
  for (int64_t gb : {50, 100, 250, 500}) storage.push_back(item(storageLimitLabel(gb), static_cast<qlonglong>(gb)));
  QVariantList days;
  for (int64_t d : {7, 30, 90}) days.push_back(item(guestAccessLabel(d), static_cast<qlonglong>(d)));
  days.push_back(item("No end date", QVariant()));

  // A feature still to come outranks role and connection: an Owner who is online still can't
  // change the mark then, and its help tells of the wait instead of who may choose.
  return {
      {"owner", owner},
      {"mark", q(orgMark(shownName))},
      {"savedName", q(org.name)},
      {"name", q(shownName)},
      {"renameSoon", renameSoon},
      {"renameHelp", renameSoon ? QString(kRenameSoon) : QString()},
      {"saveNameTitle", saving_ ? QStringLiteral("Saving\u2026") : QStringLiteral("Save")},
      {"saveNameEnabled", !renameSoon && nameSavable(shownName, org.name, who.online, saving_)},
      {"markSoon", markSoon},
      {"markHelp", markSoon ? QString(kMarkSoon) : owner ? QStringLiteral("Choose a picture for the team")
                                                          : QStringLiteral("Only the Owner changes the mark")},
      {"changeMarkEnabled", !markSoon && owner && who.online},
      {"defaultsSoon", defaultsSoon},
      {"defaultsHelp", defaultsSoon ? QString(kDefaultsSoon) : QString()},
      {"newDrives", q(rawValue(current.newDrives))},
      {"newDrivesLabel", q(newDrivesLabel(current.newDrives))},
      {"newDrivesCaption", q(newDrivesCaption(current.newDrives))},
      {"newDrivesItems", QVariantList{item(newDrivesLabel(WhoCanOpen::everyone), "everyone"),
                                      item(newDrivesLabel(WhoCanOpen::onlyAdded), "onlyAdded")}},
      {"storageLabel", q(storageLimitLabel(current.deviceLimitGB))},
      {"storageItems", storage},
      {"guestDaysLabel", q(guestAccessLabel(current.guestDays))},
      {"guestDaysItems", days},
      {"guestCount", static_cast<qlonglong>(shownGuestDevices(guests_, org.guestDevices))},
      {"guestCaption", owner ? QStringLiteral("From 1 to 50") : QStringLiteral("Only the Owner changes this")},
      {"saveGuestsEnabled", owner && guestDevicesSavable(guests_, org.guestDevices, who.online, saving_)},
      {"defaultsBar", defaults_.has_value()},
      {"saveDefaultsTitle", saving_ ? QStringLiteral("Saving\u2026") : QStringLiteral("Save defaults")},
      {"saveDefaultsEnabled", !saving_ && who.online},
  };
}

QVariantMap TeamSettingsController::sharingView(const OrgSettings& org, const SettingsContext& who) const {
  const bool later = soon().count(SettingsSoon::linkPolicy) > 0;
  const LinkPolicy current = policy_.value_or(org.policy);
  QVariantList days;
  for (int64_t d : {7, 30, 90}) days.push_back(item(maxDaysLabel(d), static_cast<qlonglong>(d)));
  days.push_back(item("No limit", QVariant()));
  // The audience is the stored pick, while its label follows the whole policy. With external links
  // off and "anyone" stored, the label reads "Only people on the team" and the "anyone" entry is
  // disabled.
  return {
      {"soon", later},
      {"help", later ? QString(kPolicySoon) : QString()},
      {"external", current.external},
      {"audience", q(rawValue(current.audience))},
      {"audienceLabel", q(audienceLabel(current))},
      {"audienceItems", QVariantList{item("Anyone with the link", "anyone", current.external),
                                     item("Only people on the team", "team")}},
      {"maxDaysLabel", q(maxDaysLabel(current.maxDays))},
      {"maxDaysItems", days},
      {"requirePassword", current.requirePassword},
      {"downloads", current.downloads},
      {"summary", q(sharingSummary(current))},
      {"editing", policy_.has_value()},
      {"saveTitle", saving_ ? QStringLiteral("Saving\u2026") : QStringLiteral("Save")},
      {"saveEnabled", !saving_ && who.online},
  };
}

// This tab has no edits of its own, so everything comes from the loaded organization: a plan named
// "Team" gives "Team plan".
QVariantMap TeamSettingsController::planView(const OrgSettings& org, const SettingsContext& who) const {
  const std::set<SettingsSoon> later = soon();
  const bool billingSoon = later.count(SettingsSoon::billing) > 0;
  const bool transferSoon = later.count(SettingsSoon::transferOwnership) > 0;
  return {
      {"planTitle", q(org.plan + " plan")},
      {"billingSoon", billingSoon},
      {"billingHelp", billingSoon ? QString(kBillingSoon) : QString()},
      {"billingEnabled", !billingSoon && who.online},
      {"hasAdmins", !org.admins.empty()},
      {"transferSoon", transferSoon},
      {"transferHelp", transferSoon ? QString(kTransferSoon) : QString()},
      {"transferEnabled", !transferSoon && who.online},
  };
}

}  // namespace pelk::app::views
