/*
 * Runs the Secret Service store against real buses and the file store against a temporary folder.
 * The bus address is read from the process's environment, so each bus case runs in a child started
 * with that address: the outer test sets up the bus, names a disabled test to run on it and
 * expects exit status 0. Inside the child, the test drives the store through its public calls and
 * uses a separate helper to count items or lock the collection.
 */
#include "platform/desktop/keychain.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "testing/temp_dir.h"

#include "platform/desktop/testing/log_capture.h"
#include "platform/desktop/testing/secret_service_bus.h"

namespace pelk::desktop {
namespace {

// The cases named DISABLED_ run only inside a child that a case below starts with its own bus.

const std::string kGroup = "TEAMID1234.com.omberlux.pelkos";
// The item the tests share. Cases that need a neighbour copy it and change one attribute.
const KeychainQuery kSignedIn{"com.omberlux.pelkos.session", "signed-in", kGroup};

std::string bus_of_this_process() {
  const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return a ? a : "";
}

// Reaches the private bus's helpers from inside the child.
class ChildBus {
 public:
  int count(const KeychainQuery& q) { return counter().countItems(q.service, q.account, q.access_group); }
  bool lock() { return counter().lockDefaultCollection(); }

 private:
  // Made at the first use and then kept, so counting and locking go through one helper.
  testing::SecretServiceBus& counter() {
    if (!bus_) bus_ = std::make_unique<testing::SecretServiceBus>(bus_of_this_process());
    return *bus_;
  }
  std::unique_ptr<testing::SecretServiceBus> bus_;
};

// The steps build on each other: nothing stored, one item, a neighbour in another group, an
// update, then removal.
TEST(KeychainOnBus, DISABLED_EveryStatus) {
  ChildBus bus;
  SecretServiceKeychain keychain;
  std::string got = "untouched";

  EXPECT_EQ(keychain.copy(kSignedIn, &got), kKeychainItemNotFound);
  // A miss must leave the caller's string alone, not empty it.
  EXPECT_EQ(got, "untouched");
  EXPECT_EQ(keychain.update(kSignedIn, "x"), kKeychainItemNotFound);
  EXPECT_EQ(keychain.remove(kSignedIn), kKeychainItemNotFound);

  const std::string bytes("{\"token\":\"a\0b\xFF\xFE\"}", 19);
  ASSERT_EQ(keychain.add(kSignedIn, bytes), kKeychainSuccess);
  EXPECT_EQ(keychain.add(kSignedIn, "second"), kKeychainDuplicateItem);
  // The refused second add must not have left another item behind.
  EXPECT_EQ(bus.count(kSignedIn), 1);
  ASSERT_EQ(keychain.copy(kSignedIn, &got), kKeychainSuccess);
  EXPECT_EQ(got, bytes);

  // Only all three attributes together name the item.
  KeychainQuery other_group = kSignedIn;
  other_group.access_group = "OTHERTEAM.com.omberlux.pelkos";
  EXPECT_EQ(keychain.copy(other_group, &got), kKeychainItemNotFound);
  KeychainQuery other_service = kSignedIn;
  other_service.service = "com.omberlux.pelkos.device-identity";
  EXPECT_EQ(keychain.copy(other_service, &got), kKeychainItemNotFound);
  ASSERT_EQ(keychain.add(other_group, "theirs"), kKeychainSuccess);

  ASSERT_EQ(keychain.update(kSignedIn, std::string("\0\xFF", 2)), kKeychainSuccess);
  ASSERT_EQ(keychain.copy(kSignedIn, &got), kKeychainSuccess);
  // The length of 2 is given because a plain C string would end at the first zero byte.
  EXPECT_EQ(got, std::string("\0\xFF", 2));
  EXPECT_EQ(bus.count(kSignedIn), 1);

  // A second object (another vault) sees the same items.
  SecretServiceKeychain another;
  ASSERT_EQ(another.copy(other_group, &got), kKeychainSuccess);
  EXPECT_EQ(got, "theirs");

  ASSERT_EQ(keychain.remove(kSignedIn), kKeychainSuccess);
  EXPECT_EQ(keychain.copy(kSignedIn, &got), kKeychainItemNotFound);
  EXPECT_EQ(keychain.remove(kSignedIn), kKeychainItemNotFound);
  // Removing one item must spare the one that differs only in its access group.
  EXPECT_EQ(another.copy(other_group, &got), kKeychainSuccess);
}

// The item has to be added before the lock, or the calls below would find nothing and answer not
// found.
TEST(KeychainOnBus, DISABLED_LockedCollection) {
  ChildBus bus;
  SecretServiceKeychain keychain;
  ASSERT_EQ(keychain.add(kSignedIn, "kept"), kKeychainSuccess);
  ASSERT_TRUE(bus.lock());

  std::string got;
  EXPECT_EQ(keychain.copy(kSignedIn, &got), kKeychainInteractionNotAllowed);
  EXPECT_EQ(keychain.update(kSignedIn, "new"), kKeychainInteractionNotAllowed);
  EXPECT_EQ(keychain.remove(kSignedIn), kKeychainInteractionNotAllowed);
  KeychainQuery fresh = kSignedIn;
  fresh.account = "device-id";
  // This account was never stored, so the refusal comes from the locked collection and not from a
  // duplicate.
  EXPECT_EQ(keychain.add(fresh, "id"), kKeychainInteractionNotAllowed);
  EXPECT_EQ(bus.count(fresh), 0);
}

// Each call tries to connect afresh, since a failed attempt is not remembered, so all three give
// the same status.
TEST(KeychainOnBus, DISABLED_NoService) {
  testing::LogCapture capture;
  SecretServiceKeychain keychain;
  std::string got;
  EXPECT_EQ(keychain.copy(kSignedIn, &got), kKeychainNotAvailable);
  EXPECT_EQ(keychain.add(kSignedIn, "x"), kKeychainNotAvailable);
  EXPECT_EQ(keychain.remove(kSignedIn), kKeychainNotAvailable);
  EXPECT_FALSE(capture.matching("keychain] error: opening the Secret Service: no Secret Service").empty());
}

TEST(Keychain, AnswersEveryStatusOnARealSecretService) {
  testing::SecretServiceBus bus(true);
  // An assertion, not an expectation: without an address there is no bus to run the child on, and
  // the helper's reason is printed.
  ASSERT_FALSE(bus.address().empty()) << bus.why();
  EXPECT_EQ(testing::runOnBus(bus.address(), "KeychainOnBus.DISABLED_EveryStatus"), 0);
}

TEST(Keychain, ALockedCollectionAnswersAtOnceWithoutAPrompt) {
  testing::SecretServiceBus bus(true);
  ASSERT_FALSE(bus.address().empty()) << bus.why();
  EXPECT_EQ(testing::runOnBus(bus.address(), "KeychainOnBus.DISABLED_LockedCollection"), 0);
}

TEST(Keychain, NoSecretServiceAnswersNotAvailable) {
  testing::SecretServiceBus bare(false);
  ASSERT_FALSE(bare.address().empty()) << bare.why();
  EXPECT_EQ(testing::runOnBus(bare.address(), "KeychainOnBus.DISABLED_NoService"), 0);
  // The same child also runs with an address where no socket exists. Failing to connect must give
  // the same status as a bus on which nobody offers the service.
  EXPECT_EQ(testing::runOnBus("unix:path=/nonexistent/pelk-bus", "KeychainOnBus.DISABLED_NoService"), 0);
}

TEST(FileKeychain, KeepsTheSameStatusesInAPrivateFile) {
  pelk::testing::TempDir dir;
  // The secrets folder does not exist yet, so the store has to make it, and its mode can be
  // checked below.
  std::string path = dir.join("secrets/keychain.json");
  FileKeychain keychain(path);
  std::string got;
  EXPECT_EQ(keychain.copy(kSignedIn, &got), kKeychainItemNotFound);
  EXPECT_EQ(keychain.update(kSignedIn, "x"), kKeychainItemNotFound);
  EXPECT_EQ(keychain.remove(kSignedIn), kKeychainItemNotFound);

  const std::string bytes("a\0b\xFF", 4);
  ASSERT_EQ(keychain.add(kSignedIn, bytes), kKeychainSuccess);
  EXPECT_EQ(keychain.add(kSignedIn, "second"), kKeychainDuplicateItem);
  // A new object on the same path finds the item, so it was read from the file and not from the
  // first object's memory.
  ASSERT_EQ(FileKeychain(path).copy(kSignedIn, &got), kKeychainSuccess);
  EXPECT_EQ(got, bytes);
  KeychainQuery other_group = kSignedIn;
  other_group.access_group = "OTHERTEAM.com.omberlux.pelkos";
  EXPECT_EQ(keychain.copy(other_group, &got), kKeychainItemNotFound);
  ASSERT_EQ(keychain.update(kSignedIn, "new"), kKeychainSuccess);
  ASSERT_EQ(keychain.copy(kSignedIn, &got), kKeychainSuccess);
  EXPECT_EQ(got, "new");

  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Checked after an add and an update, so the mode must have survived the file being replaced.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(dir.join("secrets").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ASSERT_EQ(keychain.remove(kSignedIn), kKeychainSuccess);
  EXPECT_EQ(keychain.copy(kSignedIn, &got), kKeychainItemNotFound);
}

}  // namespace
}  // namespace pelk::desktop
