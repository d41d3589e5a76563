// The devices model's two ways to the gateway: `send` for its device calls (sign out, revoke,
// remove, rename), which outlasts an outage and never sends a write twice, and `fetch` for its
// lists, which does neither. The model itself lends its note line and its answer hook.
// Threads: call on the GUI thread (the context's); requests run on worker threads; the note, the
// answer hook and the results are posted to the GUI thread, in that order, and dropped once the
// context is destroyed.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/account/cancel_token.h"
#include "app/account/control_plane_call.h"
#include "app/account/gateway_retry.h"

class QObject;

namespace pelk::app::account {

// How a device call ended: done (any 2xx, with the body), not done (another status, any other
// failure, or an address that may not carry it), or unknown after an outage or a lost answer.
struct DeviceSendResult {
  enum class Kind { done, notDone, unknown };
  Kind kind = Kind::notDone;
  std::string body;
  bool operator==(const DeviceSendResult&) const = default;
};

// A list read: the body only for 200, and whether the gateway answered 401.
struct DeviceFetchResult {
  std::optional<std::string> body;
  bool unauthorized = false;
  bool operator==(const DeviceFetchResult&) const = default;
};

class DevicesSender {
 public:
  struct Hooks {
    QObject* context = nullptr;
    GatewayRetry::Link link = GatewayRetry::Link::live();
    // The model's note: the waiting, outage and lost-answer sentences (none clears it).
    std::function<void(const std::optional<std::string>& note)> note;
    // Every HTTP answer of a fetch: the token, the status and the body.
    std::function<void(const std::string& token, long status, const std::string& body)> onGatewayAnswer;
  };

  explicit DevicesSender(Hooks hooks) : hooks_(std::move(hooks)) {}

  // Frames the call from the configuration (content type and body always set) and sends it with
  // an outlast that is not rereadable. `actionWords` go into the notes: "Waiting for the internet
  // to come back. We'll " + words + " as soon as it does." while waiting; after an outage "This
  // device couldn't reach PELK DRIVE for 2 minutes, so it didn't " + words + ". Nothing was sent.
  // Check your Wi-Fi, then try again."; after a lost answer "The connection dropped just after
  // this device asked PELK DRIVE to " + words + ", so we can't tell yet whether it happened. Check
  // the list once you're back online before trying again."
  CancelToken send(const ControlPlane::Call& call, const ControlPlane::Config& config, const std::string& actionWords,
                   std::function<void(DeviceSendResult)> done) const;

  // A GET of the path with the authorization header only, without an outlast. Nothing (and
  // nothing sent) without a configuration or with an address that may not carry it; nothing when
  // the request failed.
  CancelToken fetch(const std::optional<ControlPlane::Config>& config, const std::string& path,
                    std::function<void(std::optional<DeviceFetchResult>)> done) const;

  static std::string waitingNote(const std::string& actionWords);
  static std::string outageNote(const std::string& actionWords);
  static std::string lostAnswerNote(const std::string& actionWords);

 private:
  Hooks hooks_;
};

}  // namespace pelk::app::account
