/*
 * Exercises a device's two keys, X25519 for sealing and Ed25519 for signing, first on an in-memory
 * keychain and then on a real Secret Service. publicKeys makes both keys on first use and
 * afterwards only reads them, while sign and agreement report a missing or wrongly sized key and
 * leave the store as it was. The in-memory tests set a status or plant an item in the
 * MemoryKeychain that the identity reads through its KeychainStore. For the bus tests a parent
 * starts a bus and runs DISABLED_ cases on it as child processes, expecting 0 from each.
 * FirstProcess has to run before SecondProcess, which compares its keys with those the first one
 * left.
 */
#include "app/account/device_identity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/account/recipient_id.h"
#include "app/account/testing/memory_keychain.h"
#include "app/account/testing/print_errors.h"
#include "platform/desktop/testing/log_capture.h"
#include "platform/desktop/testing/secret_service_bus.h"

namespace pelk::app::account {
namespace {

using testing::MemoryKeychain;
using DIE = DeviceIdentityError;

// Looks straight into the map instead of calling copy, so it still works after a test has set
// copy_status. An absent item gives an 8-character text, which cannot pass the checks for 32
// bytes.
std::string item(const MemoryKeychain& k, std::string_view account) {
  auto it = k.items.find(MemoryKeychain::name(KeychainStore::query(account)));
  return it == k.items.end() ? std::string("<absent>") : it->second;
}

std::string hexOf(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // The bytes are taken as unsigned because a negative char would give a negative index into
  // kDigits. For example, 0x5a gives 5 and 10, written "5a".
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}
std::string b64Of(std::string_view bytes) {
  return base64({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

// No log line and no error text may carry a secret in any of the forms a careless line would use.
void expectNothingCarries(const std::vector<std::string>& texts, const std::vector<std::string>& secrets) {
  // Each secret is searched for as hex, as base64 and as raw bytes.
  for (const auto& secret : secrets) {
    // An empty secret would be found at position 0 of every text, so it stops the check here with
    // a clear cause.
    ASSERT_FALSE(secret.empty());
    for (const auto& text : texts) {
      EXPECT_EQ(text.find(hexOf(secret)), std::string::npos) << text;
      // A 32-byte secret is 44 base64 characters, the last one padding. The first 40 stand for 30
      // whole bytes, so they match whether or not a line kept the padding or cut the end off.
      EXPECT_EQ(text.find(b64Of(secret).substr(0, 40)), std::string::npos) << text;
      EXPECT_EQ(text.find(secret), std::string::npos) << text;
    }
  }
}

// The identity's store is built from the keychain pointer, so keychain has to stay declared first:
// members are initialised in declaration order. Tests change the same object that the identity
// reads.
struct Fixture {
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  DeviceIdentity identity{KeychainStore(keychain)};
};

TEST(KeychainStore, NamesItemsByServiceAccountAndTheSharedGroup) {
  const auto q = KeychainStore::query("sealing-x25519");
  EXPECT_EQ(q.service, "com.omberlux.pelkos.device-identity");
  EXPECT_EQ(q.account, "sealing-x25519");
  EXPECT_EQ(q.access_group, keychainAccessGroup());
  EXPECT_TRUE(q.access_group.ends_with(".com.omberlux.pelkos")) << q.access_group;
}

TEST(KeychainStore, OnlyAddsAndCarriesEveryOtherStatus) {
  Fixture f;
  KeychainStore& store = f.identity.store;
  // An absent item is a successful read holding an empty optional, not an error. publicKeys
  // depends on that difference to tell a first use from a refused keychain.
  EXPECT_FALSE(store.read("signing-ed25519")->has_value());
  ASSERT_TRUE(store.write("first", "signing-ed25519").ok());
  auto again = store.write("second", "signing-ed25519");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), DIE::keychainRefused("write signing-ed25519", -25299));
  // The first star opens the result, the second the optional. The refused second write must have
  // left the first value in place.
  EXPECT_EQ(**store.read("signing-ed25519"), "first");
  EXPECT_EQ(f.keychain->updates, 0);

  // From here the keychain refuses reads although the item is still stored, so the status must
  // come through as an error and not as an absent item.
  f.keychain->copy_status = -25308;
  auto refused = store.read("signing-ed25519");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), DIE::keychainRefused("read signing-ed25519", -25308));
}

TEST(DeviceIdentity, FirstUseMakesBothKeysOnceAndAfterwardsOnlyReads) {
  Fixture f;
  auto first = f.identity.publicKeys();
  ASSERT_TRUE(first.ok()) << first.error().message();
  EXPECT_EQ(f.keychain->adds, 2);
  EXPECT_EQ(f.keychain->items.size(), 2u);
  EXPECT_EQ(item(*f.keychain, "sealing-x25519").size(), 32u);
  EXPECT_EQ(item(*f.keychain, "signing-ed25519").size(), 32u);
  // 32 bytes in base64 are 44 characters: eleven groups of three bytes, the last one padded, at
  // four characters each.
  EXPECT_EQ(first->first.size(), 44u);
  EXPECT_EQ(first->second.size(), 44u);
  EXPECT_NE(first->first, first->second);

  auto second = f.identity.publicKeys();
  ASSERT_TRUE(second.ok());
  // Equal keys alone would not show that nothing was rewritten, so the counters below are checked
  // as well.
  EXPECT_EQ(*second, *first);
  auto sealing = f.identity.sealingPublicKey();
  ASSERT_TRUE(sealing.ok());
  EXPECT_EQ(base64(*sealing), first->first);
  EXPECT_EQ(f.keychain->adds, 2);
  EXPECT_EQ(f.keychain->updates + f.keychain->removes, 0);
}

TEST(DeviceIdentity, SignatureAndAgreementUseTheStoredKeys) {
  Fixture f;
  auto keys = f.identity.publicKeys();
  ASSERT_TRUE(keys.ok());
  const std::string signing = item(*f.keychain, "signing-ed25519");
  // The public key is derived here from the stored 32 bytes, independently of the identity, which
  // ties both publicKeys and sign to that item.
  const auto signing_public = *ed25519PublicOf({reinterpret_cast<const uint8_t*>(signing.data()), 32});
  EXPECT_EQ(base64(signing_public), keys->second);

  auto sig = f.identity.sign("challenge-1");
  ASSERT_TRUE(sig.ok());
  EXPECT_TRUE(ed25519Verify(signing_public, "challenge-1", *sig));
  // The same signature must fail for another message; otherwise a verifier that accepts everything
  // would pass this test.
  EXPECT_FALSE(ed25519Verify(signing_public, "challenge-2", *sig));

  auto peer = x25519NewPrivate();
  const Key32 peer_public = *x25519PublicOf(*peer);
  auto mine = f.identity.agreement(peer_public);
  ASSERT_TRUE(mine.ok());
  // X25519 gives both sides the same secret: the device's private key with the peer's public key
  // equals the peer's private key with the device's public key. The peer side is computed without
  // the identity, so a wrong stored key would show.
  EXPECT_EQ(*mine, *x25519Agree(*peer, *f.identity.sealingPublicKey()));
  EXPECT_EQ(f.keychain->adds, 2);
}

// A missing key is reported as a stored key of length 0. If signing made a key instead, the device
// would sign with one that nobody had enrolled.
TEST(DeviceIdentity, MissingKeysAreNeverMadeBySigningOrAgreeing) {
  Fixture f;
  auto sig = f.identity.sign("x");
  ASSERT_FALSE(sig.ok());
  EXPECT_EQ(sig.error(), DIE::storedKeyUnusable("signing", 0));
  const Key32 peer = *x25519PublicOf(*x25519NewPrivate());
  auto agreed = f.identity.agreement(peer);
  ASSERT_FALSE(agreed.ok());
  EXPECT_EQ(agreed.error(), DIE::storedKeyUnusable("sealing", 0));
  EXPECT_EQ(f.keychain->adds, 0);
  EXPECT_TRUE(f.keychain->items.empty());
}

TEST(DeviceIdentity, AnUnusableStoredKeyIsReportedAndLeftAsItIs) {
  struct Case {
    std::string account;
    size_t length;
    DIE expected;
  };
  // The lengths lie one byte on either side of the valid 32, so a check for only too short or only
  // too long a key would fail a row.
  const Case cases[] = {
      {"sealing-x25519", 31, DIE::storedKeyUnusable("sealing", 31)},
      {"sealing-x25519", 33, DIE::storedKeyUnusable("sealing", 33)},
      {"signing-ed25519", 31, DIE::storedKeyUnusable("signing", 31)},
  };
  for (const auto& c : cases) {
    Fixture f;
    const std::string stored(c.length, '\x5a');
    // Planted directly in the map, since the item has to be there before the identity first looks
    // and must not depend on what write accepts.
    f.keychain->items[MemoryKeychain::name(KeychainStore::query(c.account))] = stored;
    auto keys = f.identity.publicKeys();
    ASSERT_FALSE(keys.ok()) << c.account;
    EXPECT_EQ(keys.error(), c.expected);
    EXPECT_EQ(item(*f.keychain, c.account), stored);
    // Besides publicKeys, the calls that use the damaged key are tried: sealingPublicKey and
    // agreement for the sealing key, sign for the signing key. All have to name the same key and
    // length.
    if (c.account == "sealing-x25519") {
      EXPECT_EQ(f.identity.sealingPublicKey().error(), c.expected);
      EXPECT_EQ(f.identity.agreement(*x25519PublicOf(*x25519NewPrivate())).error(), c.expected);
    } else {
      EXPECT_EQ(f.identity.sign("x").error(), c.expected);
    }
    // Checked again after those calls, because each of them could have replaced or removed the
    // item on its own.
    EXPECT_EQ(item(*f.keychain, c.account), stored);
  }
  EXPECT_EQ(DIE::storedKeyUnusable("sealing", 31).message(),
            "The sealing key in the keyring is 31 bytes and unusable, so this device cannot sign. Its enrolment has "
            "to be replaced: a device key is fixed once enrolled.");
}

TEST(DeviceIdentity, APeerKeyOfTheWrongLengthFailsBeforeTheKeychainIsAsked) {
  // The peer key is an argument, so its length can be judged without the keychain. Length 0 also
  // covers an empty vector.
  for (size_t length : {0u, 31u, 33u}) {
    Fixture f;
    const std::vector<uint8_t> peer(length, 9);
    auto agreed = f.identity.agreement(peer);
    ASSERT_FALSE(agreed.ok());
    EXPECT_EQ(agreed.error(), DIE::storedKeyUnusable("stanza sender public", static_cast<int64_t>(length)));
    // Zero calls proves the order: no keyring access happens for input that cannot work. The error
    // alone would look the same if the stored key had been read first.
    EXPECT_EQ(f.keychain->calls(), 0);
  }
}

TEST(DeviceIdentity, ARefusedKeychainIsCarriedWithItsStatus) {
  for (const int32_t status : {-34018, -25308}) {
    Fixture f;
    f.keychain->copy_status = status;
    auto keys = f.identity.publicKeys();
    ASSERT_FALSE(keys.ok());
    // The error names the sealing item because publicKeys reads that one first and stops at the
    // refusal.
    EXPECT_EQ(keys.error(), DIE::keychainRefused("read sealing-x25519", status));
    const std::string sentence = keys.error().message();
    EXPECT_NE(sentence.find("(status " + std::to_string(status) + ")"), std::string::npos);
    EXPECT_TRUE(sentence.ends_with("no drive will mount.")) << sentence;
    // A refused read must not be taken for a missing key. Otherwise a locked keyring would lead to
    // an attempt to make new keys.
    EXPECT_EQ(f.keychain->adds, 0);
  }
  Fixture f;
  // Here reading works and finds nothing, so publicKeys goes on to make a key and fails at the
  // first write, which is the sealing one.
  f.keychain->add_status = -25291;
  EXPECT_EQ(f.identity.publicKeys().error(), DIE::keychainRefused("write sealing-x25519", -25291));
}

TEST(DeviceIdentity, NoLogLineOrErrorTextCarriesAKeyOrAnAgreement) {
  // The capture is declared before the fixture so that it already listens when the keys are made,
  // the moment at which they are freshest in memory.
  desktop::testing::LogCapture log;
  Fixture f;
  ASSERT_TRUE(f.identity.publicKeys().ok());
  const Key32 peer_private = *x25519NewPrivate();
  const Key32 peer = *x25519PublicOf(peer_private);
  auto agreed = f.identity.agreement(peer);
  ASSERT_TRUE(agreed.ok());
  ASSERT_TRUE(f.identity.sign("challenge").ok());
  std::vector<std::string> texts = log.lines();
  // The errors a refused or damaged keychain gives, with the same keys stored.
  f.keychain->add_status = -25299;
  // With reads refused, each of the three calls below fails, although the keys are still stored
  // and can be compared with the texts.
  f.keychain->copy_status = -25308;
  texts.push_back(f.identity.publicKeys().error().message());
  texts.push_back(f.identity.agreement(peer).error().message());
  texts.push_back(f.identity.sign("x").error().message());
  // Collects what the refused calls logged as well. A line that is already in the list is merely
  // checked twice.
  for (const auto& line : log.lines()) texts.push_back(line);
  expectNothingCarries(texts, {item(*f.keychain, "sealing-x25519"), item(*f.keychain, "signing-ed25519"),
                               std::string(agreed->begin(), agreed->end())});
}

// On a real Secret Service. The DISABLED_ cases run only in a child started with its own bus.

std::string busOfThisProcess() {
  // getenv gives null when the variable is unset, and a std::string must not be built from null,
  // so that case becomes an empty address.
  const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return a ? a : "";
}

// The process's real keychain, counting the items it adds.
class CountingKeychain final : public desktop::Keychain {
 public:
  int32_t copy(const desktop::KeychainQuery& q, std::string* d) override { return real.copy(q, d); }
  // Counts the attempt before the real call, so a refused add counts too. A count of 0 therefore
  // means that no add was even tried.
  int32_t add(const desktop::KeychainQuery& q, std::string_view d) override {
    ++adds;
    return real.add(q, d);
  }
  int32_t update(const desktop::KeychainQuery& q, std::string_view d) override { return real.update(q, d); }
  int32_t remove(const desktop::KeychainQuery& q) override { return real.remove(q); }
  // Public so that a test can read or add items directly without changing the adds count.
  desktop::SecretServiceKeychain real;
  int adds = 0;
};

// Where the first process leaves its texts for the second: an item of a service of the tests.
const desktop::KeychainQuery kRemembered{"pelk.tests.device-identity", "public-keys", "tests"};

// Runs on a bus whose keyring starts empty, and leaves both device keys and the remembered item
// behind for SecondProcess.
TEST(DeviceIdentityOnBus, DISABLED_FirstProcess) {
  desktop::testing::LogCapture log;
  desktop::testing::SecretServiceBus bus(busOfThisProcess());
  auto keychain = std::make_shared<CountingKeychain>();
  DeviceIdentity identity{KeychainStore(keychain)};
  const std::string group = keychainAccessGroup();
  const std::string service(kDeviceIdentityService);

  // Signing and agreeing come before publicKeys on purpose: only while no key exists can they show
  // that they make none.
  auto sig = identity.sign("x");
  ASSERT_FALSE(sig.ok());
  EXPECT_EQ(sig.error(), DIE::storedKeyUnusable("signing", 0));
  EXPECT_EQ(identity.agreement(*x25519PublicOf(*x25519NewPrivate())).error(), DIE::storedKeyUnusable("sealing", 0));
  EXPECT_EQ(keychain->adds, 0);
  EXPECT_EQ(bus.countItems(service, "signing-ed25519", group), 0);

  auto first = identity.publicKeys();
  ASSERT_TRUE(first.ok()) << first.error().message();
  EXPECT_EQ(keychain->adds, 2);
  // Counted over the bus as well as in the wrapper, which shows that each add ended as exactly one
  // stored item.
  EXPECT_EQ(bus.countItems(service, "sealing-x25519", group), 1);
  EXPECT_EQ(bus.countItems(service, "signing-ed25519", group), 1);
  EXPECT_EQ(first->first.size(), 44u);
  EXPECT_EQ(first->second.size(), 44u);
  EXPECT_NE(first->first, first->second);
  auto second = identity.publicKeys();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(keychain->adds, 2);

  // Writing over a key fails with the duplicate status and keeps the bytes.
  std::string before, after;
  ASSERT_EQ(keychain->real.copy(KeychainStore::query("sealing-x25519"), &before), 0);
  // The new value is 32 bytes long like a real key, so its length gives no cause for refusal. Only
  // the existing item does.
  EXPECT_EQ(identity.store.write(std::string(32, '\1'), "sealing-x25519").error(),
            DIE::keychainRefused("write sealing-x25519", -25299));
  ASSERT_EQ(keychain->real.copy(KeychainStore::query("sealing-x25519"), &after), 0);
  EXPECT_EQ(before, after);

  auto agreed = identity.agreement(*x25519PublicOf(*x25519NewPrivate()));
  ASSERT_TRUE(agreed.ok());
  ASSERT_TRUE(identity.sign("challenge").ok());
  std::string signing;
  ASSERT_EQ(keychain->real.copy(KeychainStore::query("signing-ed25519"), &signing), 0);
  expectNothingCarries(log.lines(), {before, signing, std::string(agreed->begin(), agreed->end())});

  // Stores the two public texts joined, 88 characters in all. It goes through real, so it stays
  // out of the adds count.
  ASSERT_EQ(keychain->real.add(kRemembered, first->first + first->second), 0);
}

// Nothing is carried over in memory, so equal public keys with no add show that the private keys
// were read back from the service.
TEST(DeviceIdentityOnBus, DISABLED_SecondProcess) {
  auto keychain = std::make_shared<CountingKeychain>();
  DeviceIdentity identity{KeychainStore(keychain)};
  std::string remembered;
  ASSERT_EQ(keychain->real.copy(kRemembered, &remembered), 0);
  auto keys = identity.publicKeys();
  ASSERT_TRUE(keys.ok()) << keys.error().message();
  EXPECT_EQ(keys->first + keys->second, remembered);
  EXPECT_EQ(keychain->adds, 0);
}

TEST(DeviceIdentityOnBus, DISABLED_ShortSealingItem) {
  desktop::SecretServiceKeychain keychain;
  const std::string stored(31, '\x33');
  ASSERT_EQ(keychain.add(KeychainStore::query("sealing-x25519"), stored), 0);
  // The keychain lives on the stack and the store wants a shared_ptr, so the deleter does nothing.
  // The keychain is declared before the identity and therefore outlives it.
  DeviceIdentity identity{KeychainStore(std::shared_ptr<desktop::Keychain>(&keychain, [](desktop::Keychain*) {}))};
  EXPECT_EQ(identity.publicKeys().error(), DIE::storedKeyUnusable("sealing", 31));
  EXPECT_EQ(identity.sealingPublicKey().error(), DIE::storedKeyUnusable("sealing", 31));
  std::string after;
  ASSERT_EQ(keychain.copy(KeychainStore::query("sealing-x25519"), &after), 0);
  EXPECT_EQ(after, stored);
}

TEST(DeviceIdentityOnBus, DISABLED_Locked) {
  desktop::testing::SecretServiceBus bus(busOfThisProcess());
  DeviceIdentity identity{KeychainStore(std::make_shared<desktop::SecretServiceKeychain>())};
  // The keys are made before the collection is locked. The refusal below therefore concerns an
  // existing item and cannot be mistaken for a missing key.
  ASSERT_TRUE(identity.publicKeys().ok());
  ASSERT_TRUE(bus.lockDefaultCollection());
  auto sig = identity.sign("challenge");
  ASSERT_FALSE(sig.ok());
  EXPECT_EQ(sig.error(), DIE::keychainRefused("read signing-ed25519", -25308));
  EXPECT_TRUE(sig.error().message().ends_with(
      "(status -25308), so this device cannot prove which device it is and no drive will mount."))
      << sig.error().message();
}

TEST(DeviceIdentityOnBus, DISABLED_NoService) {
  DeviceIdentity identity{KeychainStore(std::make_shared<desktop::SecretServiceKeychain>())};
  // A peer key of 33 bytes gives the length error and not the keychain's status, which shows that
  // the service was not asked first.
  EXPECT_EQ(identity.agreement(std::vector<uint8_t>(33, 1)).error(), DIE::storedKeyUnusable("stanza sender public", 33));
  // The keychain really is out of reach here.
  EXPECT_EQ(identity.sealingPublicKey().error(), DIE::keychainRefused("read sealing-x25519", -25291));
}

TEST(DeviceIdentity, KeepsItsKeysOnARealSecretServiceAcrossProcesses) {
  desktop::testing::SecretServiceBus bus(true);
  ASSERT_FALSE(bus.address().empty()) << bus.why();
  // An assertion and not an expectation, because SecondProcess can only compare with what this run
  // has stored.
  ASSERT_EQ(desktop::testing::runOnBus(bus.address(), "DeviceIdentityOnBus.DISABLED_FirstProcess"), 0);
  ASSERT_EQ(desktop::testing::runOnBus(bus.address(), "DeviceIdentityOnBus.DISABLED_SecondProcess"), 0);
  // Counted after both children have ended: the second run must not have added another sealing
  // item beside the first.
  EXPECT_EQ(bus.countItems(std::string(kDeviceIdentityService), "sealing-x25519", keychainAccessGroup()), 1);
}

TEST(DeviceIdentity, AShortSealingItemOnARealSecretServiceStaysAsItWas) {
  desktop::testing::SecretServiceBus bus(true);
  ASSERT_FALSE(bus.address().empty()) << bus.why();
  EXPECT_EQ(desktop::testing::runOnBus(bus.address(), "DeviceIdentityOnBus.DISABLED_ShortSealingItem"), 0);
}

TEST(DeviceIdentity, ALockedSecretServiceRefusesWithItsStatus) {
  desktop::testing::SecretServiceBus bus(true);
  ASSERT_FALSE(bus.address().empty()) << bus.why();
  EXPECT_EQ(desktop::testing::runOnBus(bus.address(), "DeviceIdentityOnBus.DISABLED_Locked"), 0);
}

// The bus is started with false, so a child has an address to connect to but finds no Secret
// Service there.
TEST(DeviceIdentity, AWrongPeerKeyFailsWithNoSecretServiceRunning) {
  desktop::testing::SecretServiceBus bare(false);
  ASSERT_FALSE(bare.address().empty()) << bare.why();
  EXPECT_EQ(desktop::testing::runOnBus(bare.address(), "DeviceIdentityOnBus.DISABLED_NoService"), 0);
}

}  // namespace
}  // namespace pelk::app::account
