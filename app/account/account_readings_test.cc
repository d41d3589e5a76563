// The account's first readings from the session vault: what each combination of kept items
// yields, the note only for a draft without a session, and bytes that are not UTF-8 repaired.
#include "app/account/account_readings.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/account/registration_records.h"
#include "app/account/testing/memory_keychain.h"
#include "app/account/testing/session_for.h"

namespace pelk::app::account {
namespace {

struct Kept {
  std::optional<std::string> account;
  std::optional<std::string> notInvited;
  bool session = false;
  std::optional<std::string> draft;  // the "registration" item's bytes
};

struct Case {
  const char* name;
  Kept kept;
  AccountReadings expected;
};

const std::string kDraft = RegistrationDraft{"Zoë.Ana+team@example.test", OrgKind::business, "Acme", true}.json();
const std::string kNote = "Finish setting up PELK DRIVE as Zoë.Ana+team@example.test. Sign in to carry on.";

TEST(AccountReadings, WhatTheVaultKeptIsReadBackAsTheModelShowsIt) {
  const Case cases[] = {
      {"an empty vault", {}, {std::nullopt, std::nullopt, ""}},
      {"a session and a draft", {std::nullopt, std::nullopt, true, kDraft}, {std::nullopt, std::nullopt, ""}},
      {"a draft alone", {std::nullopt, std::nullopt, false, kDraft}, {std::nullopt, std::nullopt, kNote}},
      {"a draft that does not decode", {std::nullopt, std::nullopt, false, "{\"email\": 7}"},
       {std::nullopt, std::nullopt, ""}},
      {"the last account and an empty notice", {"ana@example.test", "", false, std::nullopt},
       {"ana@example.test", "", ""}},
      {"bytes that are not UTF-8", {std::string("ana\xff\xfe@example.test"), std::string("bad \xc3( byte"), false,
                                    std::nullopt},
       {"ana\xEF\xBF\xBD\xEF\xBF\xBD@example.test", "bad \xEF\xBF\xBD( byte", ""}},
  };
  for (const Case& c : cases) {
    auto keychain = std::make_shared<testing::MemoryKeychain>();
    KeychainSecrets vault(keychain);
    if (c.kept.account) {
      ASSERT_TRUE(vault.write(*c.kept.account, "account").ok());
    }
    if (c.kept.notInvited) {
      ASSERT_TRUE(vault.write(*c.kept.notInvited, "not-invited").ok());
    }
    if (c.kept.session) {
      ASSERT_TRUE(testing::sessionFor("https://gw.test", "tok").save(vault).ok());
    }
    if (c.kept.draft) {
      ASSERT_TRUE(vault.write(*c.kept.draft, kRegistrationAccount).ok());
    }
    EXPECT_EQ(readAccountStart(vault), c.expected) << c.name;
  }
}

TEST(AccountReadings, AVaultThatRefusesEveryReadLeavesEverythingNone) {
  auto keychain = std::make_shared<testing::MemoryKeychain>();
  KeychainSecrets vault(keychain);
  ASSERT_TRUE(vault.write("ana@example.test", "account").ok());
  ASSERT_TRUE(vault.write(kDraft, kRegistrationAccount).ok());
  keychain->copy_status = desktop::kKeychainInteractionNotAllowed;
  // A refused session read counts as no session, but the draft's read is refused too: no note.
  EXPECT_EQ(readAccountStart(vault), (AccountReadings{std::nullopt, std::nullopt, ""}));
}

}  // namespace
}  // namespace pelk::app::account
