/*
 * Runs a drive's Access tab: it loads the people through a SettingsService, holds the reply as one
 * state, and builds the maps and rows that the view draws from. New inputs lead through beginDue()
 * to begin(), which clears the tab and calls load(); replies come back through apply(). Changes to
 * people and to who can open the drive put a question through asking_, send the request once its
 * verb is picked, show the outcome and then usually load again. Since replies can arrive late,
 * callbacks compare generation_, raised by begin(), with the number they captured, and hold the
 * controller in a QPointer.
 */
#include "app/views/people/drive_access_controller.h"

#include <QTimer>

#include <algorithm>

#include "app/design/labels/relative_day.h"
#include "app/views/settings/drive/drive_settings_value.h"
#include "app/services/settings/people_outcome.h"
#include "app/services/settings/outcome_tone.h"
#include "app/views/settings/drive/settings_context_value.h"
#include "app/services/settings/model/settings_confirm.h"
#include "app/services/settings/settings_soon.h"

namespace pelk::app::views {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// A string_view need not end in a null character, so its length is passed along with its data.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Milliseconds since the clock's epoch, with any finer part cut off; sendChange() hands end dates
// to the service in this form.
int64_t millis(PeopleDate d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d.time_since_epoch()).count();
}

QStringList qlist(const std::vector<std::string>& names) {
  QStringList out;
  for (const std::string& n : names) out << q(n);
  return out;
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a role is added.
std::string_view roleName(TeamRole role) {
  switch (role) {
    case TeamRole::owner: return "owner";
    case TeamRole::admin: return "admin";
    case TeamRole::member: return "member";
    case TeamRole::guest: return "guest";
  }
  // Reached only by a value outside the four enumerators.
  return "member";
}

// Reads back the "who" strings that view() puts on the cards. The match is exact, so "Everyone"
// gives nothing and choose() then does nothing.
std::optional<WhoCanOpen> whoNamed(const QString& raw) {
  if (raw == QLatin1String("everyone")) return WhoCanOpen::everyone;
  if (raw == QLatin1String("onlyAdded")) return WhoCanOpen::onlyAdded;
  return std::nullopt;
}

// Without an outcome this is an invalid QVariant, not an empty map, so the receiver can tell
// "nothing to show" from an outcome with blank fields.
QVariant outcomeFields(const std::optional<SettingsOutcome>& outcome, bool retry) {
  if (!outcome) return {};
  return QVariantMap{{"sentence", outcome->sentence()},
                     {"tone", q(toneName(outcomeTone(*outcome)))},
                     {"kind", static_cast<int>(outcome->kind())},
                     {"retry", retry}};
}

// The value a live property holds, told by its type's name: the drive settings module that makes
// these values stands beside this one, and its type registration is its own.
template <class T>
const T* heldAs(const QVariant& v, const char* name) {
  // Only the end of the name is compared, so a type registered with its namespace in front still
  // matches. The cast below checks nothing further: T has to be the very type that `name` stands
  // for.
  if (!v.isValid() || !QByteArray(v.metaType().name()).endsWith(name)) return nullptr;
  // The pointer leads into the variant's own storage, so the variant has to outlive every use of
  // it.
  return static_cast<const T*>(v.constData());
}

const char* kRemoveOffline = "Can\u2019t remove access while you\u2019re offline. Nothing changed.";

}  // namespace

// The wall clock is the default; setClock() replaces it, and dates in view(), rows() and
// sendChange() are all measured against whatever now_ answers.
DriveAccessController::DriveAccessController(QObject* parent)
    : QObject(parent), now_([] { return std::chrono::system_clock::now(); }) {}

DriveAccessController::~DriveAccessController() = default;

void DriveAccessController::setLive(QObject* live) {
  // Setting the same object again must not reach beginDue(), since a begin clears the search, the
  // composer and any open change.
  if (live == live_) return;
  live_ = live;
  watchLive();
  emit inputsChanged();
  beginDue();
}

void DriveAccessController::watchLive() {
  // The former object's connections go first; otherwise it would keep redrawing the tab after it
  // was replaced.
  for (const auto& c : live_watches_) disconnect(c);
  live_watches_.clear();
  if (!live_) return;
  // The snapshot's drive and context are read afresh on every use; a new one only redraws.
  for (const char* signal : {SIGNAL(snapshotChanged()), SIGNAL(driveSettingsChanged())}) {
    // SIGNAL() puts a one-character code in front of the signature, and indexOfSignal() wants the
    // bare text, hence signal + 1. Looking first lets a live object offer just one of the two
    // signals, or neither, without a failed connect.
    if (live_->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal + 1)) >= 0) {
      live_watches_.push_back(connect(live_, signal, this, SIGNAL(changed())));
    }
  }
}

// An empty id is accepted and announced, but the begin that falls due then starts nothing.
void DriveAccessController::setDriveID(const QString& id) {
  const std::string next = id.toStdString();
  if (next == drive_id_) return;
  drive_id_ = next;
  emit inputsChanged();
  beginDue();
}

void DriveAccessController::setHost(QObject* host) {
  if (host == host_) return;
  host_ = host;
  // Asking built from the host gives way to one handed in through setAsking(). Without a host
  // there is none, and the actions that need a confirmation return early.
  if (!asking_given_) asking_ = host ? std::make_shared<HostPeopleAsking>(host, role_guide_) : nullptr;
  emit inputsChanged();
}

void DriveAccessController::setRoleGuide(QObject* guide) {
  if (guide == role_guide_) return;
  role_guide_ = guide;
  // The guide is given to HostPeopleAsking when it is made, so a new guide means a new object.
  // Host and guide can therefore be set in either order.
  if (!asking_given_ && host_) asking_ = std::make_shared<HostPeopleAsking>(host_, guide);
  emit inputsChanged();
}

// The search filters what is already loaded, when view() and rows() are read; no request goes out.
void DriveAccessController::setSearch(const QString& search) {
  const std::string next = search.toStdString();
  if (next == search_) return;
  search_ = next;
  emit changed();
}

// A service set here wins over the live object's, as service() looks at it first.
void DriveAccessController::setService(SettingsService* service) {
  service_ = service;
  beginDue();
}

// Facts given here replace the live object's drive and context altogether, and facts() then skips
// the comparison with drive_id_.
void DriveAccessController::setFacts(DriveSettings drive, SettingsContext context) {
  facts_ = std::make_pair(std::move(drive), std::move(context));
  emit changed();
}

// The flag is set even for a null pointer, so from here on setHost() and setRoleGuide() leave
// asking_ alone.
void DriveAccessController::setAsking(std::shared_ptr<PeopleAsking> asking) {
  asking_ = std::move(asking);
  asking_given_ = true;
}

void DriveAccessController::setClock(std::function<PeopleDate()> now) { now_ = std::move(now); }

// Looked up on each call, so a service swapped on the live object is picked up at once. The result
// is null when the property is absent or holds another type, and callers have to check for that.
SettingsService* DriveAccessController::service() const {
  if (service_) return service_;
  if (!live_) return nullptr;
  return qobject_cast<SettingsService*>(live_->property("service").value<QObject*>());
}

DriveAccessController::Held DriveAccessController::facts() const {
  Held held;
  if (facts_) {
    held.drive = facts_->first;
    held.context = facts_->second;
  } else {
    if (live_) {
      // Kept while read: the live object makes each value afresh, so the variant a read answers is
      // its only owner.
      const QVariant drive = live_->property("driveSettings");
      const QVariant context = live_->property("settingsContext");
      if (const auto* d = heldAs<DriveSettingsValue>(drive, "DriveSettingsValue")) held.drive = d->value();
      if (const auto* c = heldAs<SettingsContextValue>(context, "SettingsContextValue")) held.context = c->value();
    }
    // The live object may still hold another drive's settings. If it holds "a" while this tab is
    // on "b", everything about "a" is dropped and a blank drive with id "b" is used, so one
    // drive's name or setting isn't shown for another. The context stays, as it isn't compared by
    // drive.
    if (held.drive.id != drive_id_) {
      held.drive = DriveSettings{};
      held.drive.id = drive_id_;
    }
  }
  // The name goes straight into sentences, so a drive without one still reads well: "Who can open
  // this drive".
  if (held.drive.name.empty()) held.drive.name = "this drive";
  std::set<SettingsSoon> soon;
  if (SettingsService* s = service()) soon = s->soon();
  held.whoSoon = soon.contains(SettingsSoon::whoCanOpen);
  held.askSoon = soon.contains(SettingsSoon::askManager);
  return held;
}

// Null in every phase but Loaded. The pointer leads into people_, so it must not be kept across an
// assignment to people_.
const DrivePeople* DriveAccessController::page() const {
  const auto* loaded = std::get_if<PeopleState::Loaded>(&people_.value);
  return loaded ? &loaded->people : nullptr;
}

// Returns a copy, which callers can hold through a question or a request while a reload replaces
// the list underneath.
std::optional<PersonAccess> DriveAccessController::personNamed(const std::string& id) const {
  const DrivePeople* p = page();
  if (!p) return std::nullopt;
  auto found = std::ranges::find_if(p->people, [&](const PersonAccess& a) { return a.id == id; });
  if (found == p->people.end()) return std::nullopt;
  return *found;
}

void DriveAccessController::beginDue() {
  // Several setters called in one go share a single begin: setting the live object, the drive and
  // the service in turn starts one load, not three.
  if (begin_due_) return;
  begin_due_ = true;
  // A zero timer fires once control is back in the event loop, after the remaining setters have
  // run. With `this` as its context it doesn't fire on a destroyed controller.
  QTimer::singleShot(0, this, [this] {
    // A begin called meanwhile has started the tab already.
    if (!begin_due_) return;
    // Cleared before the check below, so a begin that can't start yet for want of a drive or a
    // service can fall due again at the next setter.
    begin_due_ = false;
    if (!drive_id_.empty() && service()) begin();
  });
}

void DriveAccessController::begin() {
  begin_due_ = false;
  // Raised before anything else is reset, so replies to requests from the earlier start no longer
  // match and leave the new state alone. The load numbers keep counting across starts and need no
  // reset.
  ++generation_;
  search_.clear();
  adding_ = false;
  outcome_.reset();
  retry_ = nullptr;
  change_.reset();
  busy_ = false;
  people_ = PeopleState{};
  // With adding_ false and the page gone, this lets go of a composer left from the earlier start.
  syncComposer();
  emit changed();
  load();
}

// `then` runs after the reply has been through apply(), even if apply() chose to keep the old
// state, so it should look up what it needs afresh. It doesn't run when there is no service or the
// tab has begun again.
void DriveAccessController::load(std::function<void()> then) {
  SettingsService* s = service();
  if (!s) return;
  const uint64_t number = ++loads_started_;
  const uint64_t generation = generation_;
  QPointer<DriveAccessController> self(this);
  s->loadDrivePeople(drive_id_, [self, number, generation, then = std::move(then)](const PeopleState& state) {
    if (!self || generation != self->generation_) return;
    self->apply(state, number);
    if (then) then();
  });
}

void DriveAccessController::apply(PeopleState state, uint64_t number) {
  // Replies may come out of order. If loads 4 and 5 are under way and 5 answers first,
  // load_applied_ becomes 5 and the reply to 4 is dropped. An equal number passes, so a load that
  // answers more than once has each answer considered.
  if (number < load_applied_) return;
  // A failed reload over a list on screen keeps the list.
  if (std::holds_alternative<PeopleState::Failed>(state.value) && page()) return;
  // Not reached by a failure that was passed over, so that failure doesn't block an older load
  // that succeeds later.
  load_applied_ = number;
  people_ = std::move(state);
  // Makes the composer if it was asked for before the page came, and drops it if the page is gone.
  // The next line hands the new page to a composer that was already open.
  syncComposer();
  if (composer_ && page()) composer_->setPage(*page());
  emit changed();
}

void DriveAccessController::retryLoad() {
  // Clearing the state first takes the page away, so a second failure is shown and not passed over
  // by apply(). The generation stays, and with it the search and the outcome.
  people_ = PeopleState{};
  syncComposer();
  emit changed();
  load();
}

void DriveAccessController::showOutcome(const SettingsOutcome& outcome, std::function<void()> retry) {
  outcome_ = outcome;
  // A retry is kept just for Offline; any other kind also clears the one left from an earlier
  // outcome.
  retry_ = outcome.kind() == SettingsOutcome::Offline ? std::move(retry) : nullptr;
  emit changed();
}

void DriveAccessController::runRetry() {
  if (retry_) {
    // Runs a copy, since the action may lead to showOutcome(), which assigns retry_ and would
    // destroy the function while it is still running.
    auto retry = retry_;
    retry();
  }
}

// The composer and the change card exclude each other: this drops the card, and pickLevel() closes
// the composer. Before a page has loaded only adding_ is set, and apply() makes the composer
// later.
void DriveAccessController::openComposer() {
  adding_ = true;
  change_.reset();
  outcome_.reset();
  retry_ = nullptr;
  syncComposer();
  emit changed();
}

void DriveAccessController::closeComposer() {
  adding_ = false;
  syncComposer();
  emit changed();
}

// The composer has finished its own request, so its outcome is shown without a retry, and the load
// brings in the people it added or changed.
void DriveAccessController::composerDone(const SettingsOutcome& outcome) {
  adding_ = false;
  outcome_ = outcome;
  retry_ = nullptr;
  syncComposer();
  emit changed();
  load();
}

// Brings composer_ in line with adding_ and the page; calling it again with nothing changed does
// nothing, so it is called after any step that touches either.
void DriveAccessController::syncComposer() {
  const DrivePeople* p = page();
  const bool wanted = adding_ && p;
  if (!wanted) {
    // Deleted later because the call may come from the composer itself, through its close or done
    // hand, and it must survive until that call returns. The pointer is cleared at once, so
    // reopening makes a new one.
    if (composer_) composer_->deleteLater();
    composer_ = nullptr;
    return;
  }
  // An open composer is kept through a reload, so the work in it isn't lost.
  if (composer_) return;
  // The service, the asking and the clock are taken once, here; replacing them on this controller
  // later doesn't change the hands of a composer already open.
  AddPeopleController::Hands hands;
  hands.service = service();
  hands.asking = asking_;
  hands.now = now_;
  QPointer<DriveAccessController> self(this);
  hands.guide = [self] {
    if (self) self->showRoleGuide();
  };
  hands.reload = [self] {
    if (self) self->load();
  };
  hands.close = [self] {
    if (self) self->closeComposer();
  };
  hands.done = [self](const SettingsOutcome& outcome) {
    if (self) self->composerDone(outcome);
  };
  composer_ = new AddPeopleController(facts().drive, *p, std::move(hands), {}, std::nullopt, this);
}

void DriveAccessController::changeCard(const PersonAccess& person, DriveAccess level, std::optional<std::string> note) {
  AccessChange card = AccessChange::levelChange(person, level, facts().drive.name);
  // The card keeps the note levelChange() gave it unless the caller brings one, as the conflict
  // path in sendChange() does.
  if (note) card.note = std::move(note);
  change_ = Change{person, level, std::move(card)};
}

// Only opens the card; nothing is sent before saveChange(). An id not on the page or a level that
// can't be read leaves everything as it was, the composer included.
void DriveAccessController::pickLevel(const QString& id, const QString& raw) {
  const std::optional<PersonAccess> person = personNamed(id.toStdString());
  const std::optional<DriveAccess> level = driveAccessFromRaw(raw.toStdString());
  if (!person || !level) return;
  adding_ = false;
  syncComposer();
  changeCard(*person, *level);
  emit changed();
}

void DriveAccessController::cancelChange() {
  change_.reset();
  emit changed();
}

void DriveAccessController::saveChange() {
  if (!change_) return;
  // Copied out, since change_ may be reset or replaced while the question is open.
  const PersonAccess person = change_->person;
  const DriveAccess level = change_->to;
  // When the people are unavailable the change goes out without a question, and there is no
  // question to dismiss afterwards.
  if (std::holds_alternative<PeopleState::Unavailable>(people_.value)) return sendChange(person, level, [] {});
  if (!asking_) return;
  // Access that has ended counts as none, so the question treats the change as giving access and
  // not as moving from the old level.
  std::optional<DriveAccess> current = person.ended ? std::nullopt : person.access;
  auto asking = asking_;
  QPointer<DriveAccessController> self(this);
  asking->ask(SettingsConfirm::changeAccess(person.name, facts().drive.name, current, level),
              [self, asking, person, level](ConfirmAnswer answer) {
                // Any answer but the verb sends nothing and leaves the card open.
                if (!self || answer != ConfirmAnswer::verb) return;
                asking->setBusy("Saving\u2026");
                self->sendChange(person, level, [asking] { asking->dismiss(); });
              });
}

void DriveAccessController::sendChange(PersonAccess person, DriveAccess level, std::function<void()> done) {
  SettingsService* s = service();
  if (!s) return;
  busy_ = true;
  emit changed();
  std::optional<SettingsDate> ends;
  // The end date is worked out at the moment of sending, against now_(). When changeEnds() gives
  // none, `ends` stays empty.
  if (const std::optional<PeopleDate> end = changeEnds(person, now_())) ends = millis(*end);
  const uint64_t generation = generation_;
  QPointer<DriveAccessController> self(this);
  s->changeAccess(person, drive_id_, level, ends,
                  [self, generation, person, level, done = std::move(done)](const SettingsOutcome& answer) {
                    // Comes before the checks, so the question is dismissed even if the tab was
                    // closed or began again meanwhile.
                    if (done) done();
                    if (!self) return;
                    self->busy_ = false;
                    // The answer belongs to an earlier start, so it isn't shown; the redraw is
                    // needed because busy_ has changed.
                    if (generation != self->generation_) return self->changed();
                    // The retry sends straight away, without a second question, so its done step
                    // is empty.
                    self->showOutcome(answer, [self, person, level] {
                      if (self) self->sendChange(person, level, [] {});
                    });
                    switch (answer.kind()) {
                      case SettingsOutcome::Done:
                      case SettingsOutcome::Started:
                        self->change_.reset();
                        emit self->changed();
                        self->load();
                        break;
                      case SettingsOutcome::Conflict:
                        // A conflict means the card was built on old data. The list is loaded
                        // first, then the card is rebuilt from the person as they are now, with
                        // the level picked before and the answer's text as its note.
                        self->load([self, person, level, note = answer.text()] {
                          if (!self) return;
                          if (const auto fresh = self->personNamed(person.id)) {
                            self->changeCard(*fresh, level, note);
                          } else {
                            // The person is no longer on the page, so there is nothing left to
                            // change and the card closes.
                            self->change_.reset();
                          }
                          emit self->changed();
                        });
                        break;
                      // Other outcomes, such as Offline, leave the card open so that the change
                      // can be saved again.
                      default:
                        break;
                    }
                  });
}

void DriveAccessController::choose(const QString& raw) {
  if (const std::optional<WhoCanOpen> who = whoNamed(raw)) chooseSetting(*who);
}

void DriveAccessController::chooseSetting(WhoCanOpen who) {
  const Held held = facts();
  const AccessTabFacts f = held.tab(people_);
  // Picking the setting already in force asks and sends nothing.
  if (who == f.currentSetting()) return;
  if (std::holds_alternative<PeopleState::Unavailable>(people_.value)) return sendWhoCanOpen(who, false);
  std::vector<std::string> reached;
  if (const DrivePeople* p = page()) {
    // Members with no grant of their own are the ones this setting decides about: they lose the
    // drive under onlyAdded and gain it under everyone. Without a page the drive's own list stands
    // in.
    for (const TeamMember& m : p->membersWithoutGrant()) reached.push_back(m.name);
  } else {
    reached = f.drive.reachedOnlyByEveryone;
  }
  if (!asking_) return;
  const bool closing = who == WhoCanOpen::onlyAdded;
  auto asking = asking_;
  QPointer<DriveAccessController> self(this);
  // The same names go into one of two places. With Ana and Ben reached, closing passes them as the
  // third argument and leaves the fifth empty; opening does the reverse.
  asking->ask(SettingsConfirm::changeWhoCanOpen(f.drive.name, who, closing ? reached : std::vector<std::string>{},
                                                f.managersText(), closing ? std::vector<std::string>{} : reached),
              [self, asking, who](ConfirmAnswer answer) {
                if (!self || answer != ConfirmAnswer::verb) return;
                asking->setBusy("Changing\u2026");
                self->sendWhoCanOpen(who, true);
              });
}

void DriveAccessController::sendWhoCanOpen(WhoCanOpen who, bool confirmed) {
  SettingsService* s = service();
  if (!s) return;
  const uint64_t generation = generation_;
  auto asking = asking_;
  QPointer<DriveAccessController> self(this);
  s->setWhoCanOpen(drive_id_, who, [self, generation, who, confirmed, asking](const SettingsOutcome& answer) {
    if (confirmed && asking) asking->dismiss();
    if (!self || generation != self->generation_) return;
    // An unconfirmed change was sent while the people were unavailable: its answer is shown
    // without a retry, and no load follows.
    if (!confirmed) {
      self->outcome_ = answer;
      self->retry_ = nullptr;
      emit self->changed();
      return;
    }
    // Unlike a level change, the retry goes back through chooseSetting(), so the names are
    // gathered again and the question is put again.
    self->showOutcome(answer, [self, who] {
      if (self) self->chooseSetting(who);
    });
    self->load();
  });
}

void DriveAccessController::suspend(const QString& id) {
  if (const std::optional<PersonAccess> person = personNamed(id.toStdString())) suspendPerson(*person);
}

void DriveAccessController::suspendPerson(const PersonAccess& person) {
  if (!asking_) return;
  // The direction is fixed by the person as captured. A retry uses that same copy, so it repeats
  // the action that failed and doesn't turn it round.
  const bool undo = person.suspended;
  auto asking = asking_;
  QPointer<DriveAccessController> self(this);
  asking->ask(undo ? SettingsConfirm::undoSuspend(person.name) : SettingsConfirm::suspend(person.name),
              [self, asking, person, undo](ConfirmAnswer answer) {
                if (!self || answer != ConfirmAnswer::verb) return;
                SettingsService* s = self->service();
                // The service can go away while the question is open. No answer would come then to
                // close it, so it is dismissed here.
                if (!s) return asking->dismiss();
                asking->setBusy(undo ? "Restoring\u2026" : "Suspending\u2026");
                const uint64_t generation = self->generation_;
                s->setSuspended(person.id, person.name, undo,
                                [self, asking, person, generation](const SettingsOutcome& outcome) {
                                  asking->dismiss();
                                  if (!self || generation != self->generation_) return;
                                  self->showOutcome(outcome, [self, person] {
                                    if (self) self->suspendPerson(person);
                                  });
                                  self->load();
                                });
              });
}

void DriveAccessController::remove(const QString& id) {
  if (const std::optional<PersonAccess> person = personNamed(id.toStdString())) removePerson(*person);
}

void DriveAccessController::removePerson(const PersonAccess& person) {
  const Held held = facts();
  const AccessTabFacts f = held.tab(people_);
  // Offline, the removal is refused before any question is put, and with no retry on offer.
  if (!f.context.online) {
    outcome_ = SettingsOutcome::offline(kRemoveOffline);
    retry_ = nullptr;
    emit changed();
    return;
  }
  if (!asking_) return;
  // Taking away a grant doesn't shut out a member while the whole team can open the drive. A
  // member under everyone gives true; a guest, or a member under onlyAdded, gives false, and the
  // question is worded from that.
  const bool stillReaches = person.role == TeamRole::member && f.currentSetting() == WhoCanOpen::everyone;
  auto asking = asking_;
  QPointer<DriveAccessController> self(this);
  asking->ask(SettingsConfirm::removeFromDrive(person.name, f.drive.name, stillReaches),
              [self, asking, person](ConfirmAnswer answer) {
                if (!self || answer != ConfirmAnswer::verb) return;
                SettingsService* s = self->service();
                if (!s) return asking->dismiss();
                asking->setBusy("Removing\u2026");
                const uint64_t generation = self->generation_;
                s->removeFromDrive(person, self->drive_id_,
                                   [self, asking, person, generation](const SettingsOutcome& outcome) {
                                     asking->dismiss();
                                     if (!self || generation != self->generation_) return;
                                     // The retry runs removePerson() again, so the connection and
                                     // the who-can-open setting are read anew before the question
                                     // returns.
                                     self->showOutcome(outcome, [self, person] {
                                       if (self) self->removePerson(person);
                                     });
                                     self->load();
                                   });
              });
}

void DriveAccessController::showRoleGuide() {
  if (asking_) asking_->showRoleGuide();
}

// Asking changes nothing in the list, so the outcome is shown without a load.
void DriveAccessController::askManager() {
  SettingsService* s = service();
  if (!s) return;
  const uint64_t generation = generation_;
  QPointer<DriveAccessController> self(this);
  s->askManager(drive_id_, [self, generation](const SettingsOutcome& outcome) {
    if (!self || generation != self->generation_) return;
    self->outcome_ = outcome;
    self->retry_ = nullptr;
    emit self->changed();
  });
}

void DriveAccessController::signIn() {
  if (SettingsService* s = service()) s->signIn();
}

void DriveAccessController::openPerson(const QString& person) { emit personOpened(person); }

// Built anew on each read. Keys such as "notice", "guest", "change", "empty" and "groups" are
// present only when they apply, so a reader has to allow for their absence.
QVariantMap DriveAccessController::view() const {
  const Held held = facts();
  const AccessTabFacts f = held.tab(people_);
  const DrivePeople* p = f.page();
  const PeopleDate now = now_();
  QVariantMap v;
  // One overload for each phase and no catch-all, so a phase added to the state fails to compile
  // here until it is given a name.
  struct PhaseOf {
    QString operator()(const PeopleState::Loaded&) const { return QStringLiteral("loaded"); }
    QString operator()(const PeopleState::Unavailable&) const { return QStringLiteral("unavailable"); }
    QString operator()(const PeopleState::Failed&) const { return QStringLiteral("failed"); }
    QString operator()(const PeopleState::Loading&) const { return QStringLiteral("loading"); }
  };
  v["phase"] = std::visit(PhaseOf{}, people_.value);
  if (const auto* u = std::get_if<PeopleState::Unavailable>(&people_.value)) v["sentence"] = q(u->sentence);
  if (const auto* e = std::get_if<PeopleState::Failed>(&people_.value)) v["sentence"] = q(e->sentence);
  v["driveName"] = q(f.drive.name);
  v["role"] = q(roleName(f.context.role));
  // The viewer's level: the page's, else the drive's.
  const std::optional<DriveAccess> mine = f.you().level;
  v["myAccess"] = mine ? q(rawValue(*mine)) : QString();
  v["signedIn"] = f.context.signedIn;
  v["online"] = f.context.online;
  if (const std::optional<NoticeText> notice = topNotice(f)) {
    v["notice"] = QVariantMap{{"text", q(notice->text)}, {"action", q(notice->action)}};
  }
  v["guestView"] = f.isGuestView();
  if (f.isGuestView()) {
    QVariantMap guest{{"name", q(f.context.myName.empty() ? "You" : f.context.myName)}, {"line", q(guestPanelLine(f.drive))}};
    // The page's own date for the viewer comes first, and the drive's guestEnds fills in when
    // there is no page or it has no date. The level below falls back in the same way.
    std::optional<PeopleDate> ends = p && p->you.ends ? p->you.ends : f.drive.guestEnds;
    if (ends) {
      const EndsText chip = endsChip(*ends, now);
      guest["ends"] = QVariantMap{{"text", q(chip.text)}, {"amber", chip.amber}, {"tip", q(chip.tip)}};
    }
    std::optional<DriveAccess> level = p && p->you.level ? p->you.level : f.drive.myAccess;
    if (level) guest["level"] = QVariantMap{{"title", q(driveAccessTitle(level))}, {"symbol", q(driveAccessSymbol(level))}};
    v["guest"] = guest;
  }
  v["whoTitle"] = q("Who can open " + f.drive.name);
  QVariantList cards;
  for (WhoCanOpen who : {WhoCanOpen::everyone, WhoCanOpen::onlyAdded}) {
    const bool selected = who == f.currentSetting();
    // The setting in force isn't marked as coming soon, even when changing it is.
    const bool soon = f.whoCanOpenSoon && !selected;
    const bool known = p || std::holds_alternative<PeopleState::Failed>(people_.value);
    const int64_t count = p ? p->openerCount(who) : 0;
    QVariantMap card{{"who", who == WhoCanOpen::everyone ? QStringLiteral("everyone") : QStringLiteral("onlyAdded")},
                     {"title", q(whoTitle(who))},
                     {"selected", selected},
                     {"chooses", f.chooses()},
                     {"soon", soon},
                     {"known", known},
                     {"count", QVariant::fromValue(count)},
                     {"tip", q(whoCardTip(who, selected, soon, f.chooses()))}};
    if (p) {
      const std::vector<std::string> names = p->openerNames(who);
      card["names"] = qlist(names);
      // The smaller of 5 and the size keeps the end within the list: 3 names show 3, and 8 show 5.
      // The two calls below take the same limit, so all three have to change together.
      card["shown"] = qlist(std::vector<std::string>(names.begin(), names.begin() + std::min<size_t>(5, names.size())));
      card["more"] = q(moreThan(names, 5));
      card["stackLabel"] = q(avatarStackLabel(names, 5));
      card["countLine"] = known && count > 0 ? q(openersToday(count)) : QString();
    }
    cards.push_back(card);
  }
  v["whoCards"] = cards;
  v["whoNote"] = q(whoNote(f));
  v["peopleTitle"] = q(peopleTitle(f.peopleCount()));
  // With one person there is nothing to search through.
  v["showSearch"] = p && p->people.size() >= 2;
  const bool unavailable = std::holds_alternative<PeopleState::Unavailable>(people_.value);
  // Empty for a viewer who can't manage the drive; a manager gets "soon" while the people are
  // unavailable and "add" otherwise.
  v["trailing"] = !f.canManage() ? QString() : unavailable ? QStringLiteral("soon") : QStringLiteral("add");
  v["addEnabled"] = f.context.online && f.context.signedIn && !adding_ && p;
  v["addTip"] = q(addPeopleTip(f.context, f.drive.name));
  v["adding"] = adding_;
  if (change_) {
    const AccessChange& c = change_->card;
    v["change"] = QVariantMap{{"before", q(c.before)},
                              {"after", q(c.after)},
                              {"why", q(c.why)},
                              {"note", c.note ? q(*c.note) : QString()},
                              {"verb", q(c.verb)},
                              {"destructive", c.destructive},
                              {"aftermath", c.aftermath ? q(*c.aftermath) : QString()}};
  }
  v["saving"] = busy_;
  // An open composer hides any outcome. An open change card hides just a conflict, whose text the
  // card already carries as its note.
  const bool hideOutcome = adding_ || (change_ && outcome_ && outcome_->kind() == SettingsOutcome::Conflict);
  if (!hideOutcome) v["outcome"] = outcomeFields(outcome_, static_cast<bool>(retry_));
  if (p) {
    const bool everyone = showsEveryone(*p, f.currentSetting(), search_);
    if (const std::optional<EmptyText> empty = emptyState(f, everyone)) {
      v["empty"] = QVariantMap{{"symbol", q(empty->symbol)}, {"title", q(empty->title)}, {"line", q(empty->line)}};
    }
    const std::vector<AccessGroup> groups = accessGroups(shownPeople(p->people, search_), everyone);
    // Said only when there is search text; an empty list without a search is left to the "empty"
    // entry above.
    if (groups.empty() && !search_.empty()) v["noMatch"] = q(noMatchText(search_));
    QVariantMap heads;
    for (const AccessGroup& g : groups) {
      int64_t count = static_cast<int64_t>(g.people.size());
      // Team members without a row of their own still count in the heading: 3 listed and 9
      // unlisted give 12. The comparison is by title, here and in rows(), so the text must stay
      // the same as the one accessGroups() gives.
      if (g.title == "Everyone on the team" && everyone) count += unlistedCount(*p);
      // Keyed by title, the same text that rows() puts in "group", which is how a row finds its
      // heading.
      heads[q(g.title)] = QVariantMap{{"symbol", q(g.symbol)},
                                     {"count", QVariant::fromValue(count)},
                                     {"line", q(groupLine(g.title, f.currentSetting(), f.drive.name))}};
    }
    v["groups"] = heads;
  }
  return v;
}

// One flat list, in group order, where "first" and "last" mark the ends of each group. It filters
// and groups just as view() does, so the headings and the rows agree.
QVariantList DriveAccessController::rows() const {
  const Held held = facts();
  const AccessTabFacts f = held.tab(people_);
  const DrivePeople* p = f.page();
  if (!p) return {};
  // Read once, so all rows are measured against the same moment.
  const PeopleDate now = now_();
  const bool everyone = showsEveryone(*p, f.currentSetting(), search_);
  const bool acts = f.rowsAct();
  const DrivePeople::You you = f.you();
  QVariantList out;
  for (const AccessGroup& g : accessGroups(shownPeople(p->people, search_), everyone)) {
    // One line stands for the members who reach the drive through the team setting and have no row
    // of their own.
    const bool teamLine = g.title == "Everyone on the team" && everyone;
    if (teamLine) {
      std::vector<std::string> names;
      for (const TeamMember& m : p->unlistedMembers()) names.push_back(m.name);
      // It opens its group, and also closes it when nobody is listed below.
      out.push_back(QVariantMap{
          {"group", q(g.title)},
          {"kind", QStringLiteral("team")},
          {"first", true},
          {"last", g.people.empty()},
          {"names", qlist(std::vector<std::string>(names.begin(), names.begin() + std::min<size_t>(4, names.size())))},
          {"more", q(moreThan(names, 4))},
          {"stackLabel", q(avatarStackLabel(names, 4))},
          {"title", q(teamLineTitle(unlistedCount(*p)))},
          {"line", q(teamLineNames(names))},
          {"tip", q(std::string("Members open it at Can edit while it\u2019s Everyone on the team. Add one to give "
                                "them another level."))}});
    }
    // With the team line above and two people, neither person is "first", and the second is "last"
    // as 1 + 1 equals 2. Without the team line the person at index 0 is "first".
    for (size_t i = 0; i < g.people.size(); ++i) {
      const PersonAccess& a = g.people[i];
      const PersonRow::Allowed allowed = acts ? PersonRow::Allowed::make(you, a) : PersonRow::Allowed{};
      // Ended access shows as no level. An empty level equals none of the menu's entries, so none
      // of them is disabled below; otherwise the current level is listed but can't be picked
      // again.
      const std::optional<DriveAccess> level = a.ended ? std::nullopt : a.access;
      QVariantList levels;
      for (DriveAccess l : allowed.levels) {
        levels.push_back(QVariantMap{{"raw", q(rawValue(l))},
                                     {"title", q(levelMenuTitle(l))},
                                     {"disabled", level == l}});
      }
      // "name" becomes "You" on the viewer's own row, while "fullName" keeps the real name.
      QVariantMap row{{"group", q(g.title)},
                      {"kind", QStringLiteral("person")},
                      {"id", q(a.id)},
                      {"name", q(a.isMe ? std::string("You") : a.name)},
                      {"fullName", q(a.name)},
                      {"role", q(roleName(a.role))},
                      {"suspended", a.suspended},
                      {"emailLine", q(emailLine(a, now))},
                      {"reason", q(reason(a.source))},
                      {"lastOpened", q(lastOpenedText(a, now))},
                      {"levelTitle", q(driveAccessTitle(level))},
                      {"levelSymbol", q(driveAccessSymbol(level))},
                      {"levels", levels},
                      {"suspendTitle", allowed.suspend ? q(std::string(a.suspended ? "Undo suspend\u2026" : "Suspend\u2026"))
                                                       : QString()},
                      {"remove", allowed.remove},
                      {"removeWhy", allowed.removeWhy ? q(*allowed.removeWhy) : QString()},
                      {"hasMenu", !allowed.levels.empty() || allowed.remove || allowed.suspend},
                      {"showShort", q("Show " + a.firstName() + " on Team")},
                      {"showFull", q("Show " + a.name + " on Team")},
                      {"why", allowed.why ? q(*allowed.why) : QString()},
                      {"first", i == 0 && !teamLine},
                      {"last", i + 1 == g.people.size()}};
      // The chip is for an end date on access that hasn't ended; an ended person's row goes
      // without it.
      if (a.ends && !a.ended) {
        const EndsText chip = endsChip(*a.ends, now);
        row["ends"] = QVariantMap{{"text", q(chip.text)}, {"amber", chip.amber}, {"tip", q(chip.tip)}};
      }
      out.push_back(row);
    }
  }
  return out;
}

}  // namespace pelk::app::views
