/*
 * Checks the vault on two levels. An in-memory keychain counts calls and returns chosen statuses,
 * which shows the order of update and add and the errors. Then a writer and a reader run as
 * separate child processes on one private bus, so what the reader finds must have been kept by the
 * Secret Service and not by the process.
 */
#include "app/account/keychain_secrets.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/account/keychain_store.h"
#include "app/account/testing/memory_keychain.h"
#include "app/account/testing/print_errors.h"
#include "platform/desktop/testing/secret_service_bus.h"

namespace pelk::app::account {
namespace {

using testing::MemoryKeychain;
using DIE = DeviceIdentityError;

TEST(KeychainSecrets, NamesItsItemsLikeTheKeysUnderItsOwnService) {
  const auto q = KeychainSecrets::query("device-id");
  EXPECT_EQ(q.service, "com.omberlux.pelkos.session");
  EXPECT_EQ(q.account, "device-id");
  EXPECT_EQ(q.access_group, KeychainStore::query("device-id").access_group);
}

TEST(KeychainSecrets, WritesUpdateThenAddAndRemovesTwice) {
  auto keychain = std::make_shared<MemoryKeychain>();
  KeychainSecrets vault(keychain);
  EXPECT_FALSE(vault.read("registration")->has_value());

  ASSERT_TRUE(vault.write("one", "registration").ok());
  // The first write tries an update, finds no item and adds one, so both counts are 1. The second
  // write finds the item, so only the updates go up.
  EXPECT_EQ(keychain->updates, 1);
  EXPECT_EQ(keychain->adds, 1);
  // The length is given because the value holds a zero byte, which would otherwise end the string
  // after "t". It must come back whole.
  ASSERT_TRUE(vault.write(std::string("t\0o", 3), "registration").ok());
  EXPECT_EQ(keychain->updates, 2);
  EXPECT_EQ(keychain->adds, 1);
  EXPECT_EQ(keychain->items.size(), 1u);
  // The first star opens the result, the second the optional inside it.
  EXPECT_EQ(**vault.read("registration"), std::string("t\0o", 3));

  ASSERT_TRUE(vault.remove("registration").ok());
  // The item is already gone, and removing it again still succeeds.
  ASSERT_TRUE(vault.remove("registration").ok());
  EXPECT_FALSE(vault.read("registration")->has_value());
}

TEST(KeychainSecrets, RefusalsCarryTheirWordsAndStatus) {
  auto keychain = std::make_shared<MemoryKeychain>();
  KeychainSecrets vault(keychain);
  keychain->copy_status = -25308;
  keychain->update_status = -34018;
  keychain->remove_status = -25291;
  EXPECT_EQ(vault.read("device-id").error(), DIE::keychainRefused("read device-id", -25308));
  EXPECT_EQ(vault.write("x", "device-id").error(), DIE::keychainRefused("write device-id", -34018));
  // A refused update is not followed by an add; only "not found" leads there.
  EXPECT_EQ(keychain->adds, 0);
  EXPECT_EQ(vault.remove("device-id").error(), DIE::keychainRefused("remove device-id", -25291));
  // The add after an absent item reports its own status.
  keychain->update_status.reset();
  // With the forced update status gone, the keychain reports the item as absent, the write goes on
  // to add, and the add's refusal is the one returned.
  keychain->add_status = -25299;
  EXPECT_EQ(vault.write("x", "device-id").error(), DIE::keychainRefused("write device-id", -25299));
}

// On a real Secret Service; the DISABLED_ cases run only in a child started with its own bus.

std::string busOfThisProcess() {
  const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return a ? a : "";
}

TEST(KeychainSecretsOnBus, DISABLED_Writer) {
  KeychainSecrets vault(std::make_shared<desktop::SecretServiceKeychain>());
  ASSERT_TRUE(vault.write("dev_42", "device-id").ok());
  // Two vaults on one account: one item, the last write.
  KeychainSecrets other(std::make_shared<desktop::SecretServiceKeychain>());
  ASSERT_TRUE(vault.write("first", "not-invited").ok());
  ASSERT_TRUE(other.write("second", "not-invited").ok());
  // A device key of the same account name is another item.
  KeychainStore keys(std::make_shared<desktop::SecretServiceKeychain>());
  ASSERT_TRUE(keys.write("key bytes", "not-invited").ok());
  // Written after the key of the same name, so the reader can tell whether either one replaced the
  // other.
  ASSERT_TRUE(vault.write("third", "not-invited").ok());
}

TEST(KeychainSecretsOnBus, DISABLED_Reader) {
  // Joins the bus named in the child's environment, the one the writer used.
  desktop::testing::SecretServiceBus bus(busOfThisProcess());
  KeychainSecrets vault(std::make_shared<desktop::SecretServiceKeychain>());
  EXPECT_EQ(**vault.read("device-id"), "dev_42");
  EXPECT_EQ(**vault.read("not-invited"), "third");
  const std::string group = keychainAccessGroup();
  // Three writes through two vaults must have left one item, not three.
  EXPECT_EQ(bus.countItems("com.omberlux.pelkos.session", "not-invited", group), 1);
  KeychainStore keys(std::make_shared<desktop::SecretServiceKeychain>());
  EXPECT_EQ(**keys.read("not-invited"), "key bytes");
  // Removing the record must leave the key of the same name readable.
  ASSERT_TRUE(vault.remove("not-invited").ok());
  EXPECT_EQ(**keys.read("not-invited"), "key bytes");
  EXPECT_FALSE(vault.read("not-invited")->has_value());
}

TEST(KeychainSecrets, RecordsOutliveTheProcessOnARealSecretService) {
  desktop::testing::SecretServiceBus bus(true);
  ASSERT_FALSE(bus.address().empty()) << bus.why();
  // The writer has to pass before the reader is worth running: the reader checks exactly what the
  // writer left.
  ASSERT_EQ(desktop::testing::runOnBus(bus.address(), "KeychainSecretsOnBus.DISABLED_Writer"), 0);
  EXPECT_EQ(desktop::testing::runOnBus(bus.address(), "KeychainSecretsOnBus.DISABLED_Reader"), 0);
}

}  // namespace
}  // namespace pelk::app::account
