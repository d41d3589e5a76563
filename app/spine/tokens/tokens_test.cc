/*
 * Pins the tables of actions and kinds, the text and code behind a token, and the checks that
 * spend one. The expected tables are written out by hand, so a changed name, tier or pairing fails
 * here. Token tests use a fixed key where an exact value is wanted and the process key where only
 * equality or difference matters. The spending tests watch both the log and the in-process
 * notices, since a refusal has to show up in each.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <string>

#include "app/spine/tokens/action_token.h"
#include "app/spine/tokens/in_process_notices.h"
#include "app/spine/tokens/safeguard.h"
#include "app/spine/tokens/spend_check.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::spine {
namespace {

using Safeguard::Action;
using Safeguard::Kind;

// The raw names go into the token text and the log lines, and the tier decides how an ask is
// handled, so each row fixes both. The position matters as well: row i is compared with entry i of
// `allActions`.
TEST(SafeguardTables, ActionsKeepTheirOrderNamesAndTiers) {
  struct Row {
    const char* raw;
    int tier;
  };
  const std::array<Row, 18> expected{{{"mount", 0},
                                      {"ejectIdleDrive", 0},
                                      {"reconnectIdle", 0},
                                      {"collectDiagnostics", 0},
                                      {"signOutThisMac", 0},
                                      {"installUpdate", 0},
                                      {"clearCache", 1},
                                      {"reconnectWithBytesOwed", 1},
                                      {"ejectWithFilesOpen", 1},
                                      {"dropKeptOffline", 1},
                                      {"signOutAnotherDevice", 1},
                                      {"revokeThisMacEverywhere", 1},
                                      {"revokeAnotherMacEverywhere", 1},
                                      {"removeMacFromOrg", 1},
                                      {"deleteDrive", 2},
                                      {"removeMember", 2},
                                      {"deleteOrg", 3},
                                      {"billing", 3}}};
  auto all = Safeguard::allActions();
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Safeguard::rawValue(all[i]), expected[i].raw) << i;
    EXPECT_EQ(Safeguard::tier(all[i]), expected[i].tier) << expected[i].raw;
    // The name must lead back to the same action. The lookup is exact: "Mount" finds nothing
    // although "mount" is an action.
    EXPECT_EQ(Safeguard::actionFromRawValue(expected[i].raw), all[i]);
  }
  EXPECT_FALSE(Safeguard::actionFromRawValue("Mount"));
  EXPECT_FALSE(Safeguard::actionFromRawValue(""));
}

// An action may belong to more than one kind, as installUpdate does to Eject and Restart, so the
// kind has to be part of what a token covers.
TEST(SafeguardTables, KindsCarryTheirNamesPhrasesAndActions) {
  struct Row {
    Kind kind;
    const char* qualified;
    const char* phrase;
    std::set<std::string> actions;
    bool restarts;
  };
  const std::array<Row, 7> expected{{
      {Kind::ClearCache, "PELK_Drive.Safeguard.ClearCache", "a cache clear", {"clearCache"}, false},
      {Kind::Leave, "PELK_Drive.Safeguard.Leave", "a restart for leaving this device",
       {"signOutThisMac", "revokeThisMacEverywhere"}, true},
      {Kind::SignOut, "PELK_Drive.Safeguard.SignOut", "a sign-out", {"signOutThisMac", "signOutAnotherDevice"}, false},
      {Kind::Eject, "PELK_Drive.Safeguard.Eject", "an eject", {"ejectIdleDrive", "ejectWithFilesOpen", "installUpdate"},
       false},
      {Kind::Restart, "PELK_Drive.Safeguard.Restart", "a restart",
       {"reconnectIdle", "reconnectWithBytesOwed", "installUpdate"}, true},
      {Kind::Revoke, "PELK_Drive.Safeguard.Revoke", "a revoke",
       {"revokeThisMacEverywhere", "revokeAnotherMacEverywhere"}, false},
      {Kind::RemoveMac, "PELK_Drive.Safeguard.RemoveMac", "removing a device", {"removeMacFromOrg"}, false},
  }};
  for (const auto& r : expected) {
    EXPECT_EQ(Safeguard::qualifiedName(r.kind), r.qualified);
    EXPECT_EQ(std::string("PELK_Drive.Safeguard.") + std::string(Safeguard::shortName(r.kind)), r.qualified);
    EXPECT_EQ(Safeguard::spendPhrase(r.kind), r.phrase);
    EXPECT_EQ(Safeguard::restartsTheAgent(r.kind), r.restarts);
    // Collected into a set, so the order in which a kind lists its actions is not pinned.
    std::set<std::string> got;
    for (Action a : Safeguard::actions(r.kind)) got.emplace(Safeguard::rawValue(a));
    EXPECT_EQ(got, r.actions) << r.qualified;
    // Goes through every action, not just the carried ones, so `allows` has to say no as well as
    // yes and must agree with the table above.
    for (Action a : Safeguard::allActions())
      EXPECT_EQ(Safeguard::allows(r.kind, a), r.actions.count(std::string(Safeguard::rawValue(a))) == 1);
  }
}

TEST(ActionToken, MessageAndCodeMatchAKnownAnswer) {
  // The text is the qualified kind, the action and the two halves of the subject, joined by
  // slashes. An absent subject reads as 0/0.
  EXPECT_EQ(actionTokenMessage(Kind::Restart, Action::installUpdate, {}), "PELK_Drive.Safeguard.Restart/installUpdate/0/0");
  // HMAC-SHA256 of that text under the key 00 01 .. 1f, computed apart from this code.
  std::array<uint8_t, 32> key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i);
  // The key is passed in because the process's own key differs from run to run, and no fixed
  // expected value could be written for it.
  Bits128 t = actionTokenUnderKey(key, Kind::Restart, Action::installUpdate, {});
  EXPECT_EQ(t.first, 0x15e17d481a451b6eULL);
  EXPECT_EQ(t.second, 0x8d9a8a3b24d27c91ULL);
}

TEST(ActionToken, SubjectDigestAndUnsignedDecimal) {
  // SHA-256("drive-1") = ff985c2da4cd5501 bba2f1974284c4dc ...
  Bits128 s = sha256Prefix128("drive-1");
  // The digest's first eight bytes become `first` and the next eight `second`, with the leading
  // byte as the most significant.
  EXPECT_EQ(s.first, 0xff985c2da4cd5501ULL);
  EXPECT_EQ(s.second, 0xbba2f1974284c4dcULL);
  // Both halves have their top bit set, so printing them as signed numbers would give a minus
  // sign. 1 << 63 must read 9223372036854775808.
  EXPECT_EQ(actionTokenMessage(Kind::Eject, Action::ejectIdleDrive, {1ULL << 63, ~0ULL}),
            "PELK_Drive.Safeguard.Eject/ejectIdleDrive/9223372036854775808/18446744073709551615");
  EXPECT_EQ(actionTokenMessage(Kind::Eject, Action::ejectIdleDrive, s),
            "PELK_Drive.Safeguard.Eject/ejectIdleDrive/18417572027239847169/13520634663278003420");
}

TEST(ActionToken, StableWithinTheProcessAndChangedByEachPart) {
  Bits128 subject = sha256Prefix128("dev-7");
  Bits128 base = actionToken(Kind::Restart, Action::reconnectIdle, subject);
  EXPECT_EQ(actionToken(Kind::Restart, Action::reconnectIdle, subject), base);
  EXPECT_EQ(restartToken(Action::reconnectIdle, subject), base);
  // Leave does not carry reconnectIdle, and a token is computed all the same: minting does not
  // check the pairing. Only the kind differs from `base`, so the kind alone must change the token.
  EXPECT_NE(actionToken(Kind::Leave, Action::reconnectIdle, subject), base);
  EXPECT_NE(actionToken(Kind::Restart, Action::reconnectWithBytesOwed, subject), base);
  // The step of 37 picks bits 0, 37, 74 and 111. The first two fall in `first`, the others in
  // `second` as its bits 10 and 47, so both halves are shown to count.
  for (int bit = 0; bit < 128; bit += 37) {
    Bits128 flipped = subject;
    (bit < 64 ? flipped.first : flipped.second) ^= 1ULL << (bit % 64);
    EXPECT_NE(actionToken(Kind::Restart, Action::reconnectIdle, flipped), base) << bit;
  }
}

// Returns an empty string when the program cannot be started or prints nothing. The caller's
// length check turns that into a plain failure.
std::string mintInAnotherProcess() {
  FILE* p = popen(PELK_TOKEN_MINT_PROGRAM, "r");
  if (!p) return {};
  char buf[64] = {};
  std::string out = fgets(buf, sizeof buf, p) ? buf : "";
  pclose(p);
  return out;
}

TEST(ActionToken, AnotherProcessMintsAnotherToken) {
  std::string a = mintInAnotherProcess(), b = mintInAnotherProcess();
  // Two halves of 16 hex digits and the newline that fgets keeps make 33. Checking this first
  // stops an empty result from passing as a different token.
  ASSERT_EQ(a.size(), 33u);
  EXPECT_NE(a, b);
  Bits128 here = restartToken(Action::installUpdate, {});
  char mine[40];
  // Uses the same format as the helper program, newline included, so the two strings differ only
  // if the tokens do. The 33 characters and the terminator fit in the 40 bytes.
  std::snprintf(mine, sizeof mine, "%016llx%016llx\n", static_cast<unsigned long long>(here.first),
                static_cast<unsigned long long>(here.second));
  EXPECT_NE(a, mine);
}

// Collects the words of forged notices for as long as it lives. The observer holds `this`, so an
// instance must stay where it was built. The destructor removes the observer before the vector is
// destroyed.
struct ForgedWatch {
  ForgedWatch() {
    id = InProcessNotices::shared().observe(std::string(kForgedNotice), [this](const NoticeInfo& info) {
      auto it = info.find("words");
      // A notice without "words" is recorded as an empty string, so it still counts and fails a
      // comparison of the text.
      words.push_back(it == info.end() ? "" : it->second);
    });
  }
  ~ForgedWatch() { InProcessNotices::shared().remove(id); }
  uint64_t id;
  std::vector<std::string> words;
};

TEST(SpendCheck, GenuineAnswersPassAndZeroSubjectIsItsOwnSubject) {
  desktop::testing::LogCapture log;
  ForgedWatch watch;
  SafeguardAnswer none = mintClearCacheAnswer(Action::clearCache);
  EXPECT_EQ(none.subject, Bits128{});
  EXPECT_TRUE(checkClearCacheToken(Action::clearCache, none.token, {}));
  EXPECT_TRUE(checkClearCacheToken(Action::clearCache, none.token, {}));  // spendable again
  // Minting without a subject leaves it zero, which is not the same as the digest of an empty id.
  // The token therefore fails for that digest just as it does for a named drive.
  EXPECT_FALSE(checkClearCacheToken(Action::clearCache, none.token, sha256Prefix128("")));
  EXPECT_FALSE(checkClearCacheToken(Action::clearCache, none.token, sha256Prefix128("drive-1")));

  SafeguardAnswer dev = mintSignOutAnswer(Action::signOutAnotherDevice, std::string("dev-9"));
  EXPECT_EQ(dev.subject, sha256Prefix128("dev-9"));
  EXPECT_TRUE(checkSignOutToken(Action::signOutAnotherDevice, dev.token, dev.subject));
  // Both ways of minting must give the same answer, since the restart check accepts only one token
  // for a given action and subject.
  SafeguardAnswer r = restartMinter(Action::installUpdate, std::nullopt);
  EXPECT_EQ(r, mintRestartAnswer(Action::installUpdate));
  EXPECT_TRUE(checkRestartToken(Action::installUpdate, r.token, r.subject));
  // Two checks above were meant to fail, and there are exactly two notices and two log lines, so
  // the checks that passed reported nothing.
  EXPECT_EQ(watch.words.size(), 2u);
  EXPECT_EQ(log.matching("forged").size(), 2u);
}

TEST(SpendCheck, EachSiteRefusesAnotherKindsTokenWithItsOwnWords) {
  struct Site {
    TokenCheck check;
    Kind kind;
    const char* phrase;
  };
  const std::array<Site, 7> sites{{{checkRestartToken, Kind::Restart, "a restart"},
                                   {checkClearCacheToken, Kind::ClearCache, "a cache clear"},
                                   {checkSignOutToken, Kind::SignOut, "a sign-out"},
                                   {checkEjectToken, Kind::Eject, "an eject"},
                                   {checkLeaveToken, Kind::Leave, "a restart for leaving this device"},
                                   {checkRemoveDeviceToken, Kind::RemoveMac, "removing a device"},
                                   {checkRevokeToken, Kind::Revoke, "a revoke"}}};
  for (const auto& site : sites) {
    // The capture and the watch are made anew for each site, so the exact counts below belong to
    // that site alone.
    desktop::testing::LogCapture log;
    ForgedWatch watch;
    // The foreign token comes from Eject, except at the eject site itself, where Restart stands in
    // so that the two kinds really differ.
    Kind other = site.kind == Kind::Eject ? Kind::Restart : Kind::Eject;
    // installUpdate is used at every site, although most of these kinds do not carry it. The
    // spending checks compare tokens only; whether a kind carries an action is decided when the
    // question is asked.
    Bits128 own = actionToken(site.kind, Action::installUpdate, {});
    EXPECT_TRUE(site.check(Action::installUpdate, own, {}));
    EXPECT_FALSE(site.check(Action::installUpdate, actionToken(other, Action::installUpdate, {}), {}));
    std::string line = std::string("pelkDrive[safeguard] error: forged ") + std::string(Safeguard::shortName(site.kind)) +
                       " token for installUpdate; refused where it was spent";
    // Compares the whole log, so the genuine token spent just before must have left no line.
    EXPECT_EQ(log.lines(), std::vector<std::string>{line});
    ASSERT_EQ(watch.words.size(), 1u);
    EXPECT_EQ(watch.words[0], std::string("PELK DRIVE stopped ") + site.phrase +
                                  " that no question you answered allowed, so nothing ran. Collect diagnostics and "
                                  "send them to us.");
  }
}

}  // namespace
}  // namespace pelk::spine
