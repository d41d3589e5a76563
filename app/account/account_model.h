// AccountModel: the application's one account state machine. It knows whether this device is
// signed out, signing in through the browser, waiting for an owner or admin to approve it,
// registering a new organisation, or signed in with a device session; it publishes the account's
// one-line texts, keeps the few account facts that outlive a quit in the session vault, and does
// the account's background work in passes (renewing the session in its last week, handing it to
// the daemon, adopting the drives the organisation shares with this device and sealing drive keys
// to the devices approved here).
//
// The application's state builds exactly one with the pieces it injects (AccountPieces: the
// vault, the device keys, the gateway link, the daemon client, the gateway address, the clock,
// the browser and the idle hold), installs the hooks (AccountHooks), starts the passes once
// launching has finished (runPasses) and keeps the model for the life of the process. Views bind
// to the properties below; the C++ accessors give the full values.
//
// The generation rule: `generation` grows by one whenever the person moves on (Sign in, Cancel,
// Use a different account, every sign-out). Asynchronous account work records it when it starts
// and changes nothing once it differs; a sign-in step that reached an answer also needs the state
// to be signing in, waiting or registering (accepts), or it logs "dropped … from an approval check
// the panel had moved past" and applies nothing. Failures go to signInFailed only while their
// generation is current.
//
// Where the work of each concern lives:
//   account_model.cc      the state, its reaction to every change, the hold, the idle hold, the
//                         derived values, start-up
//   account_gateway.cc    the account's gateway sender, the answer check, session refusals and
//                         the local sign-out
//   account_sign_in.cc    the browser sign-in: PKCE attempt, callback gate, code exchange, the
//                         device step and applying its answer; Cancel; registration draft records
//   account_failures.cc   signInFailed, the not-invited notice and request access
//   account_pass.cc       the pass loop: renewal, hand-over to the daemon, the pause, shared drives
//   account_drive_keys.cc sealing drive keys to devices approved here, the restart offer
//   account_waiting.cc    waiting for approval: the standing, the full check, the person's other
//                         devices, the paused wait, freeing a refused device
//   account_approvals.cc  the signed-in organisation's waiting devices: reading, approving, declining
//   account_registration.cc  the registration answers and founding an organisation
//   account_fresh_sign_in.cc the same-account browser sign-in that sensitive changes need
//   account_actions.cc    the runner every account action goes through; the organisations and
//                         profile; invites; creating a drive
//   account_withdraw.cc   taking a waiting device off the waiting list: owed withdraws and the
//                         withdraw before switching accounts
//   account_views.cc      what the account views read and call: the waiting card, the waiting
//                         devices by id, the finished answers to list
//
// Thread-safety: a GUI-thread object; every field is read and written there. Gateway requests run
// on worker threads and answer on the GUI thread; the daemon work of a pass (the hand-over, the
// served-drive query, adopting and sealing) runs on a thread of the model's own, whose results
// come back to the GUI thread.
//
// Destroying it (the application does as it quits) leaves no work behind: every gateway call it
// started is cancelled (a transfer in progress is aborted) and waited for, drive work queued for
// its thread is dropped, the job that thread is in is finished, and answers still on their way
// to the GUI thread are discarded. No hook is called from the destructor.
#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/account/account_clock.h"
#include "app/account/account_flow_error.h"
#include "app/account/account_state.h"
#include "app/account/account_task.h"
#include "app/account/approvals.h"
#include "app/account/browser_auth.h"
#include "app/account/device_identity.h"
#include "app/account/gateway_call.h"
#include "app/account/keychain_secrets.h"
#include "app/account/pending_devices_list.h"
#include "app/account/registration_records.h"
#include "app/account/request_failure.h"
#include "app/account/sign_in_flow.h"
#include "app/account/standing.h"
#include "app/account/waiting_copy.h"
#include "app/account/work_in_flight.h"
#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/daemon_error.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/app_places.h"

namespace pelk::app::account {

class FreshSignIn;

// Keeping the machine from idling while a sign-in or an approval wait is in progress. No Linux
// desktop throttles a background program, so the live pair does nothing; the model still asks, logs
// and keeps the token, and tests record the calls.
struct IdleHold {
  std::function<uint64_t()> begin;
  std::function<void(uint64_t token)> end;
  static IdleHold none();
};

// What the application's state gives the model.
struct AccountPieces {
  KeychainSecrets vault;
  DeviceIdentity keys;
  GatewayRetry::Link link = GatewayRetry::Link::live();
  // The shared daemon client; none without an application-group container (daemon work skipped).
  const DaemonRequesting* daemon = nullptr;
  // The gateway's address; none when the bundle names none (sign-in then says so).
  std::optional<std::string> server;
  std::shared_ptr<AccountClock> clock = AccountClock::live();
  // Opens a URL in the person's browser; true when it opened. Runs on a worker thread.
  std::function<bool(const std::string& url)> openBrowser;
  IdleHold idle = IdleHold::none();
  // This device's name for enrolling, worked out once per process.
  std::function<std::string()> deviceName;
  // Where an Admin invite gets its fresh sign-in; none: such an invite gets no token.
  FreshSignIn* freshSignIn = nullptr;

  // The application's: the process's keychain, the live link, sharedDaemonClient of the places,
  // the bundle's "gateway-url" beside `program`, the boot clock, xdg-open, the host's name, and
  // the application's FreshSignIn.
  static AccountPieces live(const desktop::AppPlaces& places, const std::string& program);
};

// The gateway address from the bundle's text: kept only when it parses as an absolute URL.
std::optional<std::string> serverAddress(const std::optional<std::string>& bundleText);

// What the application's state installs; each may stay unset.
struct AccountHooks {
  std::function<void()> onSessionEndedChange;  // after sessionEnded changes, and after a state change
  std::function<void()> refreshDrives;         // the drive list
  std::function<void()> refreshDevices;        // the devices model
  std::function<void(const Approvals::Pending&, bool ownMac, const std::string& orgName)> notifyPending;
  std::function<void(const std::string& deviceID)> forgetPending;
  std::function<void(const std::string& title, const std::string& body)> notifyResult;
  std::function<void(const std::string& title, const std::string& lead, const std::string& footer)> restartAgent;
  // A read ended: the waiting list's, asked for or quiet, or the organisations' with the profile
  // (tests).
  enum class Read { waitingList, quietWaitingList, organisations };
  std::function<void(Read)> readFinished;
};

struct SharePass;

class AccountModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the application's state makes the one account model")
  Q_PROPERTY(Phase phase READ phase NOTIFY stateChanged)
  Q_PROPERTY(QString email READ emailText NOTIFY stateChanged)
  Q_PROPERTY(QString organization READ organizationText NOTIFY stateChanged)
  Q_PROPERTY(QString code READ codeText NOTIFY stateChanged)
  Q_PROPERTY(bool sessionEnded READ sessionEnded NOTIFY sessionEndedChanged)
  Q_PROPERTY(QString note READ noteText WRITE setNoteText NOTIFY noteChanged)
  Q_PROPERTY(QString offline READ offlineText NOTIFY offlineChanged)
  Q_PROPERTY(QString lastAccount READ lastAccountText NOTIFY lastAccountChanged)
  Q_PROPERTY(QString notInvitedLine READ notInvitedLineText NOTIFY notInvitedChanged)
  Q_PROPERTY(QString checking READ checkingText NOTIFY checkingChanged)
  Q_PROPERTY(bool held READ held NOTIFY holdChanged)
  Q_PROPERTY(bool working READ working NOTIFY workingChanged)
  Q_PROPERTY(int showAccount READ showAccount WRITE setShowAccount NOTIFY showAccountChanged)
  // The registration panel's: the answers so far, what is known of the founding request, the
  // line under the name and the title of its primary button.
  Q_PROPERTY(bool hasDraft READ hasDraft NOTIFY registrationChanged)
  Q_PROPERTY(DraftKind draftKind READ draftKind NOTIFY registrationChanged)
  Q_PROPERTY(QString draftName READ draftName NOTIFY registrationChanged)
  Q_PROPERTY(bool draftNaming READ draftNaming NOTIFY registrationChanged)
  Q_PROPERTY(Sent sent READ sentCase NOTIFY registrationChanged)
  Q_PROPERTY(QString nameRefusalLine READ nameRefusalLine NOTIFY registrationChanged)
  Q_PROPERTY(QString setUpButtonTitle READ setUpButtonTitleText NOTIFY registrationChanged)

 public:
  enum class Phase { SignedOut, SigningIn, Waiting, Registering, SignedIn };
  Q_ENUM(Phase)
  // Who the organisation being registered is for, as the panel picks it.
  enum class DraftKind { NoKind, Personal, Business };
  Q_ENUM(DraftKind)
  // What is known of the founding request.
  enum class Sent { NotSent, Founded, Maybe };
  Q_ENUM(Sent)

  using Date = AccountClock::Date;
  using Done = std::function<void()>;
  using Grants = std::map<std::string, AccountGrant>;

  // Start-up: the gateway address; "account" and "not-invited" from the vault (a refused read
  // leaves them empty, unlogged); with no stored session and a kept registration draft, the note
  // "Finish setting up PELK DRIVE as <e-mail>. Sign in to carry on." The state starts signed out.
  explicit AccountModel(AccountPieces pieces, QObject* parent = nullptr);
  ~AccountModel() override;

  AccountHooks& hooks() { return hooks_; }

  // ---- State (account_model.cc) ----
  const AccountState& state() const { return state_; }
  // Every assignment of the state runs stateDidChange with the previous one.
  void setState(AccountState next);
  // 1. leaving waiting clears the hold; 2. leaving registering clears `sent`; 3. the idle hold;
  // 4. shortenPause; 5. a state that differs from the previous calls refreshDevices, then
  // onSessionEndedChange.
  void stateDidChange(const AccountState& previous);
  const std::optional<AccountHold>& hold() const { return hold_; }
  // Setting the hold always runs updateAppNapHold after.
  void setHold(std::optional<AccountHold> hold);
  void updateAppNapHold();
  // True: begin the idle hold once (logged); false: end it with the token received.
  void holdAppNap(bool on);
  bool holdingOffIdle() const { return awake_.has_value(); }

  bool sessionEnded() const { return sessionEnded_; }
  // Calls onSessionEndedChange only when the value changes.
  void setSessionEnded(bool ended);
  bool signedInSessionEnded(bool callersFlag) const;
  std::optional<SignedIn> currentSession() const;
  std::optional<WaitingCopy> waitingCopy() const;
  std::optional<std::vector<Standing::Org>> standingOrgs() const;
  std::optional<std::string> notInvitedLine() const;
  // The generation rule's apply step.
  bool accepts(uint64_t started, std::string_view what);
  uint64_t generation() const { return generation_; }

  const std::string& note() const { return note_; }
  void setNote(std::string note);
  const std::optional<std::string>& offline() const { return offline_; }
  void setOffline(std::optional<std::string> offline);
  const std::optional<std::string>& lastAccount() const { return lastAccount_; }
  void setLastAccount(std::optional<std::string> account);
  const std::optional<std::string>& notInvited() const { return notInvited_; }
  const std::optional<std::string>& checking() const { return checking_; }
  void setChecking(std::optional<std::string> checking);
  const std::optional<Standing>& standing() const { return standing_; }
  // Assigning the standing runs shortenPause.
  void setStanding(std::optional<Standing> standing);
  const std::optional<std::vector<std::string>>& otherMacs() const { return otherMacs_; }
  const std::optional<RegistrationDraft>& draft() const { return draft_; }
  void setDraft(std::optional<RegistrationDraft> draft);
  const std::optional<FoundingSent>& sent() const { return sent_; }
  void setSent(std::optional<FoundingSent> sent);
  const std::optional<RegistrationCopy::NameRefusal>& nameRefused() const { return nameRefused_; }
  void setNameRefused(std::optional<RegistrationCopy::NameRefusal> refused);
  const std::string& suggestedName() const { return suggestedName_; }
  const std::optional<std::vector<Approvals::Pending>>& pending() const { return pending_; }
  const std::vector<ControlPlane::Org>& orgs() const { return orgs_; }
  const std::map<std::string, std::string>& results() const { return results_; }
  const SignInFlow::Profile& profile() const { return profile_; }
  const std::optional<DriveCreation>& creation() const { return creation_; }
  // The last invite's own outcome: its sentence, and whether the person was invited (201). None
  // from the moment an invite is asked for until its answer, so nobody reads an earlier action's
  // sentence as this invite's.
  struct InviteOutcome {
    std::string sentence;
    bool invited = false;
    bool operator==(const InviteOutcome&) const = default;
  };
  const std::optional<InviteOutcome>& inviteOutcome() const { return invite_outcome_; }
  // The sheet's own: a finished creation forgotten once the sheet has shown it or opens afresh.
  void clearCreation();
  bool working() const { return working_; }
  int showAccount() const { return showAccount_; }
  // The URL handler adds one after each sign-in callback it hands over; views watch it.
  void setShowAccount(int shown);
  const std::optional<BrowserAuth::Identity>& identity() const { return identity_; }
  const std::optional<std::string>& server() const { return server_; }
  // This device's name for enrolling.
  const std::string& deviceName();

  // ---- Gateway (account_gateway.cc) ----
  // What the model lends the account sender: itself as the GUI-thread context, its link, its
  // offline setter and noteGatewayAnswer as the answer check.
  AccountSide side();
  AccountSend sender(const std::string& gateway, const std::string& token,
                     std::optional<std::string> offlineNote = std::nullopt);
  // The one sender of account requests.
  CancelToken gatewayCall(const ControlPlane::Call& call, const std::string& token, const std::string& gateway,
                          const std::optional<std::string>& offlineNote, std::function<void(GatewayCallResult)> done);
  // After every answer: a 401 to a non-empty token is sessionRefused; a 2xx to the current
  // session's token clears sessionEnded.
  void noteGatewayAnswer(const std::string& token, long status, const std::string& body);
  // Only for the current session's token: revoked with detail "signed_out", revoked, and expired
  // sign out here with their sentences; any other body keeps the session and raises sessionEnded.
  void sessionRefused(const std::string& token, const std::string& body);
  // The common reset: cancels the running task, moves the generation on, ends the browser wait,
  // signs out, clears the account's lists and lines, lowers sessionEnded, shows the sentence.
  void signOutHere(const std::string& sentence);
  void signedOutFromYourMacs(const std::string& sentence);
  // Removes "signed-in" from the vault (a failure is ignored).
  void forgetSessionLocally();

  // ---- Browser sign-in (account_sign_in.cc) ----
  Q_INVOKABLE void signIn(const QString& emailHint = QString());
  void signIn(const std::optional<std::string>& emailHint);
  // A "pelkdrive://" URL the application was handed.
  void handleCallback(const std::string& url);
  Q_INVOKABLE void cancelSignIn();
  Q_INVOKABLE void useDifferentAccount();
  // Applies a device step's answer of the given generation (also the approval checks and founding).
  void applyStep(const SignInFlow::Step& step, uint64_t generation);
  const BrowserAuth::CallbackGate& gate() const { return gate_; }
  bool browserWaiting() const { return static_cast<bool>(waiter_); }
  // Sets `draft` and `nameRefused` to none and removes "registration" (a failure is ignored).
  void forgetRegistration();
  // Writes `draft`, when there is one, to "registration"; a failure is logged.
  void keepDraft();

  // ---- Failures and the not-invited notice (account_failures.cc) ----
  // A failure of the sign-in, the device step, an approval check while waiting, or founding;
  // callers hand one over only while their generation is current. A browser that reports cancel
  // signs out with no note. While waiting only a decline, no organisation or a gone device stop
  // the wait (an expired identity pauses it on signInRanOut); every other failure keeps waiting
  // and changes only the note or the checking line. Otherwise the sign-in stops with its sentence:
  // a declined or organisation-less device is freed, a gone device forgets its id, a device that
  // came off the list through Cancel says so, and a not-invited refusal is kept as the notice. A
  // sign-in the person was watching ends with notifyResult("Sign-in didn't finish", …).
  void signInFailed(const AccountFlowError& error);
  // Keeps the not-invited notice ("" when the refusal named no e-mail) in the vault so it survives
  // a quit, and forgets a last account with that e-mail (case ignored).
  void rememberNotInvited(const std::optional<std::string>& email);
  // Run by signIn: the notice and its vault item go.
  Q_INVOKABLE void forgetNotInvited();
  // Opens <gateway>/request-access, with the notice's e-mail in its query when there is one; only
  // logs without a gateway address or when the browser will not open.
  Q_INVOKABLE void requestAccess();
  // A new sign-in without an e-mail hint (which clears the notice).
  Q_INVOKABLE void useDifferentEmail();

  // ---- The pass (account_pass.cc) ----
  // The application's account task: loads the stored session (signed in when one is there), then
  // pass, count, pause, until stopPasses. A vault that refuses the read at launch is asked again
  // at every pass until it answers.
  void runPasses();
  void stopPasses();
  // One pass: an owed withdraw; while waiting the approval check; while signed in the stored
  // session reloaded (absent: signed out; refused: kept, one line per distinct failure), renewed
  // with less than 604,800 s left, handed to the daemon, the waiting list and devices refreshed,
  // and on every third pass the shared drives and the key sharing.
  void renewSessionIfDue(Done done);
  double passInterval() const;
  // Pauses; answers whether the loop goes on (a shortened pause does, a stopped loop does not).
  void nap(double seconds, std::function<void(bool goOn)> done);
  // Ends a pause longer than the interval the current state wants.
  void shortenPause();
  int64_t tick() const { return tick_; }
  bool napping() const { return napping_.has_value(); }
  // Gives the daemon the record's session (operation 35); unforced, only when it holds none.
  void handSessionToDrives(const SignedIn& record, bool force, Done done);
  // Adds the organisation's drives this device has keys for and its daemon does not serve
  // (operation 48), says so, offers the restart, then shares drive keys.
  void checkTeamDrives(const SignedIn& record, Done done);

  // ---- Sharing drive keys (account_drive_keys.cc) ----
  // One grant per pinned device that had something new, or none when the pass could not run.
  void shareDriveKeys(const SignedIn& record, std::function<void(std::optional<Grants>)> done);
  void offerRestart(const std::vector<std::string>& names);
  const std::set<std::string>& granted() const { return granted_; }
  const std::optional<std::string>& pinsUnreadable() const { return pinsUnreadable_; }

  // ---- Waiting for approval (account_waiting.cc) ----
  // The approval check of a pass while waiting: nothing while this device's withdraw is out or a
  // hold pauses the wait; else the standing (askStanding), and when that says so the full check:
  // the sign-in flow again with the identity held (without one, or without a gateway, the wait
  // stops with the ran-out sentence), its step applied, its failure handed on while current.
  void checkApproval(const std::string& deviceID, Done done);
  // What one standing read leads to.
  enum class StandingVerdict { keepWaiting, stop, fullCheck };
  // One read of GET /v1/devices/{id}/standing with the identity's token (full check without an
  // identity or a gateway). Failures set the checking line and keep waiting, never counting; an
  // unreadable answer counts, and the 7th in a row (and every later one) asks for the full check;
  // any other answer ends the run with the back-to-pace line. 401 pauses on signInRanOut; 404
  // marks the route missing (its line when that turns on) and asks for the full check; a standing
  // is kept and read by outcomeOf: approved asks for the full check, no organisation and declined
  // everywhere end the wait through signInFailed. An answer the panel moved past is dropped with
  // its line.
  void askStanding(const std::string& deviceID, uint64_t generation, std::function<void(StandingVerdict)> done);
  // True while the generation is unchanged and the state waits on that device; else the line
  // "dropped a standing the panel had moved past".
  bool standingStillCurrent(const std::string& deviceID, uint64_t generation);
  // The waiting panel's Check now: a held unsaved session is applied again (and so saved again);
  // otherwise one approval check at once.
  Q_INVOKABLE void checkNow();
  void enterWaiting(const std::string& deviceID, std::vector<ControlPlane::Org> orgs, std::optional<std::string> code);
  // A waiting answer's follow-up: the standing read once when none is known yet (and the route is
  // not known to be missing, and at most 6 reads went unanswered), then the person's other
  // devices when the route is missing and they are not known.
  void followUpStanding();
  // Fills otherMacs from GET /v1/devices (this person's other devices approved somewhere); a
  // failure is logged and leaves it as it was.
  void readOtherMacs(const std::string& deviceID);
  // The sign-in this device waits with ran out: the wait pauses on the same row (hold
  // signInRanOut, no checking line, an empty note) until the person signs in again.
  void holdSignInRanOut();
  // For a failure that stopped a sign-in: a declined or organisation-less device is withdrawn with
  // the identity held (an error line without one); a gone device forgets "device-id" while it is
  // the waiting one's; other failures do nothing.
  void freeRefusedDevice(const AccountFlowError& error);
  int64_t unanswered() const { return unanswered_; }
  bool standingRouteMissing() const { return standingRouteMissing_; }

  // ---- The signed-in organisation's waiting devices (account_approvals.cc) ----
  // Starts a read of the waiting devices; none when not signed in. A quiet read that fails only
  // logs; one that is not quiet says so in the note, which the next good read clears.
  Q_INVOKABLE void refreshPending(bool quiet);
  // Applies a list read: devices no longer listed are forgotten (forgetPending), results of
  // devices waiting again are cleared unless an approval was answered during the read (whose
  // answered devices are then left out), and newcomers are announced once per run.
  void applyPending(std::vector<Approvals::Pending> list, bool noAnswerDuringRead);
  // The waiting device's e-mail is the signed-in person's (case ignored).
  bool isOwnDevice(const Approvals::Pending& device) const;
  // Approves the device by the code typed on this device: a wrong code (or a listed name that is
  // not its key's) only says so; otherwise the account action "add <name>": the key is pinned in
  // "approved-macs" before the approval is sent, and once the gateway takes it the drive keys are
  // shared with it and its result row says how that went.
  void approve(const Approvals::Pending& device, std::string_view typedCode);
  // The account action "decline <name>".
  void decline(const Approvals::Pending& device);
  // Sets the device's result row and announces it, while the session it started in lasts.
  void recordResult(const Approvals::Pending& device, const std::string& sentence, const std::string& title,
                    uint64_t generation);
  int64_t answerSerial() const { return answerSerial_; }

  // ---- For the account views (account_views.cc) ----
  // The waiting card: the waiting copy's title, why, how, lost, footer, showCode and deadEnd (an
  // absent text is empty), `joining` (the line naming the organisation being joined, or empty) and
  // the state's code as shown (`code`) and as read aloud (`spokenCode`); empty outside waiting.
  Q_PROPERTY(QVariantMap waitingCard READ waitingCard NOTIFY waitingCardChanged)
  // The wait is paused because the sign-in it waits with ran out.
  Q_PROPERTY(bool ranOut READ ranOut NOTIFY holdChanged)
  // The waiting devices in the list's order, kept by device id, each with whether it is the
  // signed-in person's own; `pendingKnown` is false before the first answer.
  Q_PROPERTY(pelk::app::account::PendingDevicesList* pendingDevices READ pendingDevices CONSTANT)
  Q_PROPERTY(bool pendingKnown READ pendingKnown NOTIFY pendingChanged)
  // The finished answers to list, each {id, text}: by ascending id, none of a device still waiting.
  Q_PROPERTY(QVariantList shownResults READ shownResults NOTIFY shownResultsChanged)

 public:
  QVariantMap waitingCard() const;
  bool ranOut() const;
  PendingDevicesList* pendingDevices() { return &pendingList_; }
  bool pendingKnown() const { return pending_.has_value(); }
  QVariantList shownResults() const;
  // approve, decline and the code checks of the waiting device with this id; nothing (false, an
  // empty line) when no listed device has it. A code typed in the row is taken as the code of a
  // device listed under the same-reading name and e-mail too, and approves that one: such rows
  // show nothing else that tells them apart.
  Q_INVOKABLE void approveDevice(const QString& id, const QString& code);
  Q_INVOKABLE void declineDevice(const QString& id);
  Q_INVOKABLE bool codeMatches(const QString& id, const QString& code) const;
  Q_INVOKABLE QString codeMismatchLine(const QString& id, const QString& code) const;
  // Removes the device's finished answer.
  Q_INVOKABLE void dismissResult(const QString& id);

 signals:
  void waitingCardChanged();
  void shownResultsChanged();

 public:

  // ---- Account actions (account_actions.cc) ----
  // What an action's body answers: the sentence for the note (possibly empty), or the failure.
  using ActionAnswer = Result<std::string, AccountFlowError>;
  // The body is given the offline line to show while its requests wait for the network, and
  // answers exactly once; its requests go through taskSender, so Cancel and sign-outs stop them.
  using ActionBody = std::function<void(const std::string& offlineSentence, std::function<void(ActionAnswer)> answer)>;
  // Runs an account action under its label: `working` from start to end; the body's answer (or
  // requestFailureSentence of its failure) becomes the note, followed by a quiet read of the
  // waiting devices and refreshDevices. An action that ends after the session changed logs its
  // label and changes nothing else.
  void runAnswer(const std::string& label, ActionBody body);
  // Without a session the organisations empty; otherwise GET /v1/orgs and, once it read, GET
  // /v1/me, with the session's token: a list that did not read keeps the last good one (logged)
  // and skips the profile; a profile with neither a name nor an https picture keeps the earlier
  // one, else replaces both halves. A list that names the session's organisation with another role
  // gives the session that role, kept in the stored record too. Answers of a session this device
  // left are dropped with their lines. readFinished runs at the end of every read. Runs after a
  // sign-in opens, after the first pass of a session restored at launch, and when the account
  // panel asks.
  Q_INVOKABLE void refreshOrgs();
  // Only while signed in: the account action "invite <e-mail>", the address trimmed of spaces and
  // tabs. An Admin invite carries the fresh sign-in token FreshSignIn holds; when the gateway asks
  // for a fresh sign-in (a 403 "fresh_sign_in", whatever the role) the person is asked once
  // ("Sign in again to invite <e-mail> as an Admin") and the invite goes once more with its token,
  // never a third time.
  void invite(const std::string& email, const std::string& role);
  Q_INVOKABLE void invite(const QString& email, const QString& role) { invite(email.toStdString(), role.toStdString()); }
  // What the drive-creation sheet still does for a new drive (adding people, the mount choice),
  // given its id; it calls `done` when finished.
  using DriveCompletion = std::function<void(const std::string& driveID, Done done)>;
  // Only while signed in: the name trimmed of spaces and tabs and composed; `creation` becomes
  // creating; the account action "create <name>" posts the drive, hands it to this device's daemon
  // (operation 48), runs the completion, marks it created, offers the restart and refreshes the
  // drive list. A drive the gateway made and the daemon did not take is kept by its id: creating
  // the same name in the same organisation again hands that id to the daemon again, with no
  // second POST.
  void createDrive(const std::string& name, const std::string& whoCanOpen, DriveCompletion completion = {});
  Q_INVOKABLE void createDrive(const QString& name, const QString& whoCanOpen) {
    createDrive(name.toStdString(), whoCanOpen.toStdString());
  }
  // Operation 48 with the drive's id, its name and no stanza (the daemon makes its key): true
  // when the daemon added it, false when it had it already; the client's error, or notConnected
  // without a shared client. Runs on the drive thread and answers on the GUI thread.
  void addDriveToDaemon(const std::string& driveID, const std::string& name,
                        std::function<void(pelk::Result<bool, DaemonError>)> done);

  // ---- Registration and founding (account_registration.cc) ----
  // Only while registering with a draft, each kept in "registration" after the change: the kind
  // chosen; Continue (on to naming once a kind is chosen, a personal organisation's empty name
  // filled with suggestedName; the note emptied in any case); Back (not while a founding request
  // is out: an untouched suggestion emptied, naming off; the refusal and the note cleared); the
  // name exactly as typed (not while a request is out; the refusal cleared).
  void chooseKind(OrgKind kind);
  Q_INVOKABLE void chooseKind(DraftKind kind);
  Q_INVOKABLE void continueRegistration();
  Q_INVOKABLE void backToKind();
  void setOrganizationName(const std::string& typed);
  Q_INVOKABLE void setOrganizationName(const QString& typed) { setOrganizationName(typed.toStdString()); }
  // Set up: only while registering with a draft that names a kind and asks for the name, and
  // nothing else is working; a name the local check refuses does nothing; without an identity or
  // a gateway the registration stops as identityExpired. Otherwise `working` and the founding
  // task: POST /v1/orgs unless `sent` says one already went (then it only reads), then the
  // sign-in flow again, which signs in to the new organisation. An answer that may have been
  // lost is `maybe`, and the next Set up reads the organisation list instead of founding again.
  Q_INVOKABLE void setUp();
  // The panel's Stop waiting: cancels the running task (its offline wait ends as stopped).
  Q_INVOKABLE void stopWaiting();
  bool foundedThisSignIn() const { return foundedThisSignIn_; }

  // ---- Fresh sign-in (account_fresh_sign_in.cc) ----
  // The browser sign-in again while signed in, answering the new identity's token when it is the
  // same person (else refused "That was a different account. Sign in as <e-mail>."). It never
  // changes the state, the generation or the stored session; outside signedIn, or without a
  // gateway, it answers notConfigured without opening the browser. It shares the gate and the
  // browser wait with Sign in: the later one ends the earlier with cancelled.
  void freshSignInToken(std::function<void(pelk::Result<std::string, AccountFlowError>)> done);

  // ---- Withdrawing a waiting device (account_withdraw.cc) ----
  // Owes the gateway a withdraw of the device with the identity it waited with: kept in
  // "pending-withdraw" (a refusal is logged; it is then tried once) and tried at once.
  void rememberWithdraw(const std::string& deviceID, const BrowserAuth::Identity& identity);
  // The pass's first step: sends the owed withdraw once its time has come (not while one is out,
  // nor without a gateway) and settles the answer; a withdraw the gateway kept is explained from
  // the device list.
  void retryPendingWithdraw(Date now, Done done);
  // This device waits on the row again: a withdraw owed for it is dropped (and its first try
  // stopped).
  void dropPendingWithdraw(const std::string& deviceID);
  // Use a different account: the withdraw first (with the identity of the press, possibly none),
  // and the switch only once the device is off the list; otherwise the note says why it stays.
  // A 401 signs in again as the same e-mail and switches after. Answers after the generation
  // moved on are ignored.
  void withdrawAndSwitch(const std::string& deviceID, std::optional<BrowserAuth::Identity> identity,
                         uint64_t generation);
  // From GET /v1/devices with the token: true when listed and approved somewhere, false when not
  // listed, none when it cannot tell.
  void deviceApproval(const std::string& deviceID, const std::string& token, const std::string& gateway,
                      std::function<void(std::optional<bool>)> done);
  bool withdrawing() const { return withdrawing_; }
  const std::optional<std::string>& sentWithdraw() const { return sentWithdraw_; }
  const std::optional<std::pair<std::string, uint64_t>>& withdrawingFrom() const { return withdrawingFrom_; }



  // ---- For views ----
  Phase phase() const;
  QString emailText() const;
  QString organizationText() const;
  QString codeText() const;
  QString noteText() const { return QString::fromStdString(note_); }
  void setNoteText(const QString& note) { setNote(note.toStdString()); }
  QString offlineText() const { return QString::fromStdString(offline_.value_or("")); }
  QString lastAccountText() const { return QString::fromStdString(lastAccount_.value_or("")); }
  QString notInvitedLineText() const { return QString::fromStdString(notInvitedLine().value_or("")); }
  QString checkingText() const { return QString::fromStdString(checking_.value_or("")); }
  bool held() const { return hold_.has_value(); }
  bool hasDraft() const { return draft_.has_value(); }
  DraftKind draftKind() const;
  QString draftName() const { return QString::fromStdString(draft_ ? draft_->name : ""); }
  bool draftNaming() const { return draft_ && draft_->naming; }
  Sent sentCase() const;
  QString nameRefusalLine() const;
  QString setUpButtonTitleText() const;

 signals:
  void stateChanged();
  void sessionEndedChanged();
  void noteChanged();
  void offlineChanged();
  void lastAccountChanged();
  void notInvitedChanged();
  void checkingChanged();
  void holdChanged();
  void workingChanged();
  void showAccountChanged();
  void standingChanged();
  void otherMacsChanged();
  void draftChanged();
  void sentChanged();
  void nameRefusedChanged();
  void pendingChanged();
  void orgsChanged();
  void resultsChanged();
  void profileChanged();
  void creationChanged();
  void inviteOutcomeChanged();
  void registrationChanged();

 private:
  // account_sign_in.cc
  void runSignIn(uint64_t generation, const std::string& gateway, const std::optional<std::string>& hint);
  void browser(const std::string& url, const BrowserAuth::Attempt& attempt,
               std::function<void(Result<std::string, SignInError>)> done);
  void resumeBrowserWaiter(Result<std::string, SignInError> value);
  // Opens the URL in the person's browser on a worker and answers on the GUI thread whether it
  // opened; nothing answers once the model is going.
  void openURL(const std::string& url, std::function<void(bool opened)> done);
  // The device step of a sign-in with the identity: this device's id (the vault's when none is
  // given), enrolment allowed, the requests under the running task with the offline note.
  void deviceStep(const BrowserAuth::Identity& identity, std::optional<std::string> deviceID,
                  const std::string& offlineNote, std::function<void(SignInFlow::StepResult)> done);
  void failedAt(uint64_t generation, AccountFlowError error);
  void applyOpened(const SignedIn& session);
  // account_gateway.cc
  // The sender of the running task's calls (Cancel and sign-outs stop them), and of another task's.
  AccountSend taskSender(const std::string& gateway, const std::string& token, std::optional<std::string> offlineNote);
  AccountSend taskSender(AccountTask task, const std::string& gateway, const std::string& token,
                         std::optional<std::string> offlineNote);
  AccountSend driveWorkSender(const std::string& gateway, const std::string& token);
  void onDriveThread(std::function<void()> work);
  void onGui(std::function<void()> work);
  // account_pass.cc
  void pass();
  void loadAtLaunch();
  void endNap(bool cancelled);
  void renew(const SignedIn& record, Done done);
  void renewalFailed(const AccountFlowError& error, const SignedIn& record, Done done);
  void afterRenewal(const SignedIn& record, Done done);
  bool storedSessionReads(const Result<std::optional<SignedIn>, std::string>& read);
  // account_drive_keys.cc
  void shareWith(std::shared_ptr<SharePass> pass, size_t at);
  // account_waiting.cc
  void fullCheck(const std::string& deviceID, uint64_t generation, Done done);
  void standingRead(const std::string& deviceID, const StandingAnswer& answer,
                    std::function<void(StandingVerdict)> done);
  // account_approvals.cc
  void readPendingDevices(const SignedIn& record, uint64_t generation, int64_t serial, bool quiet);
  void approved(const Approvals::Pending& device, const SignedIn& record, uint64_t generation,
                const Approvals::Approved& answer, std::function<void(ActionAnswer)> done);
  void declined(const Approvals::Pending& device, const SignedIn& record, uint64_t generation,
                const Approvals::Declined& answer, std::function<void(ActionAnswer)> done);
  // account_views.cc: keeps the views' derived values in step with what they come from.
  void connectViews();
  // account_actions.cc
  void setWorking(bool working);
  void setCreation(DriveCreation creation);
  void readOrgsAndProfile(const SignedIn& record, uint64_t generation);
  // The session takes the role the list gives its organisation, stored as well as shown.
  void takeRoleFrom(const std::vector<ControlPlane::Org>& list);
  void setInviteOutcome(std::optional<InviteOutcome> outcome);
  // `invited` is set when the gateway answers 201.
  void sendInvite(const std::string& offline, const SignedIn& record, const std::string& email, const std::string& role,
                  std::shared_ptr<bool> invited, std::function<void(ActionAnswer)> answer);
  // Asks FreshSignIn with the title; none without one. Nothing answers once the model is going.
  void askFreshSignIn(const std::string& title, std::function<void(std::optional<std::string>)> answer);
  void sendCreateDrive(const std::string& offline, const SignedIn& record, const std::string& name,
                       const std::string& whoCanOpen, DriveCompletion completion, std::function<void(ActionAnswer)> answer);
  void addCreatedDrive(const SignedIn& record, const std::string& driveID, const std::string& name,
                       DriveCompletion completion, std::function<void(ActionAnswer)> answer);
  // account_registration.cc
  void foundingTask(const std::string& name, const BrowserAuth::Identity& identity, const std::string& deviceID,
                    OrgKind kind, const std::string& gateway, uint64_t generation);
  void signInToFounded(const std::string& name, const BrowserAuth::Identity& identity, const std::string& deviceID,
                       OrgKind kind, uint64_t generation);
  void foundingFailed(const AccountFlowError& error, const std::string& name, OrgKind kind, uint64_t generation);
  // account_withdraw.cc
  void sendOwedWithdraw(const PendingWithdraw& record, bool kept, AccountTask task, Done done);
  void explainKeptRow(const PendingWithdraw& record, Done done);
  void switchAccounts();

  AccountPieces pieces_;
  AccountHooks hooks_;
  desktop::AppLogger log_;

  // Published.
  AccountState state_;
  bool sessionEnded_ = false;
  std::string note_;
  std::optional<DriveCreation> creation_;
  std::optional<InviteOutcome> invite_outcome_;
  // Numbers the invites asked for, so that only the newest one's answer is its outcome.
  uint64_t invites_ = 0;
  std::optional<std::vector<Approvals::Pending>> pending_;
  bool working_ = false;
  std::vector<ControlPlane::Org> orgs_;
  std::optional<std::string> offline_;
  std::optional<std::string> lastAccount_;
  std::optional<std::string> notInvited_;
  std::optional<std::vector<std::string>> otherMacs_;
  std::optional<Standing> standing_;
  std::optional<AccountHold> hold_;
  std::optional<std::string> checking_;
  std::optional<RegistrationDraft> draft_;
  std::optional<FoundingSent> sent_;
  std::optional<RegistrationCopy::NameRefusal> nameRefused_;
  int showAccount_ = 0;
  std::map<std::string, std::string> results_;
  SignInFlow::Profile profile_;

  // The waiting screen's standing reads.
  bool standingRouteMissing_ = false;
  bool routeMissingSaid_ = false;
  int64_t unanswered_ = 0;
  // The approvals of waiting devices.
  std::set<std::string> announced_;
  int64_t answerSerial_ = 0;
  // The waiting devices as the views list them.
  PendingDevicesList pendingList_;
  // Registration.
  std::string suggestedName_;
  bool foundedThisSignIn_ = false;
  // The idle hold's token while held.
  std::optional<uint64_t> awake_;

  // Sign-in.
  std::optional<std::string> server_;
  AccountTask running_;
  std::optional<BrowserAuth::Identity> identity_;
  BrowserAuth::CallbackGate gate_;
  std::function<void(Result<std::string, SignInError>)> waiter_;
  std::unique_ptr<AccountPause> browserDeadline_;
  uint64_t generation_ = 0;
  bool switchAfterSignIn_ = false;
  std::optional<std::string> deviceName_;

  // Withdraws of waiting devices: the first try of a newly owed one runs as `leaving_`.
  AccountTask leaving_;
  std::optional<std::pair<std::string, uint64_t>> withdrawingFrom_;
  bool withdrawing_ = false;
  std::optional<std::string> sentWithdraw_;

  // Drives the gateway made and this device's daemon did not take: (organisation id, name) to
  // the drive's id, handed to the daemon again by the next creation of that name.
  std::map<std::pair<std::string, std::string>, std::string> madeNotAdded_;

  // Key sharing.
  std::set<std::string> granted_;
  std::optional<std::string> pinsUnreadable_;

  // The pass loop.
  int64_t tick_ = 0;
  struct Napping {
    std::unique_ptr<AccountPause> pause;
    double seconds = 0;
    std::function<void(bool)> done;
  };
  std::optional<Napping> napping_;
  bool woken_ = false;
  bool passesRunning_ = false;
  // Why the stored session could not be read at the last try, while it cannot.
  std::optional<std::string> sessionUnreadable_;
  bool launchReadRefused_ = false;
  // A session restored from the vault carries the role it had when it was stored; the first pass
  // after it opens reads the organisations so the role the gateway gives now takes its place.
  bool orgsDueAtOpen_ = false;

  // Every gateway call and drive job the model started and has not seen end.
  std::shared_ptr<WorkInFlight> work_ = std::make_shared<WorkInFlight>();
  // The daemon work of the passes.
  QThread driveThread_;
  QObject* driveContext_ = nullptr;
};

}  // namespace pelk::app::account
