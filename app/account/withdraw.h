// Taking a waiting device off the waiting list: the withdraw call and its reader, the two
// sentences for a device that was approved before its withdraw arrived, and the owed withdraw, a
// withdraw the gateway has not confirmed yet, kept in the session vault ("pending-withdraw") and
// tried again on its schedule.
//
// The account model runs the owed withdraw: `OwedWithdraw::start` when the person presses Cancel
// while waiting, `OwedWithdraw::retry` at start and whenever it wants to try again (it makes an
// attempt only once the record's notBefore has passed). What the account model tells the person
// follows from the outcome; for `notWithdrawn` it reads the device list to learn whether this
// device was approved meanwhile and then says approvedBeforeWithdrawLine.
//
// Thread-safety: the calls and readers are pure. The owed-withdraw steps run on the thread of
// their sender (the account sender: the GUI thread) and use the vault synchronously.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/account/control_plane_call.h"
#include "app/account/gateway_call.h"
#include "app/account/keychain_secrets.h"
#include "app/account/registration_records.h"

namespace pelk::app::account {

// The vault account of this device's id at the gateway.
inline constexpr std::string_view kDeviceIDAccount = "device-id";

// POST "/v1/devices/" + device id + "/withdraw" with {"web_session"} when one is given, else {}.
// Sent with the bearer token of the sign-in the device waited with.
ControlPlane::Call withdrawCall(const std::string& deviceID, const std::optional<std::string>& webSession);

// The boolean "withdrawn" of a reply; nothing for a body that is not an object, or a key that is
// missing or not a boolean ("true" as a text included).
std::optional<bool> readWithdrawn(std::string_view body);

// The account is the e-mail address the device was approved for; empty reads "your account".
std::string approvedBeforeWithdrawLine(const std::string& account);
std::string justApprovedLine(const std::string& account);

// Seconds from 2001-01-01 00:00:00 UTC, the measure of PendingWithdraw::notBefore.
double referenceSeconds(std::chrono::system_clock::time_point t);

namespace OwedWithdraw {

// The wait after the `tries`-th refused attempt (counted after the increment): 20, 40, 80, 160,
// 320 seconds, then 600 for every later one. From 6 on it is 600 without any shift, so counts
// past 64 cannot overflow into a wait of nothing.
double waitAfter(int64_t tries);

// The record of a withdraw asked for now: tries 0, notBefore the distant past.
PendingWithdraw owed(std::string device, std::string token, std::optional<std::string> webSession,
                     std::string identityID);

enum class Outcome {
  notOwed,       // no record (or it could not be read): nothing was sent
  notDue,        // its notBefore has not passed: nothing was sent
  withdrawn,     // HTTP 200 with "withdrawn" true or unreadable: off the list
  notWithdrawn,  // HTTP 200 with "withdrawn" false: the gateway kept the device listed
  tokenEnded,    // HTTP 401: the token it waited with ran out; it stays listed until declined
  refused,       // any other answer or none: tried again after the record's wait
};

struct Attempt {
  Outcome outcome = Outcome::notOwed;
  // The record as it stands after the attempt: the one written back after a refusal (none when it
  // was dropped or is no longer kept), the one left alone when not due.
  std::optional<PendingWithdraw> record;
  bool operator==(const Attempt&) const = default;
};

struct Pieces {
  KeychainSecrets vault;
  // The account sender carrying a token (the record's), with the withdraw's offline note,
  // DevicesSender::waitingNote("take this device off the waiting list").
  std::function<AccountSend(const std::string& token)> senderFor;
  std::function<double()> now = [] { return referenceSeconds(std::chrono::system_clock::now()); };
  // True when this device waits on the record's row again, so the withdraw is no longer owed and
  // a refused attempt drops the record instead of writing it back.
  std::function<bool(const PendingWithdraw&)> waitsOnAgain = [](const PendingWithdraw&) { return false; };
};

// Writes the record to "pending-withdraw" and makes the first attempt at once. When the write
// fails the attempt is still made, once, and nothing is written after it.
void start(const PendingWithdraw& record, const Pieces& pieces, std::function<void(Attempt)> done);

// Reads the record and makes an attempt when now is at or after its notBefore.
void retry(const Pieces& pieces, std::function<void(Attempt)> done);

}  // namespace OwedWithdraw

}  // namespace pelk::app::account
