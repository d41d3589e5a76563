/*
 * Builds the harness in order of need: a bucket on the borrowed moto server, then the authority,
 * then the two machines, which take the authority's address and one shared store client. The first
 * step to fail ends the start with nullptr, and what was already built is released with the
 * harness.
 */
#include "testing/two_machines.h"

#include <atomic>
#include <utility>

namespace pelk::testing {

// feed takes the member gateway, not gw, which has been moved from by then; gateway must stay
// declared before feed, since members initialise in declaration order.
Machine::Machine(std::string device_id, std::unique_ptr<TempDir> drive_root, index::Index ix, gateway::Gateway gw, std::string_view drive,
                 lease::Client client)
    : device(std::move(device_id)),
      root(std::move(drive_root)),
      index(std::move(ix)),
      gateway(std::move(gw)),
      feed(gateway, drive),
      store(std::move(client)) {}

adopt::Identity Machine::identity(const cipher::Key& drive_key) const {
  return adopt::Identity{TwoMachines::kPrefix, device, cipher::Cipher(drive_key)};
}

std::unique_ptr<Machine> TwoMachines::machine(const std::string& device, const std::string& gateway_base,
                                              const lease::Client& client, std::string* why) {
  auto root = std::make_unique<TempDir>("pelk-machine");
  auto ix = index::Index::open(root->join("index.sqlite"));
  if (!ix) {
    *why = "the index of " + device + " does not open: " + ix.error().display();
    return nullptr;
  }
  auto gw = gateway::Gateway::create(gateway_base, device);
  if (!gw.ok()) {
    *why = "the gateway client of " + device + " cannot be made: " + gw.error().text();
    return nullptr;
  }
  // The root passes into the Machine, which declares it before the index, so on destruction the
  // index goes before the directory holding its file.
  return std::make_unique<Machine>(device, std::move(root), std::move(ix).value(), std::move(gw).value(), kDrive,
                                   client);
}

std::unique_ptr<TwoMachines> TwoMachines::start(const MotoServer& moto, std::string* why) {
  // Numbers the buckets within this process, so harnesses sharing one moto server get
  // two-machines-1, two-machines-2 and so on.
  static std::atomic<int> harnesses{0};
  std::unique_ptr<TwoMachines> t(new TwoMachines());
  t->bucket_ = "two-machines-" + std::to_string(++harnesses);
  if (!moto.create_bucket(t->bucket_, why)) return nullptr;
  for (size_t i = 0; i < t->drive_key_.size(); i++) t->drive_key_[i] = static_cast<uint8_t>(7 * i + 3);

  standin::Options opt;
  opt.db_path = t->state_.join("gateway.db");
  opt.store_endpoint = moto.endpoint();
  opt.bucket = t->bucket_;
  opt.tokens = {kDeviceA, kDeviceB};
  t->authority_ = standin::Standin::start(opt, why);
  if (!t->authority_) return nullptr;

  // moto takes any credentials; both machines read and write the same bucket.
  auto client = std::make_shared<const s3::R2>("127.0.0.1:" + std::to_string(moto.port()), t->bucket_, "k", "s");
  t->a_ = machine(kDeviceA, t->authority_->base(), client, why);
  if (!t->a_) return nullptr;
  t->b_ = machine(kDeviceB, t->authority_->base(), client, why);
  if (!t->b_) return nullptr;
  return t;
}

}  // namespace pelk::testing
