/*
 * Keeps the draft of a new drive and works it out, with the live controller's context and phase,
 * into one map for the QML pages. Edits of the draft pass through change(), which refuses them
 * while locked and signals only a real difference. view() is built afresh on each read;
 * viewChanged, sent by edits here and by the controller's own changes, tells the pages to read it
 * again. The controller does the making, stopping and closing. The landing goes from
 * beginLanding() to landed(), which hands over to the controller once.
 */
#include "app/views/create-drive/create_drive_journey.h"

#include <QVariantList>

#include "app/views/create-drive/model/cd_picker.h"
#include "app/views/create-drive/model/cd_rail.h"
#include "app/views/create-drive/model/cd_rules.h"

namespace pelk::app::views::createdrive {
namespace {

// Passes the length along because a string_view need not end in a null character.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The inverse of rawValue over kCDSteps, so it accepts the same words view() gives out for steps.
// Any other word gives nullopt, which go() ignores.
std::optional<CDStep> stepFromRaw(const QString& raw) {
  for (CDStep s : kCDSteps)
    if (raw == q(rawValue(s))) return s;
  return std::nullopt;
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a key is added. The return after it serves only values outside the enumeration.
std::string_view primaryRaw(CDKeys::Primary p) {
  switch (p) {
    case CDKeys::Primary::none: return "none";
    case CDKeys::Primary::goOn: return "goOn";
    case CDKeys::Primary::create: return "create";
    case CDKeys::Primary::busy: return "busy";
    case CDKeys::Primary::tryAgain: return "tryAgain";
  }
  return "none";
}

std::string_view quietRaw(CDKeys::Quiet k) {
  switch (k) {
    case CDKeys::Quiet::none: return "none";
    case CDKeys::Quiet::stopWaiting: return "stopWaiting";
    case CDKeys::Quiet::changeName: return "changeName";
    case CDKeys::Quiet::close: return "close";
  }
  return "none";
}

std::string_view barRaw(CDBar bar) {
  switch (bar) {
    case CDBar::done: return "done";
    case CDBar::current: return "current";
    case CDBar::ahead: return "ahead";
  }
  return "ahead";
}

// Marks a row as picked when its id is in `adding`. Only the people shown get rows, so somebody
// picked and then filtered out by the search has no row but stays picked. The picture key is left
// out when there is none.
QVariantList peopleRows(const std::vector<TeamMember>& shown, const std::vector<std::string>& adding) {
  QVariantList rows;
  for (const TeamMember& m : shown) {
    QVariantMap row{{"id", q(m.id)},
                    {"name", q(m.name)},
                    {"email", q(m.email)},
                    {"role", q(m.role)},
                    {"picked", std::ranges::find(adding, m.id) != adding.end()}};
    if (m.picture) row["picture"] = q(*m.picture);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

CreateDriveJourney::CreateDriveJourney(QObject* parent) : QObject(parent) {}

// Swaps the controller but keeps the draft and the search. The old one is disconnected first, or
// its changes would go on refreshing the pages. Both signals are needed, since view() draws on the
// controller too; null is accepted.
void CreateDriveJourney::setLive(CreateDriveLive* live) {
  if (live == live_) return;
  if (live_) disconnect(live_, nullptr, this, nullptr);
  live_ = live;
  if (live_) connect(live_, &CreateDriveLive::changed, this, &CreateDriveJourney::viewChanged);
  emit liveChanged();
  emit viewChanged();
}

// Without a controller nothing is locked, so the name, colour, access and mounting can still be
// edited.
bool CreateDriveJourney::isLocked() const { return live_ && locked(live_->phase()); }

// The edit runs on a copy, which replaces the draft only if it differs. Picking the colour already
// chosen therefore signals nothing, and an edit may safely leave the draft as it found it.
void CreateDriveJourney::change(const std::function<void(CDDraft&)>& edit) {
  if (isLocked()) return;
  CDDraft next = draft_;
  edit(next);
  if (next == draft_) return;
  draft_ = std::move(next);
  emit viewChanged();
}

// The search is no part of the draft, so it bypasses change() and still works while the draft is
// locked.
void CreateDriveJourney::setSearch(const QString& search) {
  if (search == search_) return;
  search_ = search;
  emit viewChanged();
}

void CreateDriveJourney::setName(const QString& name) {
  change([&](CDDraft& d) { d.name = name.toStdString(); });
}

// Goes to the colour step whatever the current step is, where goOn() moves one step from the
// current one.
void CreateDriveJourney::submitName() {
  if (!live_ || !nameReady(draft_.name, live_->context())) return;
  change([](CDDraft& d) { d.step = CDStep::colour; });
}

// The name is checked at every step, not just the first, because the team's context can change
// after the name was typed.
void CreateDriveJourney::goOn() {
  if (!live_ || !nameReady(draft_.name, live_->context())) return;
  change([](CDDraft& d) { d.step = stepAfter(d.step); });
}

// Unlike goOn(), this needs neither a usable name nor a controller.
void CreateDriveJourney::goBack() {
  if (isLocked()) return;
  change([](CDDraft& d) { d.step = stepBefore(d.step); });
}

// Asks stepReachable with the same inputs as the rail in view(), so a step drawn as reachable is
// one this accepts. Unknown words do nothing.
void CreateDriveJourney::go(const QString& step) {
  const std::optional<CDStep> to = stepFromRaw(step);
  if (!to || !live_) return;
  if (!stepReachable(*to, draft_.step, nameReady(draft_.name, live_->context()), isLocked())) return;
  change([&](CDDraft& d) { d.step = *to; });
}

void CreateDriveJourney::pickColour(const QString& colour) {
  change([&](CDDraft& d) { d.colour = colour.toStdString(); });
}

// Other words are turned away first, because the conditional below would read anything but
// "everyone" as onlyAdded.
void CreateDriveJourney::pickWho(const QString& who) {
  if (who != "everyone" && who != "onlyAdded") return;
  change([&](CDDraft& d) { d.who = who == "everyone" ? WhoCanOpen::everyone : WhoCanOpen::onlyAdded; });
}

void CreateDriveJourney::toggle(const QString& id) {
  if (!live_) return;
  const std::vector<TeamMember> offered = offeredPeople(live_->context().team);
  change([&](CDDraft& d) {
    // The level is adjusted only when the picks go from no Guest to some, or back. Picking a first
    // Guest adjusts it; picking a second leaves guestBefore and guestAfter both true, so the level
    // stays.
    const bool guestBefore = guestPicked(offered, d.adding);
    d.adding = toggled(d.adding, id.toStdString());
    const bool guestAfter = guestPicked(offered, d.adding);
    if (guestAfter != guestBefore) d.level = levelAfterGuestChange(d.level, guestAfter);
  });
}

// The word must name a level and that level must be among those offered for the present picks, so
// a stale choice from the page cannot get past a Guest.
void CreateDriveJourney::setLevel(const QString& level) {
  const std::optional<DriveAccess> to = driveAccessFromRaw(level.toStdString());
  if (!to || !live_) return;
  const bool guest = guestPicked(offeredPeople(live_->context().team), draft_.adding);
  const std::vector<DriveAccess> offered = pickerLevels(guest);
  if (std::ranges::find(offered, *to) == offered.end()) return;
  change([&](CDDraft& d) { d.level = *to; });
}

// An unknown word matches none of the three, leaves the copy equal to the draft and so signals
// nothing.
void CreateDriveJourney::setMounting(const QString& which, bool on) {
  change([&](CDDraft& d) {
    if (which == "mountNow") d.mounting.mountNow = on;
    if (which == "signIn") d.mounting.signIn = on;
    if (which == "startUp") d.mounting.startUp = on;
  });
}

// The keys are worked out again at the press, so a page drawn a moment earlier cannot start
// something the phase no longer allows. Create and Try again send the same draft; busy and none do
// nothing.
void CreateDriveJourney::primary() {
  if (!live_) return;
  const CDKeys keys = keysFor(draft_, live_->context(), live_->phase());
  if (!keys.primaryEnabled) return;
  if (keys.primary == CDKeys::Primary::goOn) return goOn();
  if (keys.primary == CDKeys::Primary::create || keys.primary == CDKeys::Primary::tryAgain) live_->create(draft_);
}

void CreateDriveJourney::quiet() {
  if (!live_) return;
  switch (keysFor(draft_, live_->context(), live_->phase()).quiet) {
    case CDKeys::Quiet::none: return;
    case CDKeys::Quiet::stopWaiting: return live_->stopWaiting();
    // Goes through go(), so the rail's rule and the lock still apply.
    case CDKeys::Quiet::changeName: return go("name");
    case CDKeys::Quiet::close: return live_->close();
  }
}

void CreateDriveJourney::close() {
  if (live_) live_->close();
}

// Does nothing until the drive is listed, and nothing again once a landing has begun or ended, so
// it may be called on every change. With motion off it skips the landing state.
void CreateDriveJourney::beginLanding(bool motionOff) {
  if (!live_ || landing_ || landed_ || !live_->phase().listed()) return;
  if (motionOff) return landed();
  landing_ = true;
  emit viewChanged();
}

void CreateDriveJourney::landed() {
  if (landed_ || !live_) return;
  // Set before land() is called, so that a second call arriving while land() runs finds it set and
  // returns.
  landed_ = true;
  live_->land();
}

QVariantMap CreateDriveJourney::view() const {
  QVariantMap v;
  // Without a controller the map is drawn from an empty context and the Loading phase, so the
  // pages still find their keys.
  CDContext context;
  CDPhase phase{CDPhase::Loading{}};
  if (live_) {
    context = live_->context();
    phase = live_->phase();
  }
  // The lock, the name's readiness and the phase are read once, so all parts of the map agree with
  // each other.
  const bool isLockedNow = locked(phase);
  const bool ready = nameReady(draft_.name, context);
  const std::string clean = cleanName(draft_.name);
  v["step"] = q(rawValue(draft_.step));
  v["name"] = q(draft_.name);
  v["cleanName"] = q(clean);
  v["colour"] = q(draft_.colour);
  v["colourLabel"] = q(colourLabel(draft_.colour));
  v["who"] = q(rawValue(draft_.who));
  v["whoText"] = q(whoCanOpenText(draft_.who, context.org));
  v["level"] = q(rawValue(draft_.level));
  v["mounting"] = QVariantMap{{"mountNow", draft_.mounting.mountNow},
                              {"signIn", draft_.mounting.signIn},
                              {"startUp", draft_.mounting.startUp}};
  if (auto problem = nameProblem(draft_.name, context)) v["problem"] = q(*problem);
  v["ready"] = ready;
  v["locked"] = isLockedNow;
  v["busy"] = phase.busy();
  v["landsNow"] = landsNow(phase, landing_) && !landed_;

  const CDKeys keys = keysFor(draft_, context, phase);
  v["keys"] = QVariantMap{{"primary", q(primaryRaw(keys.primary))}, {"primaryTitle", q(keys.primaryTitle)},
                          {"primaryEnabled", keys.primaryEnabled},  {"quiet", q(quietRaw(keys.quiet))},
                          {"quietTitle", q(keys.quietTitle)},        {"backEnabled", keys.backEnabled}};
  if (auto note = footnote(draft_.step, isLockedNow)) v["footnote"] = q(*note);

  const CDCaption caption = stageCaption(draft_.name, draft_.colour, draft_.who, context.org);
  v["caption"] = QVariantMap{{"title", q(caption.title)},
                             {"placeholder", caption.placeholder},
                             {"line", q(caption.line)},
                             {"label", q(caption.label)}};
  const CDHeading heading = reviewHeading(draft_.name, phase);
  v["heading"] = QVariantMap{{"title", q(heading.title)}, {"lead", q(heading.lead)}};
  QVariantList lines;
  for (const CDLine& l : reviewLines(draft_.name, context, phase))
    lines.push_back(QVariantMap{{"kind", q(rawValue(l.kind))}, {"text", q(l.text)}});
  v["lines"] = lines;
  QVariantList rows;
  for (const CDReviewLine& r : reviewRows(draft_, context, isLockedNow)) {
    QVariantMap row{{"title", q(r.title)}, {"value", q(r.value)}, {"swatch", r.swatch}, {"last", r.last}};
    if (r.line) row["line"] = q(*r.line);
    // The word is in the form go() takes.
    if (r.change) row["change"] = q(rawValue(*r.change));
    rows.push_back(row);
  }
  v["rows"] = rows;
  QVariantList rail;
  for (CDStep s : kCDSteps)
    rail.push_back(QVariantMap{{"step", q(rawValue(s))},
                               {"title", q(stepTitle(s))},
                               {"label", q(stepLabel(s))},
                               {"reachable", stepReachable(s, draft_.step, ready, isLockedNow)},
                               {"bar", q(barRaw(barOf(s, draft_.step)))}});
  v["rail"] = rail;

  const std::vector<TeamMember> offered = offeredPeople(context.team);
  const bool guest = guestPicked(offered, draft_.adding);
  QVariantMap picker;
  // An unread team is tested for first, so it shows as reading and not as nobody. A team that was
  // read but offers no one is nobody.
  picker["state"] = !context.team ? "reading" : offered.empty() ? "nobody" : "list";
  // Counts the people offered, not those left by the search, so the search field does not vanish
  // as the typing narrows the list.
  picker["searches"] = offered.size() >= kPickerSearchFrom;
  picker["people"] = peopleRows(shownPeople(offered, search_.toStdString()), draft_.adding);
  QVariantList levels;
  for (DriveAccess l : pickerLevels(guest)) levels.push_back(QVariantMap{{"value", q(rawValue(l))}, {"title", q(driveAccessTitle(l))}});
  picker["levels"] = levels;
  picker["sentence"] = q(levelSentence(draft_.level, guest));
  v["picker"] = picker;
  QVariantList effective;
  for (const CDEffectiveRow& r : effectiveRows(draft_.who, context.org))
    effective.push_back(QVariantMap{{"symbol", q(r.symbol)}, {"who", q(r.who)}, {"access", q(r.access)}});
  v["effective"] = QVariantMap{{"heading", q(effectiveHeading(clean))}, {"rows", effective}};

  QVariantList colours;
  for (const std::string& c : context.colours) colours.push_back(q(c));
  v["context"] = QVariantMap{{"org", q(context.org)}, {"colours", colours}, {"disk", q(context.disk)},
                             {"railSlot", context.railSlot}};
  v["phase"] = QVariantMap{{"kind", q(phase.kind())}, {"text", q(phase.text())}, {"listed", phase.listed()}};
  return v;
}

}  // namespace pelk::app::views::createdrive
