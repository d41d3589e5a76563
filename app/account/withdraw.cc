#include "app/account/withdraw.h"

#include <nlohmann/json.hpp>

#include <memory>

#include "app/account/account_log.h"

namespace pelk::app::account {

ControlPlane::Call withdrawCall(const std::string& deviceID, const std::optional<std::string>& webSession) {
  ControlPlane::Call call{"POST", "/v1/devices/" + deviceID + "/withdraw", {}};
  if (webSession) call.body["web_session"] = *webSession;
  return call;
}

std::optional<bool> readWithdrawn(std::string_view body) {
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

namespace OwedWithdraw {
namespace {

// Sends the record's withdraw; `kept` tells whether the record is in the vault.
void attempt(PendingWithdraw record, bool kept, const Pieces& pieces, std::function<void(Attempt)> done) {
  AccountSend send = pieces.senderFor(record.token);
  send(withdrawCall(record.device, record.webSession),
       [record, kept, pieces, done = std::move(done)](GatewayCallResult r) mutable {
         const long status = r.ok() ? r->status : 0;
         if (status == 200 || status == 401) {
           (void)pieces.vault.remove(kPendingWithdrawAccount);
           if (status == 401) return done({Outcome::tokenEnded, std::nullopt});
           if (readWithdrawn(r->body) == false) return done({Outcome::notWithdrawn, std::nullopt});
           auto held = pieces.vault.read(kDeviceIDAccount);
           if (held.ok() && held->has_value() && **held == record.device) (void)pieces.vault.remove(kDeviceIDAccount);
           return done({Outcome::withdrawn, std::nullopt});
         }
         record.tries += 1;
         record.notBefore = pieces.now() + waitAfter(record.tries);
         if (pieces.waitsOnAgain(record)) {
           if (kept) (void)pieces.vault.remove(kPendingWithdrawAccount);
           return done({Outcome::refused, std::nullopt});
         }
         if (!kept) return done({Outcome::refused, std::nullopt});
         if (auto written = pieces.vault.write(record.json(), kPendingWithdrawAccount); !written.ok()) {
           accountLog().error("could not remember this Mac's withdraw for later; it stays listed until declined: %{public}s",
                              written.error().description());
           return done({Outcome::refused, std::nullopt});
         }
         done({Outcome::refused, std::move(record)});
       });
}

}  // namespace

double waitAfter(int64_t tries) {
  if (tries >= 6) return 600;
  if (tries < 1) return 20;
  return static_cast<double>(20 << (tries - 1));
}

PendingWithdraw owed(std::string device, std::string token, std::optional<std::string> webSession,
                     std::string identityID) {
  return PendingWithdraw{std::move(device), std::move(token), std::move(webSession), std::move(identityID), 0,
                         kDistantPast};
}

void start(const PendingWithdraw& record, const Pieces& pieces, std::function<void(Attempt)> done) {
  auto written = pieces.vault.write(record.json(), kPendingWithdrawAccount);
  if (!written.ok()) {
    accountLog().error("could not remember this Mac's withdraw; trying it once now: %{public}s",
                       written.error().description());
  }
  attempt(record, written.ok(), pieces, std::move(done));
}

void retry(const Pieces& pieces, std::function<void(Attempt)> done) {
  std::optional<PendingWithdraw> record = PendingWithdraw::load(pieces.vault);
  if (!record) return done({Outcome::notOwed, std::nullopt});
  if (pieces.now() < record->notBefore) return done({Outcome::notDue, std::move(record)});
  attempt(std::move(*record), true, pieces, std::move(done));
}

}  // namespace OwedWithdraw

}  // namespace pelk::app::account
