/*
 * Checks the stored records by writing and reading them back, by tables of bodies that must or
 * must not read, and by loading a withdraw through a vault over an in-memory keychain. The tables
 * look only at success, since the wording of a failure is not pinned here. Each test builds its
 * own values and keychain, so their order does not matter.
 */
#include "app/account/registration_records.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/account/testing/memory_keychain.h"

namespace pelk::app::account {
namespace {

using testing::MemoryKeychain;
using RegistrationCopy::NameRefusal;

TEST(RegistrationDraft, JsonTable) {
  const RegistrationDraft with_kind{"ann@example.com", OrgKind::business, "Acme", true};
  const RegistrationDraft without_kind{"ann@example.com", std::nullopt, "", false};
  // Both sides are parsed before comparing, so key order and spacing in the written text do not
  // matter.
  EXPECT_EQ(nlohmann::json::parse(with_kind.json()),
            nlohmann::json::parse(R"({"email":"ann@example.com","kind":"business","name":"Acme","naming":true})"));
  EXPECT_FALSE(nlohmann::json::parse(without_kind.json()).contains("kind"));
  // The second draft has an empty name, which must survive the trip: the reader asks for a text,
  // not for a filled one.
  for (const auto& d : {with_kind, without_kind}) EXPECT_EQ(*RegistrationDraft::fromJSON(d.json()), d);

  struct Case {
    std::string body;
    bool reads;
  };
  // The refused objects each depart from a readable one in a single place: an unknown kind, a
  // capital letter, a wrong type or a missing naming. The last two bodies are an array and a text
  // that is not JSON.
  const Case cases[] = {
      {R"({"email":"a","kind":"personal","name":"n","naming":false})", true},
      {R"({"email":"a","name":"n","naming":false})", true},
      {R"({"email":"a","kind":"team","name":"n","naming":false})", false},
      {R"({"email":"a","kind":"Personal","name":"n","naming":false})", false},
      {R"({"email":"a","kind":1,"name":"n","naming":false})", false},
      {R"({"email":"a","name":"n","naming":0})", false},
      {R"({"email":"a","name":"n","naming":"true"})", false},
      {R"({"email":"a","name":"n"})", false},
      {R"({"email":3,"name":"n","naming":true})", false},
      {R"(["a"])", false},
      {"nope", false},
  };
  for (const auto& c : cases) EXPECT_EQ(RegistrationDraft::fromJSON(c.body).ok(), c.reads) << c.body;
}

TEST(NameRefusal, ReadsOnlyFromItsFourTexts) {
  for (NameRefusal r : {NameRefusal::length, NameRefusal::characters, NameRefusal::blank, NameRefusal::unknown})
    EXPECT_EQ(RegistrationCopy::nameRefusalFrom(RegistrationCopy::nameRefusalText(r)), r);
  // The words are also checked literally, because the reader compares with nameRefusalText: the
  // round trip above would still pass if a word changed.
  EXPECT_EQ(RegistrationCopy::nameRefusalText(NameRefusal::length), "name_length");
  EXPECT_EQ(RegistrationCopy::nameRefusalText(NameRefusal::characters), "name_characters");
  EXPECT_EQ(RegistrationCopy::nameRefusalText(NameRefusal::blank), "name_blank");
  EXPECT_EQ(RegistrationCopy::nameRefusalText(NameRefusal::unknown), "unknown");
  // Near misses: the match is exact, with no folding of case and no trimming, so the trailing
  // space in "name_length " is enough to refuse it.
  for (std::string_view other : {"", "length", "NAME_LENGTH", "name_length ", "name_taken", "Unknown"})
    EXPECT_FALSE(RegistrationCopy::nameRefusalFrom(other)) << other;
  EXPECT_EQ(orgKindFrom("personal"), OrgKind::personal);
  EXPECT_FALSE(orgKindFrom("team"));
}

TEST(PendingWithdraw, JsonTable) {
  const PendingWithdraw first{"dev_1", "tok", std::nullopt, "id_1", 0, kDistantPast};
  const auto j = nlohmann::json::parse(first.json());
  EXPECT_FALSE(j.contains("webSession"));
  // ASSERT comes first because get<double> throws on a value that is not a number.
  ASSERT_TRUE(j["notBefore"].is_number());
  EXPECT_EQ(j["notBefore"].get<double>(), -63114076800.0);
  EXPECT_EQ(*PendingWithdraw::fromJSON(first.json()), first);
  // Fills the optional webSession and gives notBefore a fraction. A quarter is exact in binary, so
  // a writer or reader that dropped it would fail the plain ==.
  const PendingWithdraw later{"dev_1", "tok", "web", "id_1", 3, 787000000.25};
  EXPECT_EQ(*PendingWithdraw::fromJSON(later.json()), later);

  struct Case {
    std::string body;
    bool reads;
  };
  // notBefore may be an integer or a fraction but not a date text. tries refuses a text, 1.5, true
  // and a missing key. A webSession of the wrong type fails the record, though leaving it out is
  // fine.
  const Case cases[] = {
      {R"({"device":"d","token":"t","identityID":"i","tries":2,"notBefore":12.5})", true},
      {R"({"device":"d","token":"t","identityID":"i","tries":2,"notBefore":-63114076800})", true},
      {R"({"device":"d","token":"t","identityID":"i","tries":2,"notBefore":"2026-01-01T00:00:00Z"})", false},
      {R"({"device":"d","token":"t","identityID":"i","tries":"2","notBefore":1})", false},
      {R"({"device":"d","token":"t","identityID":"i","tries":1.5,"notBefore":1})", false},
      {R"({"device":"d","token":"t","identityID":"i","tries":true,"notBefore":1})", false},
      {R"({"device":"d","token":"t","identityID":"i","notBefore":1})", false},
      {R"({"device":"d","token":"t","webSession":4,"identityID":"i","tries":0,"notBefore":1})", false},
      {R"({"token":"t","identityID":"i","tries":0,"notBefore":1})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(PendingWithdraw::fromJSON(c.body).ok(), c.reads) << c.body;
}

TEST(PendingWithdraw, LoadsAbsentWheneverTheRecordIsNotThereOrNotOne) {
  auto keychain = std::make_shared<MemoryKeychain>();
  KeychainSecrets vault(keychain);
  EXPECT_FALSE(PendingWithdraw::load(vault));
  const PendingWithdraw w{"dev_1", "tok", std::nullopt, "id_1", 1, 100.0};
  // The account is spelled out instead of taken from kPendingWithdrawAccount, so changing the
  // constant, and with it where load looks, makes the next check fail.
  ASSERT_TRUE(vault.write(w.json(), "pending-withdraw").ok());
  EXPECT_EQ(PendingWithdraw::load(vault), w);
  // Finds the name the item is kept under, so the stored bytes can be replaced directly with an
  // object that lacks most of the required keys.
  const auto name = MemoryKeychain::name(KeychainSecrets::query("pending-withdraw"));
  keychain->items[name] = R"({"device":"d"})";
  EXPECT_FALSE(PendingWithdraw::load(vault));
  // The failed load must leave the bytes as they were.
  EXPECT_EQ(keychain->items[name], R"({"device":"d"})");
  keychain->copy_status = -25308;
  EXPECT_FALSE(PendingWithdraw::load(vault));
  // Covers the whole test: none of the loads may delete an item, not even one that does not
  // decode.
  EXPECT_EQ(keychain->removes, 0);
}

}  // namespace
}  // namespace pelk::app::account
