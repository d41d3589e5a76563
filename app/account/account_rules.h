// The account model's rules that need no event loop: when a pass renews the session and when it
// checks for shared drives, how long it pauses, which answers of superseded work still apply, when
// the device is kept from idling, the waiting screen's copy and the two copies of a paused wait,
// the session refusals and their sentences, the one-line notes, and the tally of sharing drive
// keys with a device approved here. The model (account_model.h) does what they decide.
// Thread-safety: pure.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/account/account_state.h"
#include "app/account/drive_grants.h"
#include "app/account/registration_records.h"
#include "app/account/sign_in_flow.h"
#include "app/account/standing.h"
#include "app/account/waiting_copy.h"

namespace pelk::app::account::AccountRules {

using Date = std::chrono::system_clock::time_point;

// Seconds between passes, and between approval checks while waiting with no copy yet.
inline constexpr double kPassSeconds = 20;
inline constexpr double kFirstPollSeconds = 3;
// Standing reads without an answer after which the waiting pace slows to the pass.
inline constexpr int64_t kUnansweredBeforeSlowing = 6;
// A session is renewed once less than this is left of it (one already past its end too).
inline constexpr std::chrono::seconds kRenewWithin{604800};
// How long the browser has to come back.
inline constexpr double kBrowserSeconds = 600;

// The offline note of every request of a browser sign-in.
inline constexpr std::string_view kSignInOfflineNote =
    "Waiting for the internet to come back. We'll finish signing you in as soon as it does.";
// Read by the person who installed the copy, so it names the setting the install takes the
// address from (the build's PELK_GATEWAY_URL, or the install's environment) and the file it writes.
inline constexpr std::string_view kNoServerNote =
    "This build of PELK DRIVE has no server set, so it cannot sign in. Set PELK_GATEWAY_URL to your server's "
    "address and install it again; the install writes it into Resources/gateway-url.";
// Logged with "a sign-in", "still waiting" or "who this is for".
inline constexpr std::string_view kDroppedAnswerLine = "dropped %{public}s from an approval check the panel had moved past";

bool renewalDue(Date expiresAt, Date now);
// The first pass after launch, then every third.
bool teamDrivesDue(int64_t tick);

// What the pause between passes depends on.
struct Pace {
  bool waiting = false;
  bool held = false;
  bool standingRouteMissing = false;
  int64_t unanswered = 0;
  std::optional<WaitingCopy> copy;  // the copy the waiting screen shows
};
// 20 s unless waiting without a hold, a missing standing route or more than 6 unanswered reads;
// then the copy's pace, or 3 s with no copy yet.
double passInterval(const Pace& pace);
// A pause in progress ends early only when the new interval is shorter than it.
bool endsPause(double pausing, double interval);

// Whether the device is kept from idling: while signing in, and while waiting without a hold.
bool holdsOffIdle(const AccountState& state, bool held);

// The answer words of the dropped line: "a sign-in", "still waiting", "who this is for".
std::string_view answerWhat(const SignInFlow::Step& step);
// An answer applies only to the generation it started in, and only while signing in, waiting or
// registering.
bool answerApplies(uint64_t started, uint64_t current, const AccountState& state);

// The paused waits' copies.
WaitingCopy sessionUnsavedCopy();
WaitingCopy signInRanOutCopy();
// Outside waiting nothing; else the standing's organisations when known, or one pending
// organisation per organisation waited in (own approvers the person's other devices, team
// approvers assumed).
std::optional<std::vector<Standing::Org>> standingOrgs(const AccountState& state, const std::optional<Standing>& standing,
                                                      const std::optional<std::vector<std::string>>& otherMacs);
// Outside waiting nothing; with a hold its copy; else the copy made from standingOrgs.
std::optional<WaitingCopy> waitingCopy(const AccountState& state, const std::optional<AccountHold>& hold,
                                       const std::optional<Standing>& standing,
                                       const std::optional<std::vector<std::string>>& otherMacs);

// True only while signed in, with the caller's flag or the model's own raised.
bool signedInSessionEnded(const AccountState& state, bool callersFlag, bool sessionEnded);

// Why the gateway refused this device's session (a 401 to its own token), from the body.
enum class SessionRefusal { signedOutElsewhere, endedElsewhere, expired, unexplained };
SessionRefusal readSessionRefusal(std::string_view body);
// The sign-out sentence; none for an unexplained refusal, which does not sign out.
std::optional<std::string> refusalSentence(SessionRefusal refusal, std::string_view orgName);

// The notes.
std::string finishSettingUpNote(std::string_view email);
// None while no notice is kept; the empty e-mail reads "That email".
std::optional<std::string> notInvitedLine(const std::optional<std::string>& notInvited);
std::string approvedNote(std::string_view orgName);
std::string foundedNote(std::string_view orgName);
// "Added A, B from Team. It appears in a moment."
std::string addedDrivesNote(const std::vector<std::string>& names, std::string_view orgName);

// Another account holds this device's keys: the holder the sentence names is the last account
// here, unless there is none or it is the one signing in (case ignored).
std::optional<std::string> shownHolder(const std::optional<std::string>& lastAccount, std::string_view signingIn);
// The registration draft to resume: the kept one when its e-mail is this one (case ignored), else a
// fresh one for this e-mail.
RegistrationDraft draftFor(const std::optional<RegistrationDraft>& kept, const std::string& email);

// Sharing drive keys: "<drive id>:<device id>", the record of a drive delivered to a device.
std::string grantedEntry(std::string_view driveID, std::string_view deviceID);
// The organisation's drives, in order, not yet delivered to the device.
std::vector<std::string> drivesToOffer(const std::vector<std::string>& driveIDs, const std::string& deviceID,
                                       const std::set<std::string>& granted);

inline constexpr std::string_view kStaysReason = "layout_1_not_shareable";
inline constexpr std::string_view kNotServedHere = "does not serve drive";

// One device's pass over the drives offered to it.
struct GrantTally {
  AccountGrant grant;
  std::vector<std::string> recorded;                   // delivered, or staying: not offered again
  std::vector<std::string> stayIDs;                     // drives that stay on the device that made them
  std::vector<DriveGrants::GrantFailure> realFailures;  // logged and counted
};
GrantTally tallyGrant(const std::vector<std::string>& offered, const std::vector<DriveGrants::GrantFailure>& failures,
                      const std::map<std::string, std::string>& names);

// The question of restarting the drives so new ones show.
struct RestartOffer {
  std::string title;
  std::string lead;
  std::string footer;
  bool operator==(const RestartOffer&) const = default;
};
RestartOffer restartOffer(const std::vector<std::string>& names);
// The names joined with ", ".
std::string commaJoined(const std::vector<std::string>& names);

}  // namespace pelk::app::account::AccountRules
