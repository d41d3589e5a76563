// DevicesModel: the application's one source of the devices of the signed-in account and of the
// teams this person runs. It loads the gateway's device and organisation lists, publishes them for
// the devices panel and the settings pages, and carries out the device actions they offer: signing
// a device out, revoking one everywhere, removing one from an organisation, and renaming this
// device. When an action concerns this device itself, the model then leaves it: the session is
// taken out of the vault, the daemon's agent is restarted so that it drops the session it was
// handed, and the account model is told the closing sentence. Every destructive action comes with
// the answer of the question the person confirmed, checked here before anything is sent.
//
// The configuration (gateway, session token, this device's id) is read from the vault's
// "signed-in" record at every refresh. An action or rename that succeeded refreshes while
// `working` is still set, so it only re-reads the configuration; its lists reach the panel at the
// next refresh (a window opening, a change of account state).
//
// Ownership and threads: AppState makes one at start and keeps it for the life of the process.
// Every member is called on the GUI thread and returns at once; gateway requests run on worker
// threads and the agent's restart on the mounting pool, and their results come back to the GUI
// thread (dropped once the model has gone; its destructor cancels the requests in flight).
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/account/cancel_token.h"
#include "app/account/control_plane.h"
#include "app/account/devices_sender.h"
#include "app/account/gateway_retry.h"
#include "app/account/keychain_secrets.h"
#include "app/spine/agents/agent_control.h"
#include "app/models/answer_token.h"
#include "platform/desktop/app_log.h"

namespace pelk::app::views {

// The gateway call an action makes: a sign-out, a revoke everywhere, or a removal from the one
// organisation named.
struct DeviceActionKind {
  enum class Kind { signOut, revoke, removeFromOrg };
  Kind kind = Kind::signOut;
  std::string orgID;  // removeFromOrg only
  static DeviceActionKind signOut() { return {Kind::signOut, {}}; }
  static DeviceActionKind revoke() { return {Kind::revoke, {}}; }
  static DeviceActionKind removeFromOrg(std::string org) { return {Kind::removeFromOrg, std::move(org)}; }
  bool operator==(const DeviceActionKind&) const = default;
};

struct DevicesServices {
  // The session vault: its "signed-in" record is the configuration, removed when this device leaves.
  account::KeychainSecrets vault;
  // The link the device calls are sent over (waiting up to its cap, 120 s live, for the network).
  account::GatewayRetry::Link link = account::GatewayRetry::Link::live();
  // The session's service manager, through which the daemon's agent is restarted on leaving.
  spine::AgentManager agents;
};

class DevicesModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the application makes its one devices model")
  // Each device a map: id, name, identityID, approvedIn (list of ids), lastActive and createdAt
  // (dates, undefined when unknown), liveSessions (number), owner (text, undefined when none).
  Q_PROPERTY(QVariantList devices READ devicesList NOTIFY changed)
  // Each organisation a map: id, name, role.
  Q_PROPERTY(QVariantList orgs READ orgsList NOTIFY changed)
  Q_PROPERTY(QString note READ noteText NOTIFY changed)
  Q_PROPERTY(bool working READ working NOTIFY changed)
  // The configuration's device id; "" without a configuration or an id.
  Q_PROPERTY(QString thisDeviceID READ thisDeviceIDText NOTIFY changed)

 public:
  static constexpr const char* kCouldNotForget =
      "Signed out, but this device could not forget its session. Collect diagnostics.";

  explicit DevicesModel(DevicesServices services, QObject* parent = nullptr);
  ~DevicesModel() override;

  const std::vector<account::ControlPlane::Device>& devices() const { return devices_; }
  const std::vector<account::ControlPlane::Org>& orgs() const { return orgs_; }
  const std::string& note() const { return note_; }
  bool working() const { return working_; }
  const std::optional<account::ControlPlane::Config>& config() const { return config_; }
  const std::optional<std::string>& leaving() const { return leaving_; }
  const std::optional<std::string>& said() const { return said_; }
  // The device of that id in `devices`, if any.
  std::optional<account::ControlPlane::Device> device(const std::string& id) const;

  // Set once by the application at launch.
  // Bytes saved on this device that have not uploaded yet.
  std::function<uint64_t()> owedBytes = [] { return uint64_t{0}; };
  // Told the closing sentence once this device has left.
  std::function<void(const std::string& sentence)> onLeft;
  // Told every HTTP answer to a list request: the token it carried, the status and the body.
  std::function<void(const std::string& token, long status, const std::string& body)> onGatewayAnswer;
  // Whether the account waits for this device to be approved.
  std::function<bool()> isWaiting = [] { return false; };

  // The sentence about this device's saves kept here while the drives cannot be reached (none when
  // none are), told by the application whenever the drive list's count changes: an outage that
  // keeps the devices from loading keeps those saves from the team too.
  const std::optional<std::string>& keptSaves() const { return kept_saves_; }
  void setKeptSaves(std::optional<std::string> line);

  // The configuration from the vault's "signed-in" record, none without a readable record whose
  // gateway is an address.
  std::optional<account::ControlPlane::Config> currentConfig() const;

  // Re-reads the configuration; starts a list load unless `working` is set.
  Q_INVOKABLE void refresh();
  // Signs the device out; for this device, then leaves it.
  void signOutDevice(const account::ControlPlane::Device& device, const AnswerToken& token);
  // Revokes the device everywhere; for this device, then leaves it as revoked.
  void revokeDevice(const account::ControlPlane::Device& device, const AnswerToken& token);
  // The runner every destructive action ends in (the panel's removals call it after their own
  // token checks): sends the call and, when it went through, hands the reply body to `completion`.
  void perform(const DeviceActionKind& kind, const account::ControlPlane::Device& device,
               std::function<void(const std::string& body)> completion);
  // Renames this device; another id or a name validDeviceName refuses sends nothing.
  void renameThisDevice(const std::string& deviceID, const std::string& name);
  Q_INVOKABLE void renameThisDevice(const QString& deviceID, const QString& name);
  // The name of the organisation with that id in `orgs`, "another organization" when none.
  std::string orgName(const std::string& orgID) const;
  Q_INVOKABLE QString orgName(const QString& orgID) const;

  // Leaving this device with a restart token (the Leave kind's answer about this device): the
  // vault's session removed, the daemon's agent restarted, the closing sentence told.
  void leaveThisMac(const AnswerToken& restart, bool revoked);

 signals:
  void changed();

 private:
  QVariantList devicesList() const;
  QVariantList orgsList() const;
  QString noteText() const { return QString::fromStdString(note_); }
  QString thisDeviceIDText() const;

  void load();
  void fetch(const std::string& path, std::function<void(account::DeviceFetchResult)> done);
  void send(const account::ControlPlane::Call& call, const account::ControlPlane::Config& config,
            const std::string& phrase, std::function<void(account::DeviceSendResult)> done);
  void readSignOutReply(const account::ControlPlane::Device& device, bool mine, const std::string& body);
  void finishLeaving(const AnswerToken& token, spine::TokenCheck check, bool revoked);
  bool owedActionGiven(const AnswerToken& token, spine::Safeguard::Action owed) const;
  void setNote(std::string note);
  uint64_t track(account::CancelToken token);
  void untrack(uint64_t id);

  DevicesServices services_;
  account::DevicesSender sender_;
  std::vector<account::ControlPlane::Device> devices_;
  std::vector<account::ControlPlane::Org> orgs_;
  std::string note_;
  std::optional<std::string> kept_saves_;
  bool working_ = false;
  std::optional<account::ControlPlane::Config> config_;
  std::optional<std::string> leaving_;
  std::optional<std::string> said_;
  std::map<uint64_t, account::CancelToken> inFlight_;
  uint64_t lastFlight_ = 0;
  desktop::AppLogger log_;
};

}  // namespace pelk::app::views
