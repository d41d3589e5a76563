/*
 * Keeps the account's device and organisation lists and carries out the actions on them, with the
 * configuration in config_ deciding whether a request may start. refresh() reads that
 * configuration from the vault and, when working_ is clear, starts load(), which publishes once
 * both answers are in. Sign-out and revoke check the person's answer, then pass through perform()
 * and send(); for this device the completion continues into finishLeaving() and leaveThisMac().
 * Requests are registered in inFlight_ so that the destructor can cancel them. The properties
 * share one changed() signal, emitted after the fields are set.
 */
#include "app/models/devices_model.h"

#include <QDateTime>
#include <QVariantMap>

#include <memory>

#include "app/account/device_sentences.h"
#include "app/account/signed_in.h"
#include "app/account/url_parts.h"
#include "app/spine/mounting/background.h"
#include "app/spine/tokens/cost_texts.h"
#include "app/spine/tokens/spend_check.h"

namespace pelk::app::views {

namespace ControlPlane = account::ControlPlane;
using spine::Safeguard::Action;
using spine::Safeguard::Kind;

namespace {

constexpr const char* kSignInSentence = "Sign in to see your devices.";
constexpr const char* kWaitingSentence = "Your devices show up here once this device is approved.";
constexpr const char* kNoDevices = "No devices are set up on this account yet.";
constexpr const char* kNotThrough = "That did not go through. Nothing on this account changed.";
constexpr const char* kKeptName = "This device kept its name. Check its connection and try again.";
constexpr const char* kAnotherOrganization = "another organization";

// Converts to a UTC date in whole milliseconds, dropping anything finer. No date gives an invalid
// QVariant.
QVariant dateValue(const std::optional<ControlPlane::Date>& date) {
  if (!date) return {};
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date->time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QStringList texts(const std::vector<std::string>& list) {
  QStringList out;
  for (const auto& s : list) out << QString::fromStdString(s);
  return out;
}

ControlPlane::DeviceCallKind callKind(const DeviceActionKind& kind) {
  switch (kind.kind) {
    case DeviceActionKind::Kind::signOut:
      return ControlPlane::DeviceCallKind::signOut();
    case DeviceActionKind::Kind::revoke:
      return ControlPlane::DeviceCallKind::revokeEverywhere();
    case DeviceActionKind::Kind::removeFromOrg:
      return ControlPlane::DeviceCallKind::removeFromOrg(kind.orgID);
  }
  return ControlPlane::DeviceCallKind::signOut();
}

}  // namespace

// sender_ is built from services_.link, so services_ has to stay declared before it in the class.
// The hooks capture this, which ties them to the model's lifetime.
DevicesModel::DevicesModel(DevicesServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      sender_(account::DevicesSender::Hooks{
          this, services_.link,
          [this](const std::optional<std::string>& note) { setNote(note.value_or("")); },
          [this](const std::string& token, long status, const std::string& body) {
            // onGatewayAnswer is looked up when an answer arrives, not when the hook is made, so
            // the application can set it after construction.
            if (onGatewayAnswer) onGatewayAnswer(token, status, body);
          }}),
      log_(desktop::appLogger("devices")) {}

DevicesModel::~DevicesModel() {
  for (auto& [id, token] : inFlight_) token.cancel();
}

std::optional<ControlPlane::Device> DevicesModel::device(const std::string& id) const {
  for (const auto& d : devices_)
    if (d.id == id) return d;
  return std::nullopt;
}

// Reads the vault afresh and leaves config_ alone. An empty device id in the record becomes none,
// so later comparisons cannot match a device by an empty id.
std::optional<ControlPlane::Config> DevicesModel::currentConfig() const {
  auto record = account::SignedIn::load(services_.vault);
  if (!record || !account::UrlParts::parse(record->gateway)) return std::nullopt;
  std::optional<std::string> id;
  if (!record->deviceID.empty()) id = record->deviceID;
  return ControlPlane::Config{record->gateway, record->token, std::move(id)};
}

void DevicesModel::setNote(std::string note) {
  // An unchanged note emits nothing, which spares the views a needless re-read of the lists.
  if (note == note_) return;
  note_ = std::move(note);
  emit changed();
}

void DevicesModel::setKeptSaves(std::optional<std::string> line) {
  if (line == kept_saves_) return;
  kept_saves_ = std::move(line);
  emit changed();
}

uint64_t DevicesModel::track(account::CancelToken token) {
  // Ids start at 1, so the 0 that a request's shared id holds at first never names a tracked
  // request.
  const uint64_t id = ++lastFlight_;
  inFlight_.emplace(id, std::move(token));
  return id;
}

void DevicesModel::untrack(uint64_t id) { inFlight_.erase(id); }

// ---- Refresh and the list load ----

void DevicesModel::refresh() {
  auto config = currentConfig();
  if (!config) {
    config_.reset();
    devices_.clear();
    orgs_.clear();
    // After this device has left, its closing sentence stays as the note through later refreshes,
    // instead of giving way to the request to sign in.
    if (leaving_) {
      note_ = *leaving_;
    } else {
      note_ = isWaiting && isWaiting() ? kWaitingSentence : kSignInSentence;
    }
    emit changed();
    return;
  }
  config_ = std::move(config);
  // A configuration is present again, so the closing sentence of an earlier leave no longer
  // applies.
  leaving_.reset();
  if (working_) {
    emit changed();
    return;
  }
  working_ = true;
  emit changed();
  load();
}

void DevicesModel::fetch(const std::string& path, std::function<void(account::DeviceFetchResult)> done) {
  // The tracking id exists only after sender_.fetch has returned, but the callback has to name it,
  // so both share it through this pointer. send() does the same.
  auto id = std::make_shared<uint64_t>(0);
  *id = track(sender_.fetch(config_, path, [this, id, done = std::move(done)](auto result) {
    untrack(*id);
    // A missing result becomes an empty one, which has no body, so load() still gets its second
    // answer and can finish.
    done(result.value_or(account::DeviceFetchResult{}));
  }));
}

void DevicesModel::load() {
  struct Both {
    std::optional<account::DeviceFetchResult> devices, orgs;
  };
  // Shared by the two callbacks, which may finish in either order. The first to arrive finds the
  // other half empty and returns; the second does the work.
  auto both = std::make_shared<Both>();
  // Taken when the load starts, since config_ may be replaced or reset before the answers come.
  const std::optional<std::string> thisID = config_ ? config_->deviceID : std::nullopt;
  // The load writes nothing until both answers are in.
  auto settle = [this, both, thisID] {
    if (!both->devices || !both->orgs) return;
    const account::DeviceFetchResult& list = *both->devices;
    std::optional<std::vector<ControlPlane::Device>> read;
    if (list.body) {
      if (auto r = ControlPlane::readDevices(*list.body); r.ok()) read = std::move(r).value();
    }
    // The device list decides whether the load succeeded. If it is missing or unreadable, the
    // earlier devices_ and orgs_ stay as they are and only the note changes; said_ also waits for
    // a later load.
    if (read) {
      devices_ = std::move(*read);
      if (thisID) {
        bool found = false;
        for (const auto& d : devices_) found = found || d.id == *thisID;
        if (!found) {
          log_.error("this device is not in its own device list; Your devices shows every device, not only yours");
        }
      }
      // Cleared first, so a failed organisation answer leaves no names from an earlier load. The
      // devices are still shown, and orgName() falls back to its general wording.
      orgs_.clear();
      if (both->orgs->body) {
        if (auto r = ControlPlane::readOrgs(*both->orgs->body); r.ok() && r.value()) orgs_ = std::move(*r.value());
      }
      if (orgs_.empty()) log_.error("organisation names unavailable; approvals will render without names");
      // The sentence kept by a sign-out is shown once, then dropped. An empty device list takes
      // precedence over it.
      note_ = devices_.empty() ? kNoDevices : said_.value_or("");
      said_.reset();
    } else {
      note_ = account::DeviceSentences::couldNotLoadLine("Your devices", list.unauthorized);
      log_.error("device list unavailable%s", list.unauthorized ? ": the gateway refused this device's session" : "");
    }
    working_ = false;
    emit changed();
  };
  fetch("/v1/devices", [both, settle](account::DeviceFetchResult r) {
    both->devices = std::move(r);
    settle();
  });
  fetch("/v1/orgs", [both, settle](account::DeviceFetchResult r) {
    both->orgs = std::move(r);
    settle();
  });
}

// ---- The actions ----

bool DevicesModel::owedActionGiven(const AnswerToken& token, Action owed) const {
  // A token without an action compares unequal to every action, so it is refused here too.
  if (token.action == owed) return true;
  log_.error("%{public}s answer spent where %{public}s is owed; refused",
             token.action ? spine::Safeguard::rawValue(*token.action) : std::string_view("none"),
             spine::Safeguard::rawValue(owed));
  return false;
}

void DevicesModel::signOutDevice(const ControlPlane::Device& device, const AnswerToken& token) {
  if (!token.action || !spine::checkSignOutToken(*token.action, token.token, token.subject)) return;
  // The subject is a digest of the device id the question was about. Comparing it with this
  // device's digest stops a genuine answer about one device from being spent on another.
  if (token.subject != spine::sha256Prefix128(device.id)) {
    spine::reportForged(Kind::SignOut, "answered about another device:", "a sign-out", *token.action);
    return;
  }
  if (!config_) return;
  const bool thisMac = config_->deviceID && device.id == *config_->deviceID;
  // This device and another device need different answers, because the question put to the person
  // differs. An answer to one is not accepted for the other.
  if (!owedActionGiven(token, thisMac ? Action::signOutThisMac : Action::signOutAnotherDevice)) return;
  if (thisMac) {
    // The token travels into the completion because leaving needs it again, after the gateway has
    // accepted the call.
    perform(DeviceActionKind::signOut(), device, [this, token](const std::string&) {
      finishLeaving(token, spine::checkSignOutToken, false);
    });
    return;
  }
  // True when the device belongs to the same identity as this one. It is worked out before
  // sending, while the list still holds both, and stays false if this device is not in the list.
  bool mine = false;
  for (const auto& d : devices_) {
    if (config_->deviceID && d.id == *config_->deviceID) mine = d.identityID == device.identityID;
  }
  perform(DeviceActionKind::signOut(), device,
          [this, device, mine](const std::string& body) { readSignOutReply(device, mine, body); });
}

void DevicesModel::revokeDevice(const ControlPlane::Device& device, const AnswerToken& token) {
  if (!token.action || !spine::checkRevokeToken(*token.action, token.token, token.subject)) return;
  if (token.subject != spine::sha256Prefix128(device.id)) {
    spine::reportForged(Kind::Revoke, "answered about another device:", "a revoke", *token.action);
    return;
  }
  // Without a configuration this is false, and perform() then sends nothing.
  const bool thisMac = config_ && config_->deviceID && device.id == *config_->deviceID;
  if (!owedActionGiven(token, thisMac ? Action::revokeThisMacEverywhere : Action::revokeAnotherMacEverywhere)) return;
  perform(DeviceActionKind::revoke(), device,
          [this, token](const std::string&) { finishLeaving(token, spine::checkRevokeToken, true); });
}

void DevicesModel::perform(const DeviceActionKind& kind, const ControlPlane::Device& device,
                           std::function<void(const std::string& body)> completion) {
  if (!config_) return;
  // A copy, because the slots run by changed() below may call refresh() and replace config_ before
  // the call is sent.
  const ControlPlane::Config config = *config_;
  const bool thisMac = config.deviceID && device.id == *config.deviceID;
  // The web session goes along only when this device signs itself out; for other calls it stays
  // none.
  std::optional<std::string> webSession;
  if (kind.kind == DeviceActionKind::Kind::signOut && thisMac) {
    if (auto record = account::SignedIn::load(services_.vault)) webSession = record->webSession;
  }
  const ControlPlane::Call call = ControlPlane::deviceCall(callKind(kind), device.id, webSession);
  const std::string phrase = account::DeviceSentences::deviceActionVerb(callKind(kind), device.name, thisMac);
  working_ = true;
  emit changed();
  send(call, config, phrase, [this, call, completion = std::move(completion)](account::DeviceSendResult result) {
    using R = account::DeviceSendResult::Kind;
    switch (result.kind) {
      // An unknown outcome is not reported as a failure: kNotThrough promises that nothing
      // changed, which cannot be said here.
      case R::unknown:
        break;
      case R::done:
        // The completion runs before refresh(), because finishLeaving() needs config_ and, once
        // the session is removed from the vault, refresh() resets it.
        if (completion) completion(result.body);
        refresh();
        break;
      case R::notDone:
        note_ = kNotThrough;
        log_.error("%{public}s %{public}s failed", call.method, call.path);
        break;
    }
    working_ = false;
    emit changed();
  });
}

void DevicesModel::send(const ControlPlane::Call& call, const ControlPlane::Config& config, const std::string& phrase,
                        std::function<void(account::DeviceSendResult)> done) {
  auto id = std::make_shared<uint64_t>(0);
  *id = track(sender_.send(call, config, phrase, [this, id, done = std::move(done)](account::DeviceSendResult r) {
    untrack(*id);
    done(std::move(r));
  }));
}

void DevicesModel::readSignOutReply(const ControlPlane::Device& device, bool mine, const std::string& body) {
  const std::optional<int64_t> ended = ControlPlane::readSessionsEnded(body);
  if (!ended) log_.error("a sign-out reply carried no sessions_ended; the panel cannot say whether anything ended");
  // The sentence goes to said_ rather than note_, and the next device list that loads moves it to
  // the note.
  said_ = account::DeviceSentences::signOutOutcomeLine(device.name, ended.value_or(1), mine);
}

void DevicesModel::renameThisDevice(const std::string& deviceID, const std::string& name) {
  // Only this device can be renamed here, so an id that differs from the configuration's is
  // dropped without a note.
  if (!config_ || !config_->deviceID || deviceID != *config_->deviceID) return;
  const std::optional<std::string> valid = ControlPlane::validDeviceName(name);
  if (!valid) return;
  const ControlPlane::Call call = ControlPlane::renameCall(deviceID, *valid);
  working_ = true;
  emit changed();
  send(call, *config_, "rename this device", [this, call](account::DeviceSendResult result) {
    using R = account::DeviceSendResult::Kind;
    switch (result.kind) {
      case R::unknown:
        break;
      case R::done:
        note_.clear();
        refresh();
        break;
      case R::notDone:
        note_ = kKeptName;
        log_.error("rename failed: %{public}s", call.path);
        break;
    }
    working_ = false;
    emit changed();
  });
}

void DevicesModel::renameThisDevice(const QString& deviceID, const QString& name) {
  renameThisDevice(deviceID.toStdString(), name.toStdString());
}

std::string DevicesModel::orgName(const std::string& orgID) const {
  for (const auto& org : orgs_)
    if (org.id == orgID) return org.name;
  return kAnotherOrganization;
}

QString DevicesModel::orgName(const QString& orgID) const {
  return QString::fromStdString(orgName(orgID.toStdString()));
}

// ---- Leaving this device ----

void DevicesModel::finishLeaving(const AnswerToken& token, spine::TokenCheck check, bool revoked) {
  if (!config_ || !config_->deviceID) return;
  // An answer about another device ends here, unreported: that action is complete.
  if (!token.action || token.subject != spine::sha256Prefix128(*config_->deviceID)) return;
  if (!check(*token.action, token.token, token.subject)) return;
  if (!spine::Safeguard::allows(Kind::Leave, *token.action)) return;
  // The first token was made for a sign-out or a revoke and leaveThisMac() takes only a Leave
  // token, so a new one is made from the same action and subject.
  const AnswerToken restart{token.action, spine::leaveToken(*token.action, token.subject), token.subject};
  leaveThisMac(restart, revoked);
}

void DevicesModel::leaveThisMac(const AnswerToken& restart, bool revoked) {
  if (!restart.action || !spine::checkLeaveToken(*restart.action, restart.token, restart.subject)) {
    log_.error("leaving this Mac came with no genuine restart token; the session was kept");
    setNote(kCouldNotForget);
    return;
  }
  // The session is removed before the restart is requested. If removal fails, the function stops
  // here, so the agent is not restarted while the record is still in the vault.
  if (auto removed = services_.vault.remove(account::kSignedInAccount); !removed.ok()) {
    log_.error("could not drop the local session: %{public}s", removed.error().message());
    setNote(kCouldNotForget);
    return;
  }
  // Read before the background work starts, so the closing sentence gives the amount owed at the
  // moment of leaving.
  const uint64_t owed = owedBytes ? owedBytes() : 0;
  // The worker gets its own copies and does not touch the model, which belongs to the GUI thread.
  const spine::AgentManager agents = services_.agents;
  const Action action = *restart.action;
  const spine::PresentedToken presented{restart.token, restart.subject};
  mounting::inBackground<desktop::ProcessOutcome>(
      this, [agents, action, presented] {
        return spine::kickstartAgent(agents, action, spine::kDaemonAgent, spine::checkLeaveToken, presented);
      },
      [this, owed, revoked](desktop::ProcessOutcome outcome) {
        // The daemon holds the session it was handed in memory and has no way to drop it but a
        // restart; until it restarts it keeps using it, so the person must not read that all is well.
        const bool restarted = outcome.status == 0;
        if (!restarted) {
          log_.error("kickstart %{public}s exited %d: %{public}s", std::string(spine::kDaemonAgent), outcome.status,
                     outcome.text);
        }
        log_.log("local identity token dropped; cached blocks on this disk are untouched, %llu byte(s) still owed "
                 "stay with them",
                 owed);
        // A failed restart replaces the outcome sentence with kCouldNotForget, even though the
        // vault record is already gone. The text may also be none, in which case the note keeps
        // what it said.
        leaving_ = restarted ? spine::leaveOutcomeText(owed, revoked) : std::optional<std::string>(kCouldNotForget);
        if (leaving_) note_ = *leaving_;
        config_.reset();
        emit changed();
        if (onLeft) {
          // onLeft is told after a failed restart as well. The fixed sentences serve only when
          // leaving_ is none, and differ by whether the device was revoked or signed out.
          onLeft(leaving_.value_or(revoked ? "This device is revoked, and your files weren't touched."
                                           : "You're signed out, and your files weren't touched."));
        }
      });
}

// ---- What QML reads ----

QVariantList DevicesModel::devicesList() const {
  QVariantList out;
  for (const auto& d : devices_) {
    QVariantMap m;
    m["id"] = QString::fromStdString(d.id);
    m["name"] = QString::fromStdString(d.name);
    m["identityID"] = QString::fromStdString(d.identityID);
    m["approvedIn"] = texts(d.approvedIn);
    m["lastActive"] = dateValue(d.lastActive);
    m["liveSessions"] = qint64(d.liveSessions);
    m["createdAt"] = dateValue(d.createdAt);
    // No owner gives an invalid QVariant rather than an empty text, so the two can be told apart.
    m["owner"] = d.owner ? QVariant(QString::fromStdString(*d.owner)) : QVariant();
    out << m;
  }
  return out;
}

QVariantList DevicesModel::orgsList() const {
  QVariantList out;
  for (const auto& o : orgs_) {
    out << QVariantMap{{"id", QString::fromStdString(o.id)},
                       {"name", QString::fromStdString(o.name)},
                       {"role", QString::fromStdString(o.role)}};
  }
  return out;
}

QString DevicesModel::thisDeviceIDText() const {
  return config_ && config_->deviceID ? QString::fromStdString(*config_->deviceID) : QString();
}

}  // namespace pelk::app::views
