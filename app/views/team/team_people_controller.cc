/*
 * Stands between the live team data and the People page's QML: it keeps one TeamPeopleModel,
 * publishes it as a nested map through view(), and turns clicks into calls on TeamActions. The
 * model comes either from setModel or from a PlacesLive object, and once setModel has been called
 * the live one is no longer read. Clicks do not edit the model; the page changes when a new model
 * arrives and `changed` is emitted. Role changes, suspension, removal and turning links off go
 * through confirm() first, while the rest run at once.
 */
#include "app/views/team/team_people_controller.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVariantList>

#include "app/services/settings/confirm_host_asking.h"
#include "app/services/settings/outcome_tone.h"
#include "app/views/settings/places/places_live.h"
#include "app/models/share_phase.h"
#include "app/views/team/model/person_card_rules.h"
#include "app/views/team/model/team_people_rules.h"

namespace pelk::app::views {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The fields common to a drive wherever it is shown; view() adds the open member's level and line
// on top. A drive with no image gives an empty string, so the key is present either way.
QVariantMap driveMap(const TeamDrive& d) {
  return {{"id", q(d.id)}, {"name", q(d.name)}, {"image", d.image ? q(*d.image) : QString()}, {"colour", q(d.colour)}};
}

// Calls itself for submenus: an entry without children gets an empty `entries` list, which is
// where the recursion stops.
QVariantList menuList(const std::vector<CardMenuEntry>& entries) {
  QVariantList list;
  for (const CardMenuEntry& e : entries)
    list.push_back(QVariantMap{{"title", q(e.title)},
                               {"symbol", q(e.symbol)},
                               {"action", q(e.action)},
                               {"enabled", e.enabled},
                               {"destructive", e.destructive},
                               {"divider", e.divider},
                               {"entries", menuList(e.entries)}});
  return list;
}

}  // namespace

// Starts on the system clock; setClock swaps it, which lets end dates be judged against a chosen
// time.
TeamPeopleController::TeamPeopleController(QObject* parent)
    : QObject(parent), now_([] { return std::chrono::system_clock::now(); }) {}

TeamPeopleController::~TeamPeopleController() = default;

// The new object is watched before it is read, so the model starts from its current team and
// follows later changes. The early return keeps a repeated assignment from reconnecting and
// loading again.
void TeamPeopleController::setLive(QObject* live) {
  if (live == live_) return;
  live_ = live;
  watchLive();
  readLive();
  // A tab that began before its live object arrived reads the team now.
  load();
  emit inputsChanged();
}

void TeamPeopleController::setPlaces(QObject* places) {
  if (places == places_) return;
  places_ = places;
  emit inputsChanged();
}

// The asking object is tied to one host, so a new host gets a new one and a null host leaves none.
// One given through setAsking is kept and still takes precedence.
void TeamPeopleController::setHost(QObject* host) {
  if (host == host_) return;
  host_ = host;
  host_asking_ = host ? std::make_shared<ConfirmHostAsking>(host) : nullptr;
  emit inputsChanged();
}

void TeamPeopleController::setRoleGuide(QObject* guide) {
  if (guide == role_guide_) return;
  role_guide_ = guide;
  emit inputsChanged();
}

// Marks the model as given, which turns readLive and load into no-ops from then on, so a live
// update cannot overwrite it.
void TeamPeopleController::setModel(TeamPeopleModel model) {
  model_given_ = true;
  model_ = std::move(model);
  askPendingRemoval();
  emit changed();
}

void TeamPeopleController::setActions(TeamActions actions) { actions_ = std::move(actions); }
void TeamPeopleController::setAsking(std::shared_ptr<ConfirmAsking> asking) { asking_ = std::move(asking); }
// Emits `changed` because the same model can read differently at another time, for example a
// guest's "until" becoming "ended".
void TeamPeopleController::setClock(std::function<std::chrono::system_clock::time_point()> now) {
  now_ = std::move(now);
  emit changed();
}

void TeamPeopleController::watchLive() {
  // Old connections go first; otherwise the previous live object would keep triggering reads, and
  // setting the same one again would run readLive twice per signal.
  for (const QMetaObject::Connection& c : watches_) disconnect(c);
  watches_.clear();
  if (auto* places = qobject_cast<PlacesLive*>(live_.data()))
    watches_.push_back(connect(places, &PlacesLive::teamChanged, this, &TeamPeopleController::readLive));
}

// Runs on each teamChanged and once from setLive. When the live object is missing or of another
// type, the last model stays as it is.
void TeamPeopleController::readLive() {
  if (model_given_) return;
  auto* places = qobject_cast<PlacesLive*>(live_.data());
  if (!places) return;
  TeamPeopleModel next = places->teamPeople();
  // An equal model stops here, so the page is not rebuilt for a signal that altered nothing it
  // shows.
  if (next == model_) return;
  model_ = std::move(next);
  askPendingRemoval();
  emit changed();
}

// Built afresh on each call, so it follows the current live object and window. Actions given
// through setActions win outright; with no live team the result is a default TeamActions, which is
// why callers test each function before calling it.
TeamActions TeamPeopleController::actions() const {
  if (actions_) return *actions_;
  auto* places = qobject_cast<PlacesLive*>(live_.data());
  LiveTeam* team = places ? places->service().liveTeam() : nullptr;
  if (!team) return {};
  // The lambdas may run after the window has gone. A QPointer turns null when its object is
  // destroyed, so they then do nothing, where a raw pointer would dangle.
  QPointer<QObject> window = places_;
  TeamWindow hands;
  hands.invite = [window] {
    if (window) QMetaObject::invokeMethod(window, "invite");
  };
  hands.transfer = [window] {
    if (window) QMetaObject::invokeMethod(window, "transfer");
  };
  // The tab argument is left unnamed and unused: whichever is passed, the window is told to open
  // the drive on "access".
  hands.openDrive = [window](const std::string& drive, DriveTab) {
    if (window) QMetaObject::invokeMethod(window, "openDrive", Q_ARG(QString, q(drive)), Q_ARG(QString, "access"));
  };
  return teamActions(*team, std::move(hands));
}

// An asking object that was set explicitly comes before the host's; null means there is nobody to
// ask, and confirm() then does nothing.
ConfirmAsking* TeamPeopleController::asking() const { return asking_ ? asking_.get() : host_asking_.get(); }

std::optional<TeamMember> TeamPeopleController::cardMember() const { return selectedMember(model_); }

// Builds the whole page state anew from the model on each call and changes nothing. The keys are
// the names the QML reads, so renaming one here has to be matched there.
QVariantMap TeamPeopleController::view() const {
  // The clock is read once, so a guest cannot be running in the row and ended on the card within
  // the same view.
  const auto now = now_();
  const TeamPeopleModel& m = model_;
  const bool runs = viewerRunsTheTeam(m.viewer);
  // Offline still counts as listed: the roster stays on show, with a notice, while inviting is
  // disabled. In the other phases neither the list nor the card is offered.
  const bool listed = m.phase == SharePhase::ready || m.phase == SharePhase::offline;
  // Empty when the selected id is no longer on the roster, so no row is marked selected and the
  // card is closed.
  const std::optional<TeamMember> open = cardMember();
  QVariantMap v{{"phase", q(std::string(rawValue(m.phase)))},
                {"sentence", q(m.sentence)},
                {"org", q(m.org)},
                {"summary", q(summaryLine(m))},
                {"runs", runs},
                {"inviteEnabled", m.phase != SharePhase::offline},
                {"inviteHelp", q("Invite someone to " + m.org + ". Guest by default.")},
                {"outcome", m.outcome ? QVariant(QVariantMap{{"text", m.outcome->sentence()},
                                                             {"tone", outcomeToneName(m.outcome)}})
                                      : QVariant()},
                {"offlineNotice", m.phase == SharePhase::offline},
                {"viewerNotice", listed && !runs},
                {"empty", listed && m.members.size() <= 1},
                {"list", listed},
                {"guideRole", q(std::string(rawValue(teamRoleFromText(m.viewer))))}};
  QVariantList rows;
  // Rows are filled in whatever the phase; `list` tells the page whether to show them. `name`
  // carries the "(you)" mark, while `fullName` stays plain.
  for (const TeamMember& member : m.members) {
    rows.push_back(QVariantMap{{"id", q(member.id)},
                               {"name", q(member.you ? member.name + " (you)" : member.name)},
                               {"fullName", q(member.name)},
                               {"email", q(member.email)},
                               {"picture", member.picture ? q(*member.picture) : QString()},
                               {"invited", member.invited},
                               {"suspended", member.suspended},
                               {"drivesLine", q(drivesLine(member, m.drives, now))},
                               {"role", q(member.role)},
                               {"selected", open && open->id == member.id},
                               {"compact", open.has_value()}});
  }
  v.insert("rows", rows);
  // The key is still inserted, holding an invalid QVariant, so the page can test `card` instead of
  // meeting a missing key. This also makes it certain that `open` holds a member below.
  if (!open || !listed) {
    v.insert("card", QVariant());
    return v;
  }
  const CardControls c = cardControls(m, *open);
  QVariantList choices;
  for (const RoleChoice& choice : c.choices)
    choices.push_back(QVariantMap{{"value", q(choice.role)}, {"label", q(choice.label)}, {"allowed", choice.allowed}});
  QVariantList drives;
  // One row per drive, including those the member cannot open, each with the sentence that
  // explains its level.
  for (const TeamDrive& d : m.drives) {
    const MemberAccess access = memberAccess(*open, d, now);
    QVariantMap row = driveMap(d);
    row.insert("level", q(grantTitle(access.level)));
    row.insert("line", q(access.line));
    row.insert("none", access.level == GrantLevel::none);
    drives.push_back(row);
  }
  v.insert("card", QVariantMap{{"id", q(open->id)},
                               {"name", q(open->name)},
                               {"email", q(open->email)},
                               {"picture", open->picture ? q(*open->picture) : QString()},
                               {"role", q(open->role)},
                               {"rail", c.rail},
                               {"choices", choices},
                               {"why", q(c.why)},
                               {"adminNote", c.adminNote},
                               {"drivesNote", c.drivesNote},
                               {"drives", drives},
                               {"guest", c.guest},
                               {"guestLine", q(guestLine(*open, now))},
                               {"linksLine", q(c.linksLine)},
                               {"linksSwitch", c.linksSwitch},
                               {"makesLinks", open->makesLinks},
                               {"keys", c.keys},
                               {"suspendKey", q(c.suspendKey)},
                               {"removeKey", q(c.removeKey)},
                               {"onlyOwner", c.onlyOwnerChangesAdmin},
                               {"menu", menuList(c.menu)}});
  return v;
}

// Loading needs both begin() and a live team. Either may come first: begin() loads if the team is
// there, and setLive loads if begin() has already run.
void TeamPeopleController::begin() {
  begun_ = true;
  load();
}

void TeamPeopleController::load() {
  if (model_given_ || !begun_) return;
  auto* places = qobject_cast<PlacesLive*>(live_.data());
  if (LiveTeam* team = places ? places->service().liveTeam() : nullptr) retryTeam(*team);
}

// The init-statement keeps the TeamActions alive through the call. With no retry action available
// nothing happens; invite() works the same way.
void TeamPeopleController::retry() {
  if (const TeamActions act = actions(); act.retry) act.retry();
}

void TeamPeopleController::invite() {
  if (const TeamActions act = actions(); act.invite) act.invite();
}

// A second click on the open member's row closes the card, and a click on another row moves it
// there. The comparison uses the member found in the model, so a stale selection counts as nothing
// open.
void TeamPeopleController::toggle(const QString& id) {
  const std::optional<TeamMember> open = cardMember();
  if (open && open->id == id.toStdString()) {
    closeCard();
    return;
  }
  // The local `open` hides the method of that name, hence `this->`.
  this->open(id);
}

// Asks for the selection and leaves model_ alone, so the card follows once a model with the new
// `selected` comes in. closeCard sends an empty selection by the same route.
void TeamPeopleController::open(const QString& id) {
  if (const TeamActions act = actions(); act.select) act.select(id.toStdString());
}

void TeamPeopleController::closeCard() {
  if (const TeamActions act = actions(); act.select) act.select(std::nullopt);
}

// An id that is not on the roster leaves the clipboard as it was.
void TeamPeopleController::copyEmail(const QString& id) {
  for (const TeamMember& m : model_.members)
    if (m.id == id.toStdString())
      if (QClipboard* board = QGuiApplication::clipboard()) board->setText(q(m.email));
}

// Runs `then` if the answer is the question's own verb; any other answer drops it. With nobody to
// ask, the action is not carried out, so a missing host never means consent.
void TeamPeopleController::confirm(const SettingsConfirm& question, std::function<void()> then) {
  ConfirmAsking* ask = asking();
  if (!ask) return;
  // The callback is handed to the asking object, so holding a shared pointer to that same object
  // in it could form a cycle and keep it alive. The weak one is locked just long enough to dismiss
  // the question before the action runs.
  std::weak_ptr<ConfirmAsking> kept = asking_ ? asking_ : host_asking_;
  ask->ask(question, [kept, then = std::move(then)](ConfirmAnswer answer) {
    if (answer != ConfirmAnswer::verb) return;
    if (const auto held = kept.lock()) held->dismiss();
    then();
  });
}

void TeamPeopleController::pickRole(const QString& role) {
  const std::optional<TeamMember> member = cardMember();
  const std::string word = role.toStdString();
  // Picking the role already held, or one the rules do not allow, ends here without a question.
  // The check is repeated at this point because a role can also arrive as text from the menu.
  if (!member || word == member->role || !roleAllowed(model_, *member, word)) return;
  const TeamActions act = actions();
  // The member and role are copied into the callback, so the answer applies to the person named in
  // the question even if another card is open by then.
  confirm(SettingsConfirm::changeRole(member->name, model_.org, member->role, word), [act, m = *member, word] {
    if (act.setRole) act.setRole(m, word);
  });
}

void TeamPeopleController::setLinks(bool on) {
  const std::optional<TeamMember> member = cardMember();
  if (!member || !canManage(model_, *member)) {
    // The switch may already have moved under the user's finger; emitting makes the page read the
    // model again and puts it back.
    emit changed();
    return;
  }
  const TeamActions act = actions();
  // Turning links on is done straight away. Turning them off asks first, with the member's link
  // count in the question, and declining it leaves the model untouched.
  if (on) {
    if (act.setLinks) act.setLinks(*member, true);
  } else {
    confirm(SettingsConfirm::turnOffShareLinks(member->name, member->links), [act, m = *member] {
      if (act.setLinks) act.setLinks(m, false);
    });
  }
  // The switch shows the model's value until a new model says otherwise.
  emit changed();
}

void TeamPeopleController::suspendKey() {
  const std::optional<TeamMember> member = cardMember();
  if (!member || !canManage(model_, *member)) return;
  const TeamActions act = actions();
  // One key serves both directions, and the direction is fixed before the question is put: a model
  // that changes while it is open cannot turn a confirmed suspend into an undo.
  const bool on = !member->suspended;
  confirm(on ? SettingsConfirm::suspend(member->name) : SettingsConfirm::undoSuspend(member->name),
          [act, m = *member, on] {
            if (act.suspend) act.suspend(m, on);
          });
}

// Also reached from askPendingRemoval, so the permission check here covers a removal requested by
// the model as well as one from the card.
void TeamPeopleController::removeKey() {
  const std::optional<TeamMember> member = cardMember();
  if (!member || !canManage(model_, *member)) return;
  const TeamActions act = actions();
  confirm(SettingsConfirm::removeFromTeam(member->name, model_.org, member->links), [act, m = *member] {
    if (act.remove) act.remove(m);
  });
}

// Called after each new model, this puts the removal question once per request. If confirmRemove
// names open member "a", the first model asks and the next ones with "a" do not; a model without
// that request clears the memory, so a later one asks again.
void TeamPeopleController::askPendingRemoval() {
  const std::optional<TeamMember> member = cardMember();
  if (!member || model_.confirmRemove != member->id) {
    removal_asked_.reset();
    return;
  }
  if (removal_asked_ == member->id) return;
  // Recorded before asking, so a model that arrives while the question is being put finds the id
  // already noted and does not ask twice.
  removal_asked_ = member->id;
  removeKey();
}

void TeamPeopleController::driveAccess(const QString& drive) {
  const TeamActions act = actions();
  // The id is looked up in the current model so that the action receives the full drive; an
  // unknown id matches nothing and is ignored.
  for (const TeamDrive& d : model_.drives)
    if (d.id == drive.toStdString() && act.driveAccess) act.driveAccess(d);
}

// Maps the action words of the card's menu onto the same methods the card's controls use, so their
// checks and questions apply here too. A word that matches none of them does nothing.
void TeamPeopleController::menuAction(const QString& action) {
  const std::optional<TeamMember> member = cardMember();
  if (!member) return;
  if (action == QLatin1String("copyEmail")) return copyEmail(q(member->id));
  // The prefix is five characters long, so "role:admin" hands "admin" to pickRole.
  if (action.startsWith(QLatin1String("role:"))) return pickRole(action.mid(5));
  if (action == QLatin1String("allowLinks")) return setLinks(true);
  if (action == QLatin1String("stopLinks")) return setLinks(false);
  // Both words lead to one method, which picks the direction from the member's present state and
  // not from the word.
  if (action == QLatin1String("suspend") || action == QLatin1String("undoSuspend")) return suspendKey();
  if (action == QLatin1String("remove")) return removeKey();
}

void TeamPeopleController::showRoleGuide() {
  if (!host_ || !role_guide_) return;
  // The guide is shown by writing it to the host's `sheet` property; without a host or a guide the
  // check above returns first.
  host_->setProperty("sheet", QVariant::fromValue(role_guide_.data()));
}

}  // namespace pelk::app::views
