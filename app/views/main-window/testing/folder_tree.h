// A drive service that answers listings (operation 3) from folders the test writes with the
// daemon's own item writer, its capability word from a value the test sets, and every other
// operation with notConnected; it records what it was sent.
// Thread-safety: set it up before the browser asks; requests may then come from any thread.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "daemon/service/serve/wire/put.h"
#include "daemon/service/serve/wire/records.h"

namespace pelk::app::views::testing {

class FolderTree final : public DaemonRequesting {
 public:
  std::map<uint64_t, std::vector<wire::Item>> folders;
  std::optional<uint64_t> capabilities;

  struct Sent {
    DaemonOp op;
    Bytes body;
  };
  std::vector<Sent> sent() const {
    std::lock_guard g(mu_);
    return sent_;
  }

  Result<Bytes, DaemonError> request(DaemonOp op, BodyView payload) const override {
    {
      std::lock_guard g(mu_);
      sent_.push_back({op, Bytes(payload.begin(), payload.end())});
    }
    Bytes out;
    if (op == DaemonOp::capabilities && capabilities) {
      wire::put_u64(out, *capabilities);
      return out;
    }
    if (op != DaemonOp::list || payload.size() < 8) return Err(DaemonError{DaemonError::notConnected});
    auto at = folders.find(readWireU64(payload, 0));
    if (at == folders.end()) return Err(DaemonError{DaemonError::daemonError, "no item"});
    wire::put_u32(out, static_cast<uint32_t>(at->second.size()));
    for (const wire::Item& item : at->second) wire::put_item(out, item);
    return out;
  }

 private:
  mutable std::mutex mu_;
  mutable std::vector<Sent> sent_;
};

}  // namespace pelk::app::views::testing
