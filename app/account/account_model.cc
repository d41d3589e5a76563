/*
 * Holds the account's current state and turns it into the values that views read. A new state
 * enters through setState, which stores it, emits stateChanged and then lets stateDidChange drop
 * the hold or founding result that no longer fits, settle the idle hold and call the hooks. The
 * smaller setters compare before they emit, so assigning an equal value stays silent. Decisions on
 * wording and waiting are delegated to AccountRules, fed with the fields kept here. The
 * constructor starts the drive thread, and the destructor has to end it in a fixed order.
 */
#include "app/account/account_model.h"

#include "app/account/account_log.h"
#include "app/account/account_readings.h"
#include "app/account/account_rules.h"
#include "app/account/browser_opener.h"
#include "app/account/founding.h"
#include "app/account/fresh_sign_in.h"
#include "app/account/url_parts.h"
#include "app/spine/daemon/shared_client.h"
#include "platform/desktop/host_name.h"
#include "platform/paths.h"

namespace pelk::app::account {

IdleHold IdleHold::none() {
  // The counter sits behind a shared_ptr so that copies of this std::function go on drawing from
  // one sequence; the first token is 1, then 2.
  return {[counter = std::make_shared<uint64_t>(0)] { return ++*counter; }, [](uint64_t) {}};
}

std::optional<std::string> serverAddress(const std::optional<std::string>& bundleText) {
  if (!bundleText) return std::nullopt;
  auto parts = UrlParts::parse(*bundleText);
  if (!parts || !parts->scheme || !parts->host()) return std::nullopt;
  // The text is returned as it was given, not rebuilt from its parts; "example.org/x", having no
  // scheme, gives none.
  return *bundleText;
}

AccountPieces AccountPieces::live(const desktop::AppPlaces& places, const std::string& program) {
  // Pieces not set below, such as the vault, the keys, the link and the clock, keep their member
  // defaults.
  AccountPieces pieces;
  pieces.daemon = sharedDaemonClient(places.shared());
  pieces.server = serverAddress(platform::bundle_gateway(program));
  pieces.openBrowser = [](const std::string& url) { return openInBrowser(url); };
  pieces.deviceName = [] { return desktop::hostDisplayName(); };
  pieces.freshSignIn = &FreshSignIn::shared();
  return pieces;
}

// server_ reads the member pieces_, not the parameter, which has been moved from by then; this
// relies on pieces_ being declared before server_.
AccountModel::AccountModel(AccountPieces pieces, QObject* parent)
    : QObject(parent), pieces_(std::move(pieces)), log_(accountLog()), server_(pieces_.server) {
  // A caller can blank these despite their defaults, and later code calls them without checking.
  if (!pieces_.clock) pieces_.clock = AccountClock::live();
  if (!pieces_.idle.begin || !pieces_.idle.end) pieces_.idle = IdleHold::none();
  AccountReadings readings = readAccountStart(pieces_.vault);
  // Assigned directly rather than through the setters, as nobody can be connected to the signals
  // during construction.
  lastAccount_ = std::move(readings.lastAccount);
  notInvited_ = std::move(readings.notInvited);
  note_ = std::move(readings.note);
  // Created without a parent because Qt refuses to move an object that has one to another thread.
  driveContext_ = new QObject;
  driveContext_->moveToThread(&driveThread_);
  driveThread_.setObjectName("account drives");
  driveThread_.start();
  connectViews();
}

AccountModel::~AccountModel() {
  // Calls are cancelled and waited for first: some post to the drive thread's context, which
  // must outlive them. Drive jobs still queued then find the work closed and do nothing.
  work_->close();
  // The context lives on the drive thread, so it is deleted from here only after wait() has seen
  // that thread finish.
  driveThread_.quit();
  driveThread_.wait();
  delete driveContext_;
}

// Slots of stateChanged run before stateDidChange, so they can still see the hold or sent value of
// the state just left.
void AccountModel::setState(AccountState next) {
  AccountState previous = std::move(state_);
  state_ = std::move(next);
  emit stateChanged();
  stateDidChange(previous);
}

void AccountModel::stateDidChange(const AccountState& previous) {
  if (!state_.waiting() && hold_) setHold(std::nullopt);
  if (!state_.registering() && sent_) setSent(std::nullopt);
  // Needed even though setHold does the same: with no hold to clear, nothing else would
  // re-evaluate it. Running it twice does nothing more.
  updateAppNapHold();
  shortenPause();
  if (state_ == previous) return;
  if (hooks_.refreshDevices) hooks_.refreshDevices();
  if (hooks_.onSessionEndedChange) hooks_.onSessionEndedChange();
}

void AccountModel::setHold(std::optional<AccountHold> hold) {
  // Compared before the move below overwrites the old value.
  const bool changed = hold != hold_;
  hold_ = std::move(hold);
  if (changed) emit holdChanged();
  updateAppNapHold();
}

void AccountModel::updateAppNapHold() { holdAppNap(AccountRules::holdsOffIdle(state_, hold_.has_value())); }

// awake_ is both the flag and the token, so repeated calls with the same value neither begin a
// second hold nor end one twice.
void AccountModel::holdAppNap(bool on) {
  if (on) {
    if (awake_) return;
    awake_ = pieces_.idle.begin();
    log_.log("signing in or waiting for approval: holding off App Nap until that ends");
    return;
  }
  if (!awake_) return;
  pieces_.idle.end(*awake_);
  awake_.reset();
}

void AccountModel::setSessionEnded(bool ended) {
  if (ended == sessionEnded_) return;
  sessionEnded_ = ended;
  emit sessionEndedChanged();
  if (hooks_.onSessionEndedChange) hooks_.onSessionEndedChange();
}

bool AccountModel::signedInSessionEnded(bool callersFlag) const {
  return AccountRules::signedInSessionEnded(state_, callersFlag, sessionEnded_);
}

std::optional<SignedIn> AccountModel::currentSession() const {
  // Returns a copy, which stays valid after the state moves on.
  if (const SignedIn* s = state_.session()) return *s;
  return std::nullopt;
}

std::optional<WaitingCopy> AccountModel::waitingCopy() const {
  return AccountRules::waitingCopy(state_, hold_, standing_, otherMacs_);
}

std::optional<std::vector<Standing::Org>> AccountModel::standingOrgs() const {
  return AccountRules::standingOrgs(state_, standing_, otherMacs_);
}

std::optional<std::string> AccountModel::notInvitedLine() const { return AccountRules::notInvitedLine(notInvited_); }

bool AccountModel::accepts(uint64_t started, std::string_view what) {
  if (AccountRules::answerApplies(started, generation_, state_)) return true;
  log_.log(AccountRules::kDroppedAnswerLine, what);
  return false;
}

// Views can write the note as well as read it, so the equality check also keeps a two-way binding
// from echoing.
void AccountModel::setNote(std::string note) {
  if (note == note_) return;
  note_ = std::move(note);
  emit noteChanged();
}

void AccountModel::setOffline(std::optional<std::string> offline) {
  if (offline == offline_) return;
  offline_ = std::move(offline);
  emit offlineChanged();
}

void AccountModel::setLastAccount(std::optional<std::string> account) {
  if (account == lastAccount_) return;
  lastAccount_ = std::move(account);
  emit lastAccountChanged();
}

void AccountModel::setChecking(std::optional<std::string> checking) {
  if (checking == checking_) return;
  checking_ = std::move(checking);
  emit checkingChanged();
}

void AccountModel::setStanding(std::optional<Standing> standing) {
  const bool changed = standing != standing_;
  standing_ = std::move(standing);
  if (changed) emit standingChanged();
  shortenPause();
}

void AccountModel::setDraft(std::optional<RegistrationDraft> draft) {
  if (draft == draft_) return;
  draft_ = std::move(draft);
  // Both signals are needed: the registration properties listen to registrationChanged alone.
  emit draftChanged();
  emit registrationChanged();
}

void AccountModel::setSent(std::optional<FoundingSent> sent) {
  if (sent == sent_) return;
  sent_ = sent;
  emit sentChanged();
  emit registrationChanged();
}

void AccountModel::setNameRefused(std::optional<RegistrationCopy::NameRefusal> refused) {
  if (refused == nameRefused_) return;
  nameRefused_ = refused;
  emit nameRefusedChanged();
  emit registrationChanged();
}

void AccountModel::setShowAccount(int shown) {
  if (shown == showAccount_) return;
  showAccount_ = shown;
  emit showAccountChanged();
}

// The name is asked for once and cached, so a later rename of the host goes unnoticed. A missing
// source and an empty answer both end as kUnnamedHost.
const std::string& AccountModel::deviceName() {
  if (!deviceName_) deviceName_ = pieces_.deviceName ? pieces_.deviceName() : std::string(desktop::kUnnamedHost);
  if (deviceName_->empty()) deviceName_ = desktop::kUnnamedHost;
  return *deviceName_;
}

AccountModel::Phase AccountModel::phase() const {
  // Indexed by the position of the alternative in the state's variant, so index 2 gives Waiting.
  // Reordering or adding alternatives there means changing this table too.
  static constexpr Phase kPhases[] = {Phase::SignedOut, Phase::SigningIn, Phase::Waiting, Phase::Registering,
                                      Phase::SignedIn};
  return kPhases[state_.value.index()];
}

QString AccountModel::emailText() const {
  const SignedIn* s = state_.session();
  // The session's e-mail wins; before there is one, the identity from the browser sign-in fills
  // in.
  return QString::fromStdString(s ? s->email : identity_ ? identity_->email : "");
}

QString AccountModel::organizationText() const {
  const SignedIn* s = state_.session();
  return QString::fromStdString(s ? s->orgName : "");
}

AccountModel::DraftKind AccountModel::draftKind() const {
  if (!draft_ || !draft_->kind) return DraftKind::NoKind;
  return *draft_->kind == OrgKind::personal ? DraftKind::Personal : DraftKind::Business;
}

AccountModel::Sent AccountModel::sentCase() const {
  if (!sent_) return Sent::NotSent;
  return *sent_ == FoundingSent::founded ? Sent::Founded : Sent::Maybe;
}

QString AccountModel::nameRefusalLine() const {
  // The refusal is checked against the name in the draft now, so the line can be empty while
  // nameRefused_ is still set.
  auto refusal = RegistrationCopy::shownRefusal(nameRefused_, draft_ ? draft_->name : "");
  return QString::fromStdString(refusal ? RegistrationCopy::refusalLine(*refusal) : "");
}

QString AccountModel::setUpButtonTitleText() const {
  return QString::fromStdString(
      setUpButtonTitle(draft_ ? draft_->kind : std::nullopt, draft_ ? draft_->name : "", sent_));
}

QString AccountModel::codeText() const {
  const auto* w = state_.waiting();
  // A waiting device may have no code yet, which reads as empty just like not waiting.
  return QString::fromStdString(w && w->code ? *w->code : "");
}

}  // namespace pelk::app::account
