/*
 * Keeps what has been picked, searched and chosen while people are being added to a drive, and
 * carries out the confirmed add. The mutators change that state and emit `changed`, upon which
 * `view` is worked out again from the state and the latest page. Whenever the picks gain their
 * first Guest or lose their last, the level is checked against what is then offered. An add runs
 * from confirmAdd through sendNext, once for each request, to finish, with its data in a shared
 * Sending. The callbacks watch the controller through a QPointer, because it can be gone before an
 * answer comes.
 */
#include "app/views/people/add_people_controller.h"

#include <QPointer>
#include <QVariantList>

#include <algorithm>

#include "app/services/settings/people/add_people.h"
#include "app/services/settings/people_outcome.h"
#include "app/services/settings/outcome_tone.h"
#include "app/services/settings/model/settings_confirm.h"

namespace pelk::app::views {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// The size is passed along because a string_view need not end in a null. A bare literal would fit
// both overloads equally well and not compile, hence the QStringLiteral uses below.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Milliseconds since the epoch, the form in which the confirmation and the service take dates; any
// finer part is cut off.
int64_t millis(PeopleDate d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d.time_since_epoch()).count();
}

// Chips and matches share these fields; a match row adds its own on top. Without a picture the
// field is an empty string.
QVariantMap memberFields(const TeamMember& m) {
  return {{"id", q(m.id)},
          {"name", q(m.name)},
          {"email", q(m.email)},
          {"role", q(m.role)},
          {"guest", m.role == "guest"},
          {"picture", m.picture ? q(*m.picture) : QString()}};
}

}  // namespace

// One confirmed add on its way: the requests still to send and the outcome so far.
struct AddPeopleController::Sending {
  std::vector<AddRequest> requests;
  // Moved on as soon as an answer is in, so by the end it is the number of requests answered.
  size_t next = 0;
  DriveAccess level = DriveAccess::edit;
  std::string drive;
  std::vector<std::string> sentences;
  // Held here so that the confirmation can still be taken down after the controller has gone.
  std::shared_ptr<PeopleAsking> asking;
};

AddPeopleController::AddPeopleController(DriveSettings drive, DrivePeople page, Hands hands,
                                         std::vector<std::string> start, std::optional<SettingsOutcome> startOutcome,
                                         QObject* parent)
    : QObject(parent),
      drive_(std::move(drive)),
      page_(std::move(page)),
      hands_(std::move(hands)),
      picked_(std::move(start)),
      outcome_(std::move(startOutcome)) {
  // The starting picks may already include a Guest, so the default level is checked at once. If it
  // is not offered, the first level that is takes its place.
  const std::vector<DriveAccess> offered = choices();
  if (std::ranges::find(offered, level_) == offered.end()) level_ = offered.empty() ? DriveAccess::edit : offered[0];
}

void AddPeopleController::setPage(DrivePeople page) {
  // Must be read before the page is replaced, as members() looks the picks up in the roster: a
  // picked person whose role has changed can alter the levels offered.
  const bool guest = anyGuest(members());
  page_ = std::move(page);
  if (anyGuest(members()) != guest) keepLevelChoice();
  emit changed();
}

// Looked up from the ids on each call, so chips and requests follow the names and roles of the
// latest page.
std::vector<TeamMember> AddPeopleController::members() const { return pickedMembers(page_.roster, picked_); }

std::vector<DriveAccess> AddPeopleController::choices() const {
  return levelChoices(page_.you, anyGuest(members()));
}

// A level that is still offered stays as it was; only one that has dropped out falls back to edit.
void AddPeopleController::keepLevelChoice() {
  const std::vector<DriveAccess> offered = choices();
  if (std::ranges::find(offered, level_) == offered.end()) level_ = DriveAccess::edit;
}

QVariantMap AddPeopleController::view() const {
  const std::vector<TeamMember> chosen = members();
  const bool guest = anyGuest(chosen);
  // Read once, so that the end date and the line describing it start from the same instant.
  const PeopleDate now = hands_.now();
  QVariantList chips;
  for (const TeamMember& m : chosen) chips.push_back(memberFields(m));
  QVariantList matches;
  const std::vector<TeamMember> found = searchMatches(page_, picked_, search_);
  for (size_t i = 0; i < found.size(); ++i) {
    QVariantMap row = memberFields(found[i]);
    const std::optional<std::string> blocked = blockedReason(found[i], page_);
    // An empty reason means the person can be picked. Otherwise the reason also serves as the
    // row's status and tip.
    row["blocked"] = blocked ? q(*blocked) : QString();
    row["status"] = blocked ? q(*blocked) : QStringLiteral("Add");
    row["tip"] = blocked ? q(*blocked) : q("Pick " + found[i].name);
    row["label"] = blocked ? q(found[i].name + ", " + *blocked) : q("Pick " + found[i].name);
    row["last"] = i + 1 == found.size();
    matches.push_back(row);
  }
  QVariantList levels;
  for (DriveAccess a : choices()) levels.push_back(QVariantMap{{"raw", q(rawValue(a))}, {"title", q(driveAccessTitle(a))}});
  QVariantList ends;
  // Stays at the first choice when none has the number of days in ends_.
  int endIndex = 0;
  for (size_t i = 0; i < guestEndChoices().size(); ++i) {
    ends.push_back(q(guestEndChoices()[i].title));
    if (guestEndChoices()[i].days == ends_) endIndex = static_cast<int>(i);
  }
  std::optional<PeopleDate> endDate;
  if (ends_) endDate = guestEndDateFor(*ends_, now);
  // Remains an invalid variant when there is no outcome. Retry is offered for an offline answer
  // alone, the same test runOutcomeAction makes.
  QVariant outcome;
  if (outcome_) {
    outcome = QVariantMap{{"sentence", outcome_->sentence()},
                          {"tone", q(toneName(outcomeTone(*outcome_)))},
                          {"retry", outcome_->kind() == SettingsOutcome::Offline}};
  }
  return {{"title", q("Add people to " + drive_.name)},
          {"rosterEmpty", page_.roster.empty()},
          {"placeholder", picked_.empty() ? QStringLiteral("Search the team by name or email") : QString()},
          {"chips", chips},
          {"matches", matches},
          {"noMatch", found.empty() ? q(noMatchLine(search_)) : QString()},
          {"levels", levels},
          {"level", q(rawValue(level_))},
          {"levelDescription", q(driveAccessDescription(level_))},
          {"levelNote", q(levelNote(page_.you.role, guest))},
          {"pickedHasGuest", guest},
          {"ends", ends},
          {"endIndex", endIndex},
          {"guestEndsLine", q(guestEndsLine(endDate, now))},
          {"outcome", outcome},
          {"addTitle", q(addKeyTitle(chosen.size(), sending_))},
          {"addTip", q(addKeyTip(chosen.size(), drive_.name))},
          {"addEnabled", !sending_ && !chosen.empty()},
          {"sending", sending_}};
}

void AddPeopleController::setSearch(const QString& search) {
  const std::string next = search.toStdString();
  // Stops a field that writes back the text it was just given from setting off another signal.
  if (next == search_) return;
  search_ = next;
  emit changed();
}

void AddPeopleController::pick(const QString& id) {
  const std::string wanted = id.toStdString();
  auto m = std::ranges::find_if(page_.roster, [&](const TeamMember& t) { return t.id == wanted; });
  // Ids that are not on the roster, are blocked or are already picked do nothing, so picked_ holds
  // no id twice through this path.
  if (m == page_.roster.end() || blockedReason(*m, page_) || std::ranges::find(picked_, wanted) != picked_.end()) {
    return;
  }
  const bool guest = anyGuest(members());
  picked_.push_back(wanted);
  search_.clear();
  // An earlier add's outcome spoke of other picks, so it goes with the new one.
  outcome_.reset();
  if (anyGuest(members()) != guest) keepLevelChoice();
  emit changed();
}

void AddPeopleController::pickFirstMatch() {
  // Blocked people are passed over; if every match is blocked, nothing is picked.
  for (const TeamMember& m : searchMatches(page_, picked_, search_)) {
    if (!blockedReason(m, page_)) return pick(q(m.id));
  }
}

void AddPeopleController::unpick(const QString& id) {
  const bool guest = anyGuest(members());
  std::erase(picked_, id.toStdString());
  if (anyGuest(members()) != guest) keepLevelChoice();
  emit changed();
}

bool AddPeopleController::deleteBackward() {
  if (!search_.empty() || picked_.empty()) return false;
  const bool guest = anyGuest(members());
  picked_.pop_back();
  if (anyGuest(members()) != guest) keepLevelChoice();
  emit changed();
  return true;
}

void AddPeopleController::setLevel(const QString& raw) {
  const std::optional<DriveAccess> level = driveAccessFromRaw(raw.toStdString());
  const std::vector<DriveAccess> offered = choices();
  // A level has to be both known and offered to the present picks; anything else leaves the choice
  // alone and sends no signal.
  if (!level || std::ranges::find(offered, *level) == offered.end()) return;
  level_ = *level;
  emit changed();
}

void AddPeopleController::setEnds(int index) {
  // An index outside the choices is ignored.
  if (index < 0 || static_cast<size_t>(index) >= guestEndChoices().size()) return;
  ends_ = guestEndChoices()[static_cast<size_t>(index)].days;
  emit changed();
}

void AddPeopleController::confirmAdd() {
  const std::vector<TeamMember> people = members();
  if (people.empty() || !hands_.asking || !hands_.service) return;
  const std::vector<DriveAccess> offered = choices();
  // setPage rechecks the level only when the presence of a Guest changes, so a page with other
  // rights for this person can leave level_ outside the offer. This catches that before anything
  // is asked.
  const DriveAccess level = std::ranges::find(offered, level_) != offered.end() ? level_ : DriveAccess::edit;
  const bool guest = anyGuest(people);
  const PeopleDate now = hands_.now();
  std::optional<PeopleDate> ends;
  // ends_ starts at 90 even with no Guest picked, so without this test a plain Member's add would
  // be given an end.
  if (guest && ends_) ends = guestEndDateFor(*ends_, now);
  std::vector<std::string> names;
  for (const TeamMember& m : people) names.push_back(m.name);
  std::optional<int64_t> endsMs;
  if (ends) endsMs = millis(*ends);
  auto sending = std::make_shared<Sending>();
  sending->requests = addRequests(people, ends);
  sending->level = level;
  sending->drive = drive_.id;
  sending->asking = hands_.asking;
  QPointer<AddPeopleController> self(this);
  hands_.asking->ask(SettingsConfirm::addPeople(names, drive_.name, level, guest, endsMs, millis(now)),
                     [self, sending](ConfirmAnswer answer) {
                       // Any answer but the verb leaves the picks and choices as they were.
                       if (!self || answer != ConfirmAnswer::verb) return;
                       sending->asking->setBusy("Adding\u2026");
                       // Turns the add key off in the view until finish() clears it.
                       self->sending_ = true;
                       emit self->changed();
                       self->sendNext(sending);
                     });
}

void AddPeopleController::sendNext(std::shared_ptr<Sending> sending) {
  // The reference stays good while the request runs, since `sending` owns the list and the
  // callback holds `sending`.
  const AddRequest& request = sending->requests[sending->next];
  std::optional<SettingsDate> ends;
  if (request.ends) ends = millis(*request.ends);
  QPointer<AddPeopleController> self(this);
  hands_.service->addPeople(request.people, sending->drive, sending->level, ends,
                            [self, sending](const SettingsOutcome& outcome) {
                              // With the composer gone the chain ends here, so a second request
                              // that was still waiting is not sent.
                              if (!self) {
                                sending->asking->dismiss();
                                return;
                              }
                              sending->sentences.push_back(outcome.text());
                              ++sending->next;
                              // The next request goes only after a success; a failure ends the add
                              // with the rest unsent.
                              if (outcome.succeeded() && sending->next < sending->requests.size()) {
                                return self->sendNext(sending);
                              }
                              sending->asking->dismiss();
                              // One outcome that tells each request's answer, so that Members
                              // added before the Guests' request failed are not left unsaid.
                              std::string all;
                              for (const std::string& s : sending->sentences) {
                                if (!s.empty()) all += (all.empty() ? "" : " ") + s;
                              }
                              // The kind is that of the last answer. If two requests were due and
                              // the second failed, next is 2 and some were added; if the first
                              // failed, next is 1 and none were.
                              self->finish(SettingsOutcome(outcome.kind(), all), sending->next > 1);
                            });
}

void AddPeopleController::finish(const SettingsOutcome& outcome, bool someAdded) {
  sending_ = false;
  if (outcome.succeeded()) {
    emit changed();
    // Nothing of the controller is touched after this call, as whoever receives it may take the
    // composer down.
    if (hands_.done) hands_.done(outcome);
    return;
  }
  outcome_ = outcome;
  emit changed();
  // After a partial add or a conflict the page is out of date. setPage leaves outcome_ alone, so
  // the sentence survives the reload.
  if ((someAdded || outcome.kind() == SettingsOutcome::Conflict) && hands_.reload) hands_.reload();
}

void AddPeopleController::runOutcomeAction() {
  // Goes through the confirmation again with the picks as they are now, and counts the end date
  // from the new moment.
  if (outcome_ && outcome_->kind() == SettingsOutcome::Offline) confirmAdd();
}

void AddPeopleController::close() {
  // Each hand may be left unset, and calling an empty std::function would throw, so this and the
  // two methods below test first.
  if (hands_.close) hands_.close();
}

void AddPeopleController::guide() {
  if (hands_.guide) hands_.guide();
}

void AddPeopleController::reloadTeam() {
  if (hands_.reload) hands_.reload();
}

}  // namespace pelk::app::views
