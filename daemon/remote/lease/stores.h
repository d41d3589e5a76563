// The store interface over the object store: R2Store over one plain client, and LiveStore over a
// drive's live client, which takes the current client for every request, renews a refused
// credential once and retries, and can route its requests to the drive's workspace client.
// Keys pass through unchanged; the client's own key prefix is not applied.
//
// Thread-safety: both may be used from several threads at once; the locking is the live client's.
#pragma once

#include <functional>
#include <memory>

#include "daemon/core/durability/snapshot/store.h"
#include "daemon/remote/lease/live_r2.h"

namespace pelk::lease {

class R2Store : public snapshot::Store {
 public:
  explicit R2Store(Client client) : client_(std::move(client)) {}
  Result<void, snapshot::StoreError> put(const std::string& key, std::span<const uint8_t> bytes) override;
  Result<void, snapshot::StoreError> put_if(const std::string& key, std::span<const uint8_t> bytes,
                                            const std::optional<std::string>& etag) override;
  Result<snapshot::Fetched, snapshot::StoreError> get(const std::string& key, uint64_t largest) override;
  Result<snapshot::Bytes, snapshot::StoreError> get_range(const std::string& key, uint64_t offset,
                                                          uint32_t length) override;
  Result<std::vector<snapshot::Entry>, snapshot::StoreError> list(const std::string& prefix) override;
  Result<void, snapshot::StoreError> remove(const std::string& key) override;
  Result<void, snapshot::StoreError> reachable(std::chrono::milliseconds limit) override;

 private:
  Client client_;
};

class LiveStore : public snapshot::Store {
 public:
  // The workspace client of the drive's current layout, or none while this machine holds none.
  using Workspace = std::function<Client()>;

  LiveStore(std::shared_ptr<LiveR2> live, Workspace workspace = {}, std::chrono::nanoseconds wait = kRenewWait)
      : live_(std::move(live)), workspace_(std::move(workspace)), wait_(wait) {}

  Result<void, snapshot::StoreError> put(const std::string& key, std::span<const uint8_t> bytes) override;
  Result<void, snapshot::StoreError> put_if(const std::string& key, std::span<const uint8_t> bytes,
                                            const std::optional<std::string>& etag) override;
  Result<snapshot::Fetched, snapshot::StoreError> get(const std::string& key, uint64_t largest) override;
  Result<snapshot::Bytes, snapshot::StoreError> get_range(const std::string& key, uint64_t offset,
                                                          uint32_t length) override;
  Result<std::vector<snapshot::Entry>, snapshot::StoreError> list(const std::string& prefix) override;
  Result<void, snapshot::StoreError> remove(const std::string& key) override;
  Result<void, snapshot::StoreError> reachable(std::chrono::milliseconds limit) override;

  // Runs one request on the chosen client of the current credential, renewing once on refusal.
  template <class T>
  Result<T, R2Error> run(const std::function<Result<T, R2Error>(const R2&)>& request);

 private:
  Result<Client, R2Error> choose(const Client& current);

  std::shared_ptr<LiveR2> live_;
  Workspace workspace_;
  std::chrono::nanoseconds wait_;
};

template <class T>
Result<T, R2Error> LiveStore::run(const std::function<Result<T, R2Error>(const R2&)>& request) {
  Current current = live_->client();
  if (auto* text = std::get_if<std::string>(&current)) return Err(R2Error::config(*text));
  const Client used = std::get<Client>(current);
  PELK_ASSIGN(Client chosen, choose(used));
  auto first = request(*chosen);
  if (first.ok() || !first.error().credential_refused()) return first;
  auto next = live_->after_refusal(used, first.error(), wait_);
  if (auto* fresh = std::get_if<Client>(&next)) {
    PELK_ASSIGN(Client again, choose(*fresh));
    return request(*again);
  }
  return Err(std::get<R2Error>(std::move(next)));
}

}  // namespace pelk::lease
