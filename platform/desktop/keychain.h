// The keychain: generic-password items kept by the session's Secret Service (libsecret), each found
// by three attributes: service, account and access group. Answers are the statuses the
// application's vaults already handle: 0, -25300 (no such item), -25299 (an item with these
// attributes exists), -25308 (the collection is locked: answered at once, because unlocking would
// ask a prompter that a keyring started by D-Bus activation never answers), -25291 (no Secret
// Service on the bus), and -26276 for any other refusal (its message goes to the log).
// Adding looks first: the service itself would silently replace an item with the same attributes.
// Thread-safety: any thread; calls are serialised inside one object.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace pelk::desktop {

inline constexpr int32_t kKeychainSuccess = 0;
inline constexpr int32_t kKeychainItemNotFound = -25300;
inline constexpr int32_t kKeychainDuplicateItem = -25299;
inline constexpr int32_t kKeychainInteractionNotAllowed = -25308;
inline constexpr int32_t kKeychainNotAvailable = -25291;
inline constexpr int32_t kKeychainInternalComponent = -26276;

struct KeychainQuery {
  std::string service;
  std::string account;
  std::string access_group;
};

// The four calls a vault makes; every answer is one of the statuses above.
class Keychain {
 public:
  virtual ~Keychain() = default;
  // The item's bytes (any bytes, NUL and 0xFF included) into *data.
  virtual int32_t copy(const KeychainQuery& query, std::string* data) = 0;
  // A new item; -25299 when one with these attributes exists.
  virtual int32_t add(const KeychainQuery& query, std::string_view data) = 0;
  // Replaces the bytes of the existing item.
  virtual int32_t update(const KeychainQuery& query, std::string_view data) = 0;
  // Deletes every item with these attributes.
  virtual int32_t remove(const KeychainQuery& query) = 0;
};

class SecretServiceKeychain final : public Keychain {
 public:
  // On the session bus (DBUS_SESSION_BUS_ADDRESS), reached at the first call.
  SecretServiceKeychain();
  ~SecretServiceKeychain();
  SecretServiceKeychain(const SecretServiceKeychain&) = delete;
  SecretServiceKeychain& operator=(const SecretServiceKeychain&) = delete;

  int32_t copy(const KeychainQuery& query, std::string* data) override;
  // Into the default collection.
  int32_t add(const KeychainQuery& query, std::string_view data) override;
  int32_t update(const KeychainQuery& query, std::string_view data) override;
  int32_t remove(const KeychainQuery& query) override;

 private:
  struct Link;
  // Connects (once it works) and answers the status of the attempt.
  int32_t connect();

  std::mutex lock_;
  std::unique_ptr<Link> link_;
};

// For a machine without a Secret Service, and only when PELK_KEYCHAIN_FILE names it: the items in
// one file (0600, its folder made 0700), replaced whole under "<file>.lock" at each change. The
// bytes sit on disk unencrypted, which is why it is an explicit choice and said in the log.
class FileKeychain final : public Keychain {
 public:
  explicit FileKeychain(std::string path);
  int32_t copy(const KeychainQuery& query, std::string* data) override;
  int32_t add(const KeychainQuery& query, std::string_view data) override;
  int32_t update(const KeychainQuery& query, std::string_view data) override;
  int32_t remove(const KeychainQuery& query) override;

 private:
  std::string path_;
};

// The file store when PELK_KEYCHAIN_FILE is set (saying so in the log), else the Secret Service.
std::unique_ptr<Keychain> makeKeychain();

}  // namespace pelk::desktop
