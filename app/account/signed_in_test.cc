/*
 * Checks that a signed-in session survives being saved to and loaded from the keychain vault, and
 * that bad records or refusals do no harm. Each case runs over a keychain in memory, which the
 * tests also fill, read and set to refuse directly, so the stored bytes can be checked without
 * going through the code under test. Log capture shows what a failed load reports, and that the
 * session token stays out of it.
 */
#include "app/account/signed_in.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/account/testing/memory_keychain.h"
#include "app/account/testing/print_errors.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::account {
namespace {

using testing::MemoryKeychain;
using Clock = std::chrono::system_clock;

// 2026-03-01T12:00:05Z
const Clock::time_point kExpiry = Clock::from_time_t(1772366405);

// Positional, so the values must follow the field order of SignedIn. The expiry is a whole second,
// which lets a saved copy compare equal to the original.
SignedIn record() {
  return {"https://gateway.example", "id_1", "ann@example.com", "dev_1", "org_1", "Acme", "owner",
          "tok-secret-1", "sess_1", kExpiry, std::nullopt, std::nullopt, std::nullopt};
}

struct Store {
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  KeychainSecrets vault{keychain};
  // Writes straight into the map under the name the vault itself looks up, so malformed bytes can
  // be planted and the keychain's add and update counters stay at zero.
  void put(const std::string& bytes) { keychain->items[MemoryKeychain::name(KeychainSecrets::query("signed-in"))] = bytes; }
  std::string stored() const { return keychain->items.at(MemoryKeychain::name(KeychainSecrets::query("signed-in"))); }
};

TEST(SignedIn, RoundTripsWithAndWithoutItsOptionalFields) {
  struct Case {
    std::optional<std::string> name, picture, webSession;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {"Ann", std::nullopt, std::nullopt},
      {std::nullopt, "https://pics.example/a.png", std::nullopt},
      {"Ann", "https://pics.example/a.png", "web-1"},
  };
  for (const auto& c : cases) {
    Store s;
    SignedIn r = record();
    r.name = c.name;
    r.picture = c.picture;
    r.webSession = c.webSession;
    ASSERT_TRUE(r.save(s.vault).ok());
    const auto j = nlohmann::json::parse(s.stored());
    EXPECT_EQ(j["expiresAt"], "2026-03-01T12:00:05Z");
    EXPECT_EQ(j.contains("name"), c.name.has_value());
    EXPECT_EQ(j.contains("picture"), c.picture.has_value());
    EXPECT_EQ(j.contains("webSession"), c.webSession.has_value());
    // Ten required keys plus one for each optional present: 10 for the first case, 13 for the
    // last. An absent optional written as null would make the count too high.
    EXPECT_EQ(j.size(), 10u + c.name.has_value() + c.picture.has_value() + c.webSession.has_value());
    EXPECT_EQ(SignedIn::load(s.vault), r);
  }
}

TEST(SignedIn, AFractionOfASecondIsDroppedWhenWritten) {
  Store s;
  SignedIn r = record();
  r.expiresAt += std::chrono::milliseconds(250);
  ASSERT_TRUE(r.save(s.vault).ok());
  EXPECT_EQ(nlohmann::json::parse(s.stored())["expiresAt"], "2026-03-01T12:00:05Z");
  auto back = SignedIn::load(s.vault);
  ASSERT_TRUE(back);
  // Equality covers expiresAt, so the lost 250 ms alone makes the two differ.
  EXPECT_NE(*back, r);
  EXPECT_EQ(back->expiresAt, kExpiry);
}

TEST(SignedIn, AnUndecodableRecordLoadsAsAbsentAndStays) {
  nlohmann::json good = nlohmann::json::parse(record().json());
  auto with = [&](const char* key, nlohmann::json value) {
    auto j = good;
    j[key] = std::move(value);
    return j.dump();
  };
  auto without = [&](const char* key) {
    auto j = good;
    j.erase(key);
    return j.dump();
  };
  // The numeric expiresAt names the same instant as the good record and is still refused, because
  // only the text form is accepted.
  const std::string cases[] = {
      with("expiresAt", "2026-03-01T12:00:05.250Z"),
      with("expiresAt", "2026-03-01T12:00:05+00:00"),
      with("expiresAt", 1772366405),
      without("token"),
      without("expiresAt"),
      with("role", 3),
      with("name", true),
      "[1,2]",
      "not json tok-secret-1",
  };
  for (const auto& bytes : cases) {
    desktop::testing::LogCapture log;
    Store s;
    s.put(bytes);
    EXPECT_FALSE(SignedIn::load(s.vault)) << bytes;
    const auto lines = log.matching("session decode failed: ");
    ASSERT_EQ(lines.size(), 1u) << bytes;
    EXPECT_TRUE(lines[0].starts_with("pelkDrive[account] error: session decode failed: ")) << lines[0];
    // Most of these inputs carry the token, so a decode message that quoted its input would put it
    // in the log.
    EXPECT_EQ(lines[0].find("tok-secret-1"), std::string::npos) << lines[0];
    EXPECT_EQ(s.stored(), bytes);
    EXPECT_EQ(s.keychain->adds + s.keychain->updates + s.keychain->removes, 0);
  }
  // Keys it does not know are ignored.
  Store s;
  s.put(with("extra", "x"));
  EXPECT_EQ(SignedIn::load(s.vault), record());
}

TEST(SignedIn, ARefusedReadLoadsAsAbsentAndARefusedSaveIsReported) {
  desktop::testing::LogCapture log;
  Store s;
  ASSERT_TRUE(record().save(s.vault).ok());
  const std::string before = s.stored();
  // Set only after the save has gone through. stored() reads the map directly, so it still works
  // while vault reads are refused.
  s.keychain->copy_status = -25308;
  EXPECT_FALSE(SignedIn::load(s.vault));
  const auto lines = log.matching("session read failed: ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("-25308"), std::string::npos) << lines[0];
  EXPECT_EQ(s.stored(), before);

  Store empty;
  EXPECT_FALSE(SignedIn::load(empty.vault));
  // Nothing is stored here, yet a refused update has to fail the save: it must not go on to add
  // the record instead.
  empty.keychain->update_status = -25308;
  EXPECT_EQ(record().save(empty.vault).error(), DeviceIdentityError::keychainRefused("write signed-in", -25308));
  EXPECT_TRUE(empty.keychain->items.empty());
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("tok-secret-1"), std::string::npos) << line;
}

}  // namespace
}  // namespace pelk::app::account
