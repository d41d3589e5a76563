/*
 * Each store call becomes one or more requests on an R2 client, and an R2Error is turned into a
 * StoreError only at the outer edge. R2Store sends straight through its single client. LiveStore
 * wraps each request in a function and hands it to run, which picks the client through choose and
 * may issue the same function again with a renewed one. Plain put is the one operation wrapped in
 * the s3::retrying loop here.
 */
#include "daemon/remote/lease/stores.h"

namespace pelk::lease {
namespace {

using snapshot::StoreError;

template <class T>
Result<T, StoreError> mapped(Result<T, R2Error> r) {
  if (!r.ok()) return Err(s3::store_error(r.error()));
  return std::move(r).value();
}

Result<void, StoreError> mapped_void(const Result<void, R2Error>& r) {
  if (!r.ok()) return Err(s3::store_error(r.error()));
  return {};
}

// A missing etag does not mean an unconditional write: it means create only, and the write loses
// if the key exists. With an etag the write replaces just that version. Unconditional puts hand
// std::nullopt to put_with themselves and do not come through here.
s3::Condition condition_for(const std::optional<std::string>& etag) {
  if (etag) return s3::Condition{"if-match", *etag};
  return s3::Condition{"if-none-match", "*"};
}

// get_range answers exactly the asked length or Short.
Result<snapshot::Bytes, R2Error> whole_range(const R2& c, const std::string& key, uint64_t offset, uint32_t length) {
  PELK_ASSIGN(s3::Ranged got, c.get_range(key, offset, length));
  // A range can be cut off at the end of the object: 5 bytes asked at offset 8 of a 10-byte object
  // leave only 2. That becomes an error, so callers need not check the length themselves.
  if (got.bytes.size() != length) return Err(R2Error::short_read(key, length, got.bytes.size()));
  return std::move(got.bytes);
}

std::vector<snapshot::Entry> entries(std::vector<s3::Listed> listed) {
  std::vector<snapshot::Entry> out;
  out.reserve(listed.size());
  for (auto& l : listed) out.push_back(snapshot::Entry{std::move(l.key), l.size});
  return out;
}

const std::string kNoWorkspace = "this Mac holds no workspace credential now (revoked, or a role that cannot write)";

}  // namespace

// ---- R2Store

Result<void, StoreError> R2Store::put(const std::string& key, std::span<const uint8_t> bytes) {
  // The comparison is strict, so a body of exactly kMultipartAbove bytes still goes out as a
  // single put.
  if (bytes.size() > s3::kMultipartAbove) {
    return mapped_void(s3::put_multipart(key, bytes, s3::plain_runner(*client_)));
  }
  auto r = s3::retrying("put", key, [&]() -> Result<void, R2Error> {
    PELK_TRY(client_->put_with(key, bytes, s3::send_limit_for(bytes.size()), std::nullopt, nullptr));
    return {};
  });
  return mapped_void(r);
}

Result<void, StoreError> R2Store::put_if(const std::string& key, std::span<const uint8_t> bytes,
                                         const std::optional<std::string>& etag) {
  // Sent once, outside the retry loop. If a first write landed but its answer was lost, a repeat
  // would fail its own condition and report a conflict with itself.
  auto r = client_->put_with(key, bytes, s3::send_limit_for(bytes.size()), condition_for(etag), nullptr);
  if (!r.ok()) return Err(s3::store_error(r.error()));
  return {};
}

Result<snapshot::Fetched, StoreError> R2Store::get(const std::string& key, uint64_t largest) {
  auto r = client_->get(key, largest);
  if (!r.ok()) return Err(s3::store_error(r.error()));
  return snapshot::Fetched{std::move(r->bytes), std::move(r->etag)};
}

Result<snapshot::Bytes, StoreError> R2Store::get_range(const std::string& key, uint64_t offset, uint32_t length) {
  return mapped(whole_range(*client_, key, offset, length));
}

Result<std::vector<snapshot::Entry>, StoreError> R2Store::list(const std::string& prefix) {
  auto r = client_->list(prefix);
  if (!r.ok()) return Err(s3::store_error(r.error()));
  return entries(std::move(r).value());
}

Result<void, StoreError> R2Store::remove(const std::string& key) { return mapped_void(client_->delete_object(key)); }

Result<void, StoreError> R2Store::reachable(std::chrono::milliseconds limit) {
  return mapped_void(client_->probe(limit));
}

// ---- LiveStore

Result<Client, R2Error> LiveStore::choose(const Client& current) {
  // Without a workspace function the live client serves the request. With one, a null client is an
  // error and never falls back to the live client. run asks again after a renewal, so the second
  // try can pick up a different workspace client.
  if (!workspace_) return current;
  Client w = workspace_();
  if (!w) return Err(R2Error::config(kNoWorkspace));
  return w;
}

Result<void, StoreError> LiveStore::put(const std::string& key, std::span<const uint8_t> bytes) {
  if (bytes.size() > s3::kMultipartAbove) {
    // Each request of the upload passes through run on its own, so a credential refused midway is
    // renewed for that request alone.
    s3::Runner runner = [this](const s3::StoreRequest& request) { return run<void>(request); };
    return mapped_void(s3::put_multipart(key, bytes, runner));
  }
  // The renewal sits inside the retry loop: a refusal cured by a fresh client costs no extra
  // attempt, while each failed attempt may wait up to wait_ again.
  auto r = s3::retrying("put", key, [&]() -> Result<void, R2Error> {
    return run<void>([&](const R2& c) -> Result<void, R2Error> {
      PELK_TRY(c.put_with(key, bytes, s3::send_limit_for(bytes.size()), std::nullopt, nullptr));
      return {};
    });
  });
  return mapped_void(r);
}

Result<void, StoreError> LiveStore::put_if(const std::string& key, std::span<const uint8_t> bytes,
                                           const std::optional<std::string>& etag) {
  // The write can go out a second time, but only after the credential was refused, so the first
  // one has not used up the condition.
  return mapped_void(run<void>([&](const R2& c) -> Result<void, R2Error> {
    PELK_TRY(c.put_with(key, bytes, s3::send_limit_for(bytes.size()), condition_for(etag), nullptr));
    return {};
  }));
}

Result<snapshot::Fetched, StoreError> LiveStore::get(const std::string& key, uint64_t largest) {
  // The result type is spelled out because it cannot be deduced from a lambda passed as a
  // std::function.
  auto r = run<s3::Object>([&](const R2& c) { return c.get(key, largest); });
  if (!r.ok()) return Err(s3::store_error(r.error()));
  return snapshot::Fetched{std::move(r->bytes), std::move(r->etag)};
}

Result<snapshot::Bytes, StoreError> LiveStore::get_range(const std::string& key, uint64_t offset,
                                                         uint32_t length) {
  return mapped(run<snapshot::Bytes>([&](const R2& c) { return whole_range(c, key, offset, length); }));
}

Result<std::vector<snapshot::Entry>, StoreError> LiveStore::list(const std::string& prefix) {
  auto r = run<std::vector<s3::Listed>>([&](const R2& c) { return c.list(prefix); });
  if (!r.ok()) return Err(s3::store_error(r.error()));
  return entries(std::move(r).value());
}

Result<void, StoreError> LiveStore::remove(const std::string& key) {
  return mapped_void(run<void>([&](const R2& c) { return c.delete_object(key); }));
}

Result<void, StoreError> LiveStore::reachable(std::chrono::milliseconds limit) {
  // The limit bounds each probe, not the whole call: after a refusal there may also be a wait of
  // up to wait_ and a second probe.
  return mapped_void(run<void>([&](const R2& c) { return c.probe(limit); }));
}

}  // namespace pelk::lease
