#include "app/views/tray/testing/devices_scene.h"

#include <QEventLoop>

#include <chrono>

#include "app/account/internet_date.h"
#include "app/account/signed_in.h"
#include "app/account/testing/memory_keychain.h"

namespace pelk::app::views::testing {

namespace standin = pelk::standin;
using namespace std::chrono_literals;

namespace {

// Counts back from the present, so an age such as "3 hours" stays the same whenever the scene is
// run.
std::string ago(std::chrono::seconds seconds) {
  return account::internetDateText(std::chrono::system_clock::now() - seconds);
}

// A key of 32 bytes in standard Base64, different for each device.
std::string key(char fill) {
  // 32 bytes make 11 groups of four characters, the last holding only two bytes: 44 characters, of
  // which 43 are text and one is padding.
  std::string text(43, fill);
  return text + "=";
}

// Takes two letters, keyFill for the public key and the next one for the signing key, so callers
// step by two: 'A' uses A and B, 'C' uses C and D. Without `active`, last_active is left unset.
// The creation time is 40 days back unless the caller overwrites it.
standin::AppDevice device(const std::string& id, const std::string& name, const std::string& identity,
                          std::optional<std::chrono::seconds> active, std::vector<std::string> orgs, char keyFill) {
  standin::AppDevice d;
  d.id = id;
  d.name = name;
  d.identity_id = identity;
  d.public_key = key(keyFill);
  d.signing_key = key(static_cast<char>(keyFill + 1));
  d.approved_in = std::move(orgs);
  if (active) d.last_active = ago(*active);
  d.created_at = ago(24h * 40);
  return d;
}

// The person's other devices and the team devices of the scenes but "twins".
void addDevicesOfMine(standin::Standin& g) {
  g.add_device(device("d-studio", "Studio Desktop", "ana", 3h, {"o1"}, 'C'));
  g.open_session("d-studio", "o1");
  g.open_session("d-studio", "o1");
  g.add_device(device("d-travel", "Travel Laptop", "ana", 24h * 9, {"o1", "o3", "o9"}, 'E'));
  // The same name as this device, last active before this device was made: an earlier install.
  g.add_device(device("d-old", "Ana's Desk", "ana", 24h * 35, {"o1"}, 'G'));
  g.open_session("d-old", "o1");
  g.add_device(device("t-edit", "Edit Bay", "rui", 20min, {"o1"}, 'I'));
  g.open_session("t-edit", "o1");
  g.add_device(device("t-render", "Render Box", "kim", std::nullopt, {"o2"}, 'K'));
}

}  // namespace

DevicesScene::DevicesScene(QObject* parent) : QObject(parent), safeguards_(new spine::Safeguards(this)) {}

DevicesScene::~DevicesScene() { retire(); }

void DevicesScene::retire() {
  // A request still in flight hands its answer to the model when it ends, even once the model has
  // gone, so the model goes only after its requests: the stand-in stops (ending a hung list), and
  // the requests are let finish.
  standin_.reset();
  // The check comes before the wait because a model that is already idle may emit no further
  // change to end the loop.
  if (model_ && model_->working()) {
    QEventLoop loop;
    connect(model_, &DevicesModel::changed, &loop, [this, &loop] {
      if (!model_->working()) loop.quit();
    });
    loop.exec();
  }
  // Deleted here rather than left to the QObject parent, which would keep each former model until
  // the scene itself goes. The null makes a second call harmless, as when the destructor follows.
  delete model_;
  model_ = nullptr;
}

bool DevicesScene::failWrites() const { return failWrites_; }

void DevicesScene::setFailWrites(bool fail) {
  failWrites_ = fail;
  if (standin_) {
    // Clearing drops the scene's own fault on the device list too, so that one is laid again below
    // along with the write faults.
    standin_->clear_faults();
    if (scene_ == "loading") standin_->set_fault("devices", standin::Fault{standin::Fault::Kind::Hang, -1});
    if (scene_ == "refused") {
      standin_->set_fault("devices", standin::Fault{standin::Fault::Kind::Status, -1, "", "{}", 401});
    }
    if (scene_ == "outage") {
      standin_->set_fault("devices", standin::Fault{standin::Fault::Kind::Status, -1, "", "{}", 503});
    }
    for (const char* route : {"devices/{id}/sign-out", "devices/{id}/revoke", "devices/{id}/rename"}) {
      if (fail) standin_->set_fault(route, standin::Fault{standin::Fault::Kind::Status, -1, "", "{}", 500});
    }
  }
  emit failWritesChanged();
}

QStringList DevicesScene::sent() const {
  QStringList out;
  if (!standin_) return out;
  for (const auto& r : standin_->requests()) {
    if (r.method != "POST") continue;
    out << QString::fromStdString(r.method + " " + r.target + " " + r.body);
  }
  return out;
}

void DevicesScene::setScene(const QString& scene) {
  // Set before anything is built, since setFailWrites reads it to choose the scene's faults.
  scene_ = scene;
  retire();
  folder_ = std::make_unique<pelk::testing::TempDir>("devices-scene");
  std::string why;
  standin_ = standin::Standin::start_in(folder_->path(), &why);
  if (!standin_) qFatal("the gateway stand-in did not start: %s", why.c_str());

  auto& g = *standin_;
  g.add_person({"ana", "ana@example.test", std::string("Ana Lima"), {}, {}, {}, {}});
  g.add_person({"rui", "rui@example.test", std::string("Rui Costa"), {}, {}, {}, {}});
  g.add_person({"kim", "kim@example.test", std::nullopt, {}, {}, {}, {}});
  g.add_org("o1", "Acme Films");
  g.add_org("o2", "Nord");
  g.add_org("o3", "Guild");
  g.add_org("o9", "Elsewhere");
  g.add_member("o1", "ana", "owner");
  if (scene != "oneTeam") g.add_member("o2", "ana", "admin");
  g.add_member("o3", "ana", "member");
  g.add_member("o1", "rui", "member");
  g.add_member("o2", "kim", "member");

  std::string token = "no-session";
  if (scene == "twins") {
    // Computers enrolled under one host name: this one, two more of the person's made minutes
    // later, and two of a colleague's in an organisation the person runs.
    auto self = device("me", "vm", "ana", 5s, {"o1"}, 'A');
    self.created_at = ago(2h);
    g.add_device(self);
    token = g.open_session("me", "o1");
    auto second = device("d-second", "vm", "ana", 30s, {"o1"}, 'C');
    // Made 113 minutes ago against this device's 120, so seven minutes after it.
    second.created_at = ago(2h - 7min);
    g.add_device(second);
    g.open_session("d-second", "o1");
    auto third = device("d-third", "vm", "ana", 1h, {"o1"}, 'I');
    third.created_at = ago(2h - 9min);
    g.add_device(third);
    auto colleague = device("t-vm", "vm", "rui", 20min, {"o1"}, 'E');
    colleague.created_at = ago(24h * 3);
    g.add_device(colleague);
    g.open_session("t-vm", "o1");
    // This name differs from the others only in case.
    auto colleagues = device("t-vm2", "VM", "rui", 3h, {"o1"}, 'G');
    colleagues.created_at = ago(24h * 9);
    g.add_device(colleagues);
  } else if (scene != "missing") {
    auto self = device("me", "Ana's Desk", "ana", 5s, {"o1"}, 'A');
    // Has to stay under 35 days, when "d-old" was last active, for that device to read as an
    // earlier install.
    self.created_at = ago(24h * 30);
    g.add_device(self);
    token = g.open_session("me", "o1");
  } else {
    // No device "me" exists here, so the token comes from the person's sign-in instead of a device
    // session, while the record below still names "me".
    token = g.sign_in_token("ana");
  }
  if (scene != "twins") addDevicesOfMine(g);
  setFailWrites(failWrites_);

  auto keychain = std::make_shared<account::testing::MemoryKeychain>();
  DevicesServices services{account::KeychainSecrets(keychain), account::GatewayRetry::Link::live(),
                           {"/bin/true", {}, {}}};
  // The empty scene saves no record, which leaves the model signed out.
  if (!scene.isEmpty()) {
    account::SignedIn record;
    record.gateway = g.base();
    record.identityID = "ana";
    record.deviceID = "me";
    record.orgID = "o1";
    record.token = token;
    record.expiresAt = std::chrono::system_clock::now() + 24h;
    (void)record.save(services.vault);
  }
  // The services are moved away here, so the record has to be in the vault by now.
  model_ = new DevicesModel(std::move(services), this);
  model_->owedBytes = [] { return uint64_t{1'500'000'000}; };
  if (scene == "outage") {
    model_->setKeptSaves("7 saves are kept on this computer and reach the team once the connection is back.");
  }
  emit sceneChanged();
  model_->refresh();
  // "loading" is left out because its list hangs and the loop would not end.
  if (settle_ && model_->working() && scene != "loading") {
    QEventLoop loop;
    connect(model_, &DevicesModel::changed, &loop, [this, &loop] {
      if (!model_->working()) loop.quit();
    });
    loop.exec();
  }
}

}  // namespace pelk::app::views::testing
