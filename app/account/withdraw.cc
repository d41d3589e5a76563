/*
 * Builds the withdraw request, reads the replies around it, and carries an owed withdraw from its
 * record to a settled answer. A record comes from owed, is stored by keep, chosen by dueNow and
 * passed to send, whose callback gives the answer to settle. The vault is the state they share:
 * settle reads it before changing anything, then removes the record, writes it back with a later
 * time, or leaves it alone. The JSON readers answer nothing for a shape they can't read, which
 * callers must keep apart from false.
 */
#include "app/account/withdraw.h"

#include <nlohmann/json.hpp>

#include "app/account/account_flow_error.h"
#include "app/account/account_log.h"

namespace pelk::app::account {

ControlPlane::Call withdrawCall(const std::string& deviceID, const std::optional<std::string>& webSession) {
  ControlPlane::Call call{"POST", "/v1/devices/" + deviceID + "/withdraw", {}};
  if (webSession) call.body["web_session"] = *webSession;
  return call;
}

std::optional<bool> readWithdrawn(std::string_view body) {
  // With exceptions turned off, malformed text parses to a discarded value, which is not an object
  // and so ends as nothing.
  const nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  auto it = j.find("withdrawn");
  if (it == j.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::string approvedBeforeWithdrawLine(const std::string& email) {
  const std::string account = email.empty() ? "your account" : email;
  return "This device was approved for " + account + " just before it came off the waiting list, so it stays set up for that " +
         "account. Your files weren't touched. Press Continue as " + account + " to use it. To use a different account here, " +
         "continue as " + account + " first and choose Remove this device under Your devices.";
}

std::string justApprovedLine(const std::string& email) {
  const std::string account = email.empty() ? "your account" : email;
  return "This device was just approved for " + account + ", so it can't switch accounts from here. It finishes signing in as " +
         account + " in a moment. To use a different account after that, sign out under Your devices.";
}

double referenceSeconds(std::chrono::system_clock::time_point t) {
  // 2001-01-01 00:00:00 UTC is 978307200 seconds after the Unix epoch.
  return std::chrono::duration<double>(t.time_since_epoch()).count() - 978307200.0;
}

std::optional<bool> deviceApprovalFrom(long status, std::string_view body, const std::string& deviceID) {
  if (status != 200) return std::nullopt;
  const nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (!j.is_object() || !j.contains("devices") || !j["devices"].is_array()) return std::nullopt;
  // The whole list is checked before any id is compared, so a malformed entry gives nothing even
  // when it follows the matching one.
  for (const nlohmann::json& row : j["devices"]) {
    if (!row.is_object()) return std::nullopt;
  }
  for (const nlohmann::json& row : j["devices"]) {
    auto id = row.find("id");
    // An entry without a text id is passed over; the first entry with this id decides, and later
    // duplicates are not looked at.
    if (id == row.end() || !id->is_string() || id->get<std::string>() != deviceID) continue;
    auto in = row.find("approved_in");
    if (in == row.end() || !in->is_array() || in->empty()) return std::nullopt;
    for (const nlohmann::json& org : *in) {
      if (!org.is_string()) return std::nullopt;
    }
    return true;
  }
  return false;
}

namespace OwedWithdraw {
namespace {

constexpr std::string_view kNotKeptLine =
    "a withdraw that failed was no longer owed (this Mac is waiting on that row again); not kept";

// Tries the failed send again later, when the record is still owed and kept.
void backOff(PendingWithdraw record, bool kept, bool owed, const KeychainSecrets& vault, double now) {
  if (!owed) return accountLog().log(kNotKeptLine);
  if (!kept) return;
  // The record is this function's own copy, so the caller's keeps its old count. The count rises
  // before the wait is computed: a first failure at 1000 goes from 0 to 1 tries, waits 20 seconds
  // and is due at 1020.
  record.tries += 1;
  record.notBefore = now + waitAfter(record.tries);
  if (auto written = vault.write(record.json(), kPendingWithdrawAccount); !written.ok()) {
    accountLog().error("could not remember this Mac's withdraw for later; it stays listed until declined: %{public}s",
                       written.error().description());
  }
}

}  // namespace

double waitAfter(int64_t tries) {
  if (tries >= 6) return 600;
  // Keeps the shift below from getting a negative count, which is undefined in C++.
  if (tries < 1) return 20;
  // Doubles per try: 3 tries give 20 << 2 = 80, and 5 give 20 << 4 = 320.
  return static_cast<double>(20 << (tries - 1));
}

PendingWithdraw owed(std::string device, std::string token, std::optional<std::string> webSession,
                     std::string identityID) {
  return PendingWithdraw{std::move(device), std::move(token), std::move(webSession), std::move(identityID), 0,
                         kDistantPast};
}

bool keep(const PendingWithdraw& record, const KeychainSecrets& vault) {
  auto written = vault.write(record.json(), kPendingWithdrawAccount);
  if (written.ok()) return true;
  accountLog().error("could not remember this Mac's withdraw; trying it once now: %{public}s",
                     written.error().description());
  return false;
}

std::optional<PendingWithdraw> dueNow(std::optional<PendingWithdraw> given, const KeychainSecrets& vault, double now) {
  std::optional<PendingWithdraw> record = given ? std::move(given) : PendingWithdraw::load(vault);
  // A given record is held to its time just like a kept one; a time equal to now is due.
  if (!record || record->notBefore > now) return std::nullopt;
  return record;
}

bool owes(const KeychainSecrets& vault, const std::string& device) {
  const std::optional<PendingWithdraw> kept = PendingWithdraw::load(vault);
  return kept && kept->device == device;
}

void forgetDeviceID(const KeychainSecrets& vault, const std::string& device) {
  auto held = vault.read(kDeviceIDAccount);
  // A successful read can still hold no value, so both checks must come before the double
  // dereference.
  if (held.ok() && held->has_value() && **held == device) (void)vault.remove(kDeviceIDAccount);
}

Settled settle(const PendingWithdraw& record, bool kept, const GatewayCallResult& answer, const KeychainSecrets& vault,
               double now) {
  // A kept record is owed while the vault names its device. One that couldn't be kept has no entry
  // to find, so there an empty vault means owed and a stored record means a newer withdraw took
  // over.
  const bool owed = kept ? owes(vault, record.device) : !PendingWithdraw::load(vault).has_value();
  const int64_t attempt = record.tries + 1;
  // Starts as failed, so a missing answer or an unlisted status returns it without setting the
  // kind.
  Settled settled{Settled::Kind::failed, answer.ok() ? answer->status : 0, owed};
  if (!answer.ok()) {
    accountLog().error("could not take this Mac off the waiting list: %{public}s; trying again later",
                       describe(answer.error()));
    backOff(record, kept, owed, vault, now);
    return settled;
  }
  if (settled.status == 200) {
    // Returns before either removal, since the stored record and device id may now belong to newer
    // state.
    if (!owed) {
      accountLog().error(
          "a withdraw sent before this device waited again landed, so the row it waits on is retired; the next check "
          "ends that wait and says to sign in again");
      settled.kind = Settled::Kind::retired;
      return settled;
    }
    (void)vault.remove(kPendingWithdrawAccount);
    // Only an explicit false matches: an empty optional is not equal to false, so an unreadable
    // 200 body counts as withdrawn.
    if (readWithdrawn(answer->body) == false) {
      settled.kind = Settled::Kind::notWithdrawn;
      return settled;
    }
    forgetDeviceID(vault, record.device);
    accountLog().log("this Mac is off the waiting list (try %{public}ld)", attempt);
    settled.kind = Settled::Kind::withdrawn;
    return settled;
  }
  if (settled.status == 401) {
    // The record carries the token that was just refused, so it is dropped instead of backed off.
    if (owed) (void)vault.remove(kPendingWithdrawAccount);
    accountLog().error(
        "the sign-in a waiting Mac's withdraw was sent with ran out; it stays listed until declined, or until that "
        "account signs in here and presses Use a different account");
    settled.kind = Settled::Kind::tokenEnded;
    return settled;
  }
  accountLog().error("PELK refused to take this Mac off the waiting list: HTTP %ld; trying again later", settled.status);
  backOff(record, kept, owed, vault, now);
  return settled;
}

void send(const PendingWithdraw& record, bool kept, const AccountSend& send, const KeychainSecrets& vault,
          std::function<double()> now, std::function<void(Settled)> done) {
  // Here send is the parameter, which hides this function's name. The callback owns copies of the
  // record and vault, and calls now() on arrival, so a back-off counts from the answer.
  send(withdrawCall(record.device, record.webSession),
       [record, kept, vault, now = std::move(now), done = std::move(done)](GatewayCallResult r) {
         done(settle(record, kept, r, vault, now()));
       });
}

}  // namespace OwedWithdraw

}  // namespace pelk::app::account
