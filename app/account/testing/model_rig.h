// An account model for a test: its vault and device keys in one in-memory keychain, a clock the
// test moves, a link the test can take down or hold, a browser that only records the pages it was
// asked to open, an idle hold that records its calls, and counters for the hooks. signInAt()
// plays the browser against the gateway stand-in: it waits for the sign-in page, has the stand-in
// mint the code for that attempt's challenge and state, and hands the callback to the model.
// Thread-safety: the GUI thread of the test; the browser records from a worker.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/account/account_model.h"
#include "app/account/fresh_sign_in.h"
#include "app/account/testing/held_link.h"
#include "app/account/testing/manual_clock.h"
#include "app/account/testing/memory_keychain.h"
#include "app/account/testing/qt_loop.h"
#include "app/account/url_parts.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::app::account::testing {

struct ModelRig {
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  KeychainSecrets vault{keychain};
  DeviceIdentity keys{KeychainStore(keychain)};
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  HeldLink link;
  const DaemonRequesting* daemon = nullptr;
  bool browserOpens = true;
  // How long a call waits for the network (0: a call that finds it down ends offline at once).
  double linkCap = 120;
  // The fresh sign-in of the rig's models, on a boot clock the test moves.
  std::chrono::nanoseconds monotonic{};
  std::unique_ptr<FreshSignIn> freshSignIn;

  // Recorded.
  std::vector<uint64_t> begun, ended;
  int refreshDevices = 0, sessionEndedChanges = 0, refreshDrives = 0;
  std::vector<std::string> hookOrder;
  std::vector<std::vector<std::string>> restarts;
  std::vector<std::pair<std::string, std::string>> results;

  std::unique_ptr<AccountModel> make(std::optional<std::string> server) {
    guiApp();
    AccountPieces pieces;
    pieces.vault = vault;
    pieces.keys = keys;
    pieces.link = link.link();
    pieces.link.cap = linkCap;
    if (!freshSignIn) freshSignIn = std::make_unique<FreshSignIn>([this] { return monotonic; });
    pieces.freshSignIn = freshSignIn.get();
    pieces.daemon = daemon;
    pieces.server = std::move(server);
    pieces.clock = clock;
    pieces.openBrowser = [this](const std::string& url) {
      std::lock_guard g(pagesLock);
      pages.push_back(url);
      return browserOpens;
    };
    pieces.idle = {[this] {
                     begun.push_back(begun.size() + 1);
                     return begun.back();
                   },
                   [this](uint64_t token) { ended.push_back(token); }};
    pieces.deviceName = [] { return std::string("Test Computer"); };
    auto model = std::make_unique<AccountModel>(std::move(pieces));
    AccountHooks& h = model->hooks();
    h.refreshDevices = [this] {
      ++refreshDevices;
      hookOrder.push_back("refreshDevices");
    };
    h.onSessionEndedChange = [this] {
      ++sessionEndedChanges;
      hookOrder.push_back("onSessionEndedChange");
    };
    h.refreshDrives = [this] { ++refreshDrives; };
    h.restartAgent = [this](const std::string& title, const std::string& lead, const std::string& footer) {
      restarts.push_back({title, lead, footer});
    };
    h.notifyResult = [this](const std::string& title, const std::string& body) { results.push_back({title, body}); };
    return model;
  }

  // The sign-in pages opened so far.
  std::vector<std::string> pagesOpened() {
    std::lock_guard g(pagesLock);
    return pages;
  }
  // Waits for the count-th page and answers its query item.
  std::optional<std::string> pageItem(size_t count, const std::string& name) {
    if (!spinUntil([&] { return pagesOpened().size() >= count; })) return std::nullopt;
    auto parts = UrlParts::parse(pagesOpened()[count - 1]);
    auto items = parts ? parts->queryItems() : std::nullopt;
    if (!items) return std::nullopt;
    for (const auto& item : *items)
      if (item.name == name) return item.value;
    return std::nullopt;
  }
  // The callback the stand-in mints for the count-th page's attempt.
  std::string callbackFor(standin::Standin& gateway, size_t count, const std::string& identityID) {
    auto state = pageItem(count, "state");
    auto challenge = pageItem(count, "code_challenge");
    if (!state || !challenge) return "";
    return gateway.mint_code(identityID, *challenge, *state).callback_url;
  }
  // Signs in through the browser as the person; answers whether the model left signingIn.
  bool signInAt(AccountModel& model, standin::Standin& gateway, const std::string& identityID) {
    const size_t count = pagesOpened().size() + 1;
    model.signIn(std::optional<std::string>());
    const std::string url = callbackFor(gateway, count, identityID);
    if (url.empty()) return false;
    model.handleCallback(url);
    return spinUntil([&] { return !model.state().signingIn(); });
  }

  // A device of `identity` at the stand-in with the rig's keys, approved in `org`; answers its id.
  std::string enrolDevice(standin::Standin& gateway, const std::string& identity, const std::string& name,
                          const std::string& org) {
    auto ids = keys.publicKeys();
    if (!ids.ok()) return "";
    standin::AppDevice device;
    device.identity_id = identity;
    device.name = name;
    device.public_key = ids->first;
    device.signing_key = ids->second;
    device.approved_in = {org};
    return gateway.add_device(device);
  }
  // Ana's device enrolled and approved in `org` (named Team, she its owner) and its session
  // stored in the vault, ending `left` from the rig's clock; none when it was not stored.
  std::optional<SignedIn> storedSession(standin::Standin& gateway, std::chrono::seconds left, const std::string& org) {
    const std::string id = enrolDevice(gateway, "id_ana", "This one", org);
    if (id.empty()) return std::nullopt;
    SignedIn s;
    s.gateway = gateway.base();
    s.identityID = "id_ana";
    s.email = "ana@example.test";
    s.deviceID = id;
    s.orgID = org;
    s.orgName = "Team";
    s.role = "owner";
    s.token = gateway.open_session(id, org);
    s.sessionID = gateway.app_sessions(id).at(0).id;
    s.expiresAt = std::chrono::floor<std::chrono::seconds>(clock->now()) + left;
    if (!s.save(vault).ok()) return std::nullopt;
    return s;
  }

  std::mutex pagesLock;
  std::vector<std::string> pages;
};

}  // namespace pelk::app::account::testing
