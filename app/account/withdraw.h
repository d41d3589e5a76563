// Taking a waiting device off the waiting list: the withdraw call and its reader, what the device
// list says of a device the gateway did not withdraw, the two sentences for a device that was
// approved before its withdraw arrived, and the owed withdraw: a withdraw the gateway has not
// settled yet, kept in the session vault ("pending-withdraw") and sent again on its schedule.
//
// The account model keeps an owed withdraw when the person presses Cancel while waiting (or a
// declined or organisation-less device is freed), sends it at once and then from every pass once
// its notBefore has passed:
//
//   bool kept = OwedWithdraw::keep(record, vault);
//   OwedWithdraw::send(record, kept, send, vault, now, [](OwedWithdraw::Settled s) { ... });
//
// An answer is settled against the vault as it stands when the answer arrives, not as it stood when
// the request left, so a withdraw dropped or replaced meanwhile leaves the newer state alone.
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

// What GET "/v1/devices" says of a device: true when it is listed with a non-empty "approved_in"
// list of texts, false when no entry has its id, nothing (cannot tell) for any other status, a
// body of another shape, or a first entry whose "approved_in" is missing, empty or not texts.
std::optional<bool> deviceApprovalFrom(long status, std::string_view body, const std::string& deviceID);

namespace OwedWithdraw {

// The wait after the `tries`-th failed send (counted after the increment): 20, 40, 80, 160,
// 320 seconds, then 600 for every later one. From 6 on it is 600 without any shift, so counts
// past 64 cannot overflow into a wait of nothing.
double waitAfter(int64_t tries);

// The record of a withdraw asked for now: tries 0, notBefore the distant past.
PendingWithdraw owed(std::string device, std::string token, std::optional<std::string> webSession,
                     std::string identityID);

// Writes the record to "pending-withdraw", replacing an older one. A refusal is logged ("could not
// remember this Mac's withdraw; trying it once now: …") and answers false: the withdraw is then
// sent once and not kept.
bool keep(const PendingWithdraw& record, const KeychainSecrets& vault);
// The record to send now: the one given, else the kept one (an unreadable item counts as none);
// none when there is neither, or when its notBefore is later than now (seconds from 2001).
std::optional<PendingWithdraw> dueNow(std::optional<PendingWithdraw> given, const KeychainSecrets& vault, double now);
// Whether the vault still owes a withdraw of that device.
bool owes(const KeychainSecrets& vault, const std::string& device);
// Removes "device-id" when it holds exactly that device's id; any other content, a failed read or
// a failed removal leaves it.
void forgetDeviceID(const KeychainSecrets& vault, const std::string& device);

// How an answer was settled. Still owed is read from the vault when the answer arrives; a record
// that could not be kept counts as owed while no other withdraw was kept meanwhile.
struct Settled {
  enum class Kind {
    withdrawn,     // 200, "withdrawn" true or undecided, still owed: record and device id forgotten
    notWithdrawn,  // 200, "withdrawn" false, still owed: record forgotten, device id kept (ask why)
    retired,       // 200 for a withdraw no longer owed: nothing touched
    tokenEnded,    // 401: the sign-in it was sent with ran out; the record forgotten when still owed
    failed,        // any other status or no answer: backed off when still owed and kept
  };
  Kind kind = Kind::failed;
  long status = 0;  // the answer's status; 0 when none came
  bool owed = false;
  bool operator==(const Settled&) const = default;
};

// Settles one answer (the vault effects and the log lines of each case). Backing off adds one to
// tries, sets notBefore to now plus waitAfter(tries) and writes the record back; a write that
// fails is logged and leaves the vault as it was.
Settled settle(const PendingWithdraw& record, bool kept, const GatewayCallResult& answer, const KeychainSecrets& vault,
               double now);
// Sends the record's withdraw through `send` (carrying the record's token) and settles its answer.
void send(const PendingWithdraw& record, bool kept, const AccountSend& send, const KeychainSecrets& vault,
          std::function<double()> now, std::function<void(Settled)> done);

}  // namespace OwedWithdraw

}  // namespace pelk::app::account
