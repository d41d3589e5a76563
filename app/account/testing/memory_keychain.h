// The keychain as an in-memory table, for unit tests of the stores and vaults over it: items by
// their three attributes, a count of each call, and statuses a test can force per call.
// Thread-safety: one thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/desktop/keychain.h"

namespace pelk::app::account::testing {

class MemoryKeychain final : public desktop::Keychain {
 public:
  using Name = std::tuple<std::string, std::string, std::string>;

  int32_t copy(const desktop::KeychainQuery& q, std::string* data) override {
    ++copies;
    if (copy_status) return *copy_status;
    auto it = items.find(name(q));
    if (it == items.end()) return desktop::kKeychainItemNotFound;
    *data = it->second;
    return desktop::kKeychainSuccess;
  }
  int32_t add(const desktop::KeychainQuery& q, std::string_view data) override {
    ++adds;
    if (add_status) return *add_status;
    if (items.count(name(q))) return desktop::kKeychainDuplicateItem;
    items[name(q)] = std::string(data);
    return desktop::kKeychainSuccess;
  }
  int32_t update(const desktop::KeychainQuery& q, std::string_view data) override {
    ++updates;
    if (update_status) return *update_status;
    auto it = items.find(name(q));
    if (it == items.end()) return desktop::kKeychainItemNotFound;
    it->second = std::string(data);
    return desktop::kKeychainSuccess;
  }
  int32_t remove(const desktop::KeychainQuery& q) override {
    ++removes;
    if (remove_status) return *remove_status;
    return items.erase(name(q)) ? desktop::kKeychainSuccess : desktop::kKeychainItemNotFound;
  }

  static Name name(const desktop::KeychainQuery& q) { return {q.service, q.account, q.access_group}; }
  int calls() const { return copies + adds + updates + removes; }

  std::map<Name, std::string> items;
  int copies = 0, adds = 0, updates = 0, removes = 0;
  std::optional<int32_t> copy_status, add_status, update_status, remove_status;
};

}  // namespace pelk::app::account::testing
