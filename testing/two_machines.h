// Two machines sharing one drive, the ground of convergence tests: each has its own drive root
// with an index of its own and its own device id; both speak to one object store (a moto server)
// and to one authority (the gateway stand-in, which also serves the drive's change feed). Each
// machine reads the feed through the daemon's gateway feed client, as an adopt::Source, and the
// store through the store interface, as a snapshot::Store over a plain store client.
//
// The moto server is borrowed, so that a suite starts it once; every harness takes a bucket of
// its own on it. Thread-safety: as the parts it holds; a test drives it from one thread.
#pragma once

#include <memory>
#include <string>

#include "daemon/core/index/index.h"
#include "daemon/core/publication/adopt/scope.h"
#include "daemon/core/publication/adopt/source.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/remote/gateway/feed.h"
#include "daemon/remote/gateway/gateway.h"
#include "daemon/remote/lease/stores.h"
#include "testing/moto.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::testing {

// One machine mounting the drive.
struct Machine {
  std::string device;  // its device id, also the token it shows the authority
  std::unique_ptr<TempDir> root;  // its drive root; the index is root->join("index.sqlite")
  index::Index index;
  gateway::Gateway gateway;
  gateway::DriveFeed feed;  // reads the drive's feed through `gateway`
  lease::R2Store store;

  Machine(std::string device, std::unique_ptr<TempDir> root, index::Index index, gateway::Gateway gateway, std::string_view drive,
          lease::Client client);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  adopt::Source& source() { return feed; }
  // What verifying another machine's manifests needs of this one: the drive's prefix, this
  // machine's device id and the drive's cipher.
  adopt::Identity identity(const cipher::Key& drive_key) const;
};

class TwoMachines {
 public:
  static constexpr const char* kDrive = "drv";
  static constexpr const char* kPrefix = "d/drv/";
  // Device ids in the form committed object keys carry (8-4-4-4-12 lowercase hex).
  static constexpr const char* kDeviceA = "a0a0a0a0-0000-4000-8000-00000000000a";
  static constexpr const char* kDeviceB = "b0b0b0b0-0000-4000-8000-00000000000b";

  // Starts the authority on loopback and sets up both machines; on failure answers nullptr and
  // fills why.
  static std::unique_ptr<TwoMachines> start(const MotoServer& moto, std::string* why);
  TwoMachines(const TwoMachines&) = delete;
  TwoMachines& operator=(const TwoMachines&) = delete;

  standin::Standin& authority() { return *authority_; }
  Machine& a() { return *a_; }
  Machine& b() { return *b_; }
  const std::string& bucket() const { return bucket_; }
  // The key both machines seal the drive's objects with.
  const cipher::Key& drive_key() const { return drive_key_; }

 private:
  TwoMachines() = default;
  static std::unique_ptr<Machine> machine(const std::string& device, const std::string& gateway_base,
                                          const lease::Client& client, std::string* why);

  TempDir state_{"pelk-authority"};
  std::string bucket_;
  cipher::Key drive_key_{};
  std::unique_ptr<standin::Standin> authority_;
  std::unique_ptr<Machine> a_, b_;
};

}  // namespace pelk::testing
