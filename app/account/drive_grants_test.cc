// Adopting an organisation's drives and granting drive keys to another device, over a scripted
// gateway and a scripted daemon; choosing whom to grant to; the byte forms of both daemon requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "app/account/drive_grants.h"
#include "app/account/recipient_id.h"
#include "app/account/testing/memory_keychain.h"
#include "app/account/testing/print_errors.h"
#include "app/account/testing/scripted_gateway.h"

namespace pelk::app::account {
namespace {

using testing::ScriptedGateway;
using DriveGrants::AdoptResult;
using SIE = SignInError;

// A daemon request answered from a script, recording the bodies it was sent.
struct ScriptedDaemon {
  // Replies are used front first, one for each request, so a script left empty shows that the
  // whole of it was needed.
  std::deque<pelk::Result<Bytes, DaemonError>> replies;
  std::vector<Bytes> bodies;
  // The returned function points back at this object, so the daemon must outlive the run it is
  // passed to. A body is recorded before a reply is picked, so a request that fails still counts
  // in bodies.
  DriveGrants::DaemonCall call() {
    return [this](const Bytes& body) -> pelk::Result<Bytes, DaemonError> {
      bodies.push_back(body);
      if (replies.empty()) return Err(DaemonError{DaemonError::notConnected});
      auto next = std::move(replies.front());
      replies.pop_front();
      return next;
    };
  }
};

// A sealing reply: a two-byte length, high byte first, then the text. "st1" becomes 0, 3, 's',
// 't', '1'. The length wraps above 65535, so scripted texts must stay within it.
Bytes stanzaReply(const std::string& text) {
  // Sized once and filled in place: growing a two-byte vector by insert trips the release
  // compiler's bounds warning.
  Bytes b(2 + text.size());
  b[0] = static_cast<uint8_t>(text.size() >> 8);
  b[1] = static_cast<uint8_t>(text.size());
  std::copy(text.begin(), text.end(), b.begin() + 2);
  return b;
}

// Runs one adoption to its end. The callback writes to a local by reference, so the gateway has to
// answer before adopt returns; a run that never calls back fails the expectation.
AdoptResult adopt(ScriptedGateway& gateway, ScriptedDaemon& daemon, std::set<std::string> leaveAlone = {}) {
  std::optional<AdoptResult> got;
  DriveGrants::adopt("org-1", leaveAlone, daemon.call(), gateway.sender(), [&](AdoptResult r) { got = std::move(r); });
  EXPECT_TRUE(got);
  return got ? std::move(*got) : AdoptResult(Err(DriveGrants::AdoptError(SIE{SIE::Bare::timedOut})));
}

const std::string kThree = R"({"drives":[{"id":"d1","display_name":"One"},{"id":"d2","display_name":"Two"},)"
                           R"({"id":"d3","display_name":"Three"}]})";

TEST(Adopting, ReadsTheOrganisationsDrives) {
  // A row with no id is dropped, since the key route needs one, while a row with only an id is
  // kept.
  EXPECT_EQ(DriveGrants::readOrgDrives(R"({"drives":[{"display_name":"No id"},{"id":"d2"}]})"),
            (std::vector<DriveGrants::OrgDrive>{{"d2", ""}}));
  for (const char* bad : {"", "[]", R"({"drives":{}})", R"({"drives":[3]})"}) EXPECT_FALSE(DriveGrants::readOrgDrives(bad));
}

TEST(Adopting, EachAnswerOfTheKeyRoute) {
  ScriptedGateway gateway;
  // In order: the list, then the keys of d1, d2 and d3. The 404 for d1 doesn't end the run.
  gateway.answer(200, kThree).answer(404).answer(200, R"({"stanza":"-> x25519 s2"})").answer(200, R"({"stanza":"s3"})");
  ScriptedDaemon daemon;
  daemon.replies = {Bytes{1}, Bytes{0}};
  auto got = adopt(gateway, daemon);
  ASSERT_TRUE(got.ok());
  // Two is in the first list because the daemon answered 1 for it. One, whose key route gave 404,
  // is in the second. Three was handed over but answered 0, so it is in neither.
  EXPECT_EQ(*got, (DriveGrants::Adopted{{"Two"}, {"One"}}));
  EXPECT_EQ(gateway.paths(), (std::vector<std::string>{"GET /v1/orgs/org-1/drives", "GET /v1/drives/d1/key",
                                                        "GET /v1/drives/d2/key", "GET /v1/drives/d3/key"}));
  EXPECT_EQ(daemon.bodies[0], DriveGrants::addDriveBody("d2", "Two", "-> x25519 s2"));
}

TEST(Adopting, DrivesLeftAloneCostOneRequest) {
  ScriptedGateway gateway;
  gateway.answer(200, kThree);
  ScriptedDaemon daemon;
  auto got = adopt(gateway, daemon, {"d1", "d2", "d3"});
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, DriveGrants::Adopted{});
  EXPECT_EQ(gateway.sent().size(), 1u);
}

TEST(Adopting, FailuresStopTheRun) {
  // The error for a list that can't be read, after a 403 or a body of the wrong shape. A 401 is
  // told apart as a refused session, with the body's reason when it has one.
  const SIE list{SIE::Malformed{"which drives your organization has"}};
  // Each case scripts just the answers the run should use before it stops. With d1 adopted and
  // d2's key answered 500, the error names Two and nothing is scripted for d3. A daemon's failure
  // ends as AdoptFailed, with the drive's name and a text for it.
  const struct {
    std::vector<std::pair<long, std::string>> answers;
    std::deque<pelk::Result<Bytes, DaemonError>> daemon;
    DriveGrants::AdoptError want;
    size_t added;
  } cases[] = {
      {{{403, "{}"}}, {}, list, 0},
      {{{401, R"({"reason":"expired"})"}}, {}, SIE{SIE::Refused{"the session was refused with 401 (expired)"}}, 0},
      {{{401, "{}"}}, {}, SIE{SIE::Refused{"the session was refused with 401"}}, 0},
      {{{200, "[]"}}, {}, list, 0},
      {{{200, kThree}, {200, R"({"stanza":"s1"})"}, {500, "{}"}}, {Bytes{1}}, SIE{SIE::Malformed{"the sealed copy of Two"}}, 1},
      {{{200, kThree}, {200, R"({"nope":1})"}}, {}, SIE{SIE::Malformed{"the sealed copy of One"}}, 0},
      {{{200, kThree}, {200, R"({"stanza":"s1"})"}, {200, R"({"stanza":"s2"})"}},
       {Bytes{1}, Err(DaemonError{DaemonError::daemonError, "a received drive must carry exactly one x25519 stanza"})},
       DriveGrants::AdoptFailed{"Two", "a received drive must carry exactly one x25519 stanza"}, 1},
      {{{200, kThree}, {200, R"({"stanza":"s1"})"}},
       {Err(DaemonError{DaemonError::notConnected})},
       DriveGrants::AdoptFailed{"One", "PELK DRIVE isn't running on this device right now"}, 0},
  };
  for (const auto& c : cases) {
    ScriptedGateway gateway;
    for (const auto& [status, body] : c.answers) gateway.answer(status, body);
    ScriptedDaemon daemon;
    daemon.replies = c.daemon;
    auto got = adopt(gateway, daemon);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), c.want);
    // Nothing may be left over on either side, which shows that the run got as far as the case
    // says before it stopped.
    EXPECT_EQ(gateway.unused(), 0u);
    EXPECT_TRUE(daemon.replies.empty());
  }
  ScriptedGateway lost;
  lost.fail(GatewayCallError(GatewayRetry::Error(GatewayRetry::Offline{})));
  ScriptedDaemon none;
  EXPECT_EQ(adopt(lost, none).error(), DriveGrants::AdoptError(GatewayRetry::Error(GatewayRetry::Offline{})));
}

// The list names each drive as the gateway calls it now; a served drive called otherwise here is
// handed to the daemon again under that name, with no stanza, and nothing else is asked of the
// gateway for it.
TEST(Adopting, ServedDrivesTheGatewayCallsOtherwiseAreHandedAgainUnderTheirNewName) {
  const struct {
    const char* name;
    std::string list;       // the drive list's body, one drive "d1"
    std::string servedAs;   // the name the daemon serves d1 under
    std::deque<pelk::Result<Bytes, DaemonError>> daemon;
    std::optional<Bytes> handed;  // the body handed to the daemon, when one is
    std::vector<std::string> renamed;
  } cases[] = {
      {"renamed elsewhere", R"({"drives":[{"id":"d1","display_name":"Plans"}]})", "Photos", {Bytes{0}},
       DriveGrants::addDriveBody("d1", "Plans", ""), {"Plans"}},
      {"the same name", R"({"drives":[{"id":"d1","display_name":"Photos"}]})", "Photos", {}, std::nullopt, {}},
      {"the same name decomposed", R"({"drives":[{"id":"d1","display_name":"Cafe\u0301"}]})", "Caf\xC3\xA9", {},
       std::nullopt, {}},
      {"renamed to a decomposed name", R"({"drives":[{"id":"d1","display_name":"Cafe\u0301"}]})", "Photos",
       {Bytes{0}}, DriveGrants::addDriveBody("d1", "Caf\xC3\xA9", ""), {"Caf\xC3\xA9"}},
      {"no name at the gateway", R"({"drives":[{"id":"d1"}]})", "Photos", {}, std::nullopt, {}},
      {"a name a drive cannot take here", R"({"drives":[{"id":"d1","display_name":"Twenty-one bytes long"}]})",
       "Photos", {}, std::nullopt, {}},
      {"the daemon cannot be reached", R"({"drives":[{"id":"d1","display_name":"Plans"}]})", "Photos",
       {Err(DaemonError{DaemonError::notConnected})}, DriveGrants::addDriveBody("d1", "Plans", ""), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedGateway gateway;
    gateway.answer(200, c.list);
    ScriptedDaemon daemon;
    daemon.replies = c.daemon;
    // Called directly because the helper above takes no served names. d1 is also left alone, so
    // its key isn't asked for and only its name is compared.
    std::optional<AdoptResult> got;
    DriveGrants::adopt("org-1", {"d1"}, daemon.call(), gateway.sender(), [&](AdoptResult r) { got = std::move(r); },
                       {{"d1", c.servedAs}});
    // This holds for the unreachable daemon too: a rename that couldn't be handed over doesn't
    // fail the run, it is only absent from the renamed list.
    ASSERT_TRUE(got && got->ok());
    EXPECT_EQ(**got, (DriveGrants::Adopted{{}, {}, c.renamed}));
    EXPECT_EQ(gateway.sent().size(), 1u) << "only the list is asked for";
    ASSERT_EQ(daemon.bodies.size(), c.handed ? 1u : 0u);
    if (c.handed) {
      EXPECT_EQ(daemon.bodies[0], *c.handed);
    }
  }
}

// The body is three fields, each a two-byte length and its bytes: id, name, stanza. The name goes
// in as six bytes and is written as five, so its length has to be taken after composing.
TEST(Adopting, NamesGoDownComposed) {
  const Bytes body = DriveGrants::addDriveBody("d", "Cafe\xCC\x81", "s");
  const Bytes want = {0, 1, 'd', 0, 5, 'C', 'a', 'f', 0xC3, 0xA9, 0, 1, 's'};
  EXPECT_EQ(body, want);
}

Key32 keyOf(uint8_t seed) {
  Key32 k{};
  k.fill(seed);
  return k;
}

// Only a passes every rule. b is approved in another organisation, d has no pin, me is the device
// itself, f shows no key and the last row has no id; these are left out silently. c shows key 7
// where key 3 was pinned, so it is reported as changed.
TEST(ChoosingRecipients, OnlyPinnedDevicesApprovedHereWithTheirPinnedKey) {
  // One byte short of a key. Row e matches its pin exactly, yet it is not chosen and is reported
  // in keyChanged along with c.
  const std::vector<uint8_t> key31(31, 4);
  const PinnedMacs::Pins pins{{"a", base64(keyOf(1))}, {"b", base64(keyOf(2))}, {"c", base64(keyOf(3))},
                              {"me", base64(keyOf(9))}, {"e", base64(key31)}, {"f", base64(keyOf(6))}};
  const nlohmann::json rows = nlohmann::json::parse(R"([
    {"id":"a","approved_in":["org-1"],"public_key":")" + base64(keyOf(1)) + R"("},
    {"id":"b","approved_in":["org-2"],"public_key":")" + base64(keyOf(2)) + R"("},
    {"id":"c","approved_in":["org-1"],"public_key":")" + base64(keyOf(7)) + R"("},
    {"id":"d","approved_in":["org-1"],"public_key":")" + base64(keyOf(4)) + R"("},
    {"id":"me","approved_in":["org-1"],"public_key":")" + base64(keyOf(9)) + R"("},
    {"id":"e","approved_in":["org-1"],"public_key":")" + base64(key31) + R"("},
    {"id":"f","approved_in":["org-1"]},
    {"approved_in":["org-1"]}])");
  auto chosen = DriveGrants::recipients(rows, "org-1", "me", pins);
  EXPECT_EQ(chosen.recipients, (std::vector<DriveGrants::Recipient>{{"a", recipientID(keyOf(1)), keyOf(1)}}));
  EXPECT_EQ(chosen.keyChanged, (std::vector<std::string>{"c", "e"}));
}

std::vector<DriveGrants::GrantFailure> grant(const DriveGrants::Recipient& to, ScriptedGateway& gateway,
                                             ScriptedDaemon& daemon, std::vector<std::string> drives) {
  std::optional<std::vector<DriveGrants::GrantFailure>> got;
  DriveGrants::grant(to, drives, daemon.call(), gateway.sender(), [&](auto f) { got = std::move(f); });
  EXPECT_TRUE(got);
  return got.value_or(std::vector<DriveGrants::GrantFailure>{});
}

TEST(Granting, EachDriveHasItsOwnOutcome) {
  const DriveGrants::Recipient to{"dev-2", recipientID(keyOf(5)), keyOf(5)};
  ScriptedDaemon daemon;
  // The length says 10 but 11 bytes follow it. A reply must end where its length says, so d4
  // counts as not sealed.
  Bytes tooLong = stanzaReply("0123456789");
  tooLong.push_back('x');
  // One reply for each of the eight drives, in order. d2, d4 and d8 fail at this step and never
  // reach the gateway, whose five answers go to d1, d3, d5, d6 and d7.
  daemon.replies = {stanzaReply("st1"), Err(DaemonError{DaemonError::daemonError, "no such drive on this daemon"}),
                    stanzaReply("st3"), tooLong,      stanzaReply("st5"), stanzaReply("st6"),
                    stanzaReply("st7"), Err(DaemonError{DaemonError::shortRead})};
  ScriptedGateway gateway;
  gateway.answer(201)
      .answer(409)
      .answer(422, R"({"reason":"layout_1_not_shareable"})")
      .answer(422, R"({"error":"nope"})")
      .answer(500, "the store is down\n");
  auto failures = grant(to, gateway, daemon, {"d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8"});
  // d1 and d3 are absent, so a 409 counts as granted just as a 201 does. The text for a gateway
  // refusal is the body's reason, its error, or the plain body without its line end; a daemon
  // error with no text gives its case name.
  EXPECT_EQ(failures, (std::vector<DriveGrants::GrantFailure>{{"d2", "no such drive on this daemon"},
                                                                {"d4", "the daemon sealed nothing"},
                                                                {"d5", "layout_1_not_shareable"},
                                                                {"d6", "nope"},
                                                                {"d7", "the store is down"},
                                                                {"d8", "shortRead"}}));
  ASSERT_EQ(gateway.sent().size(), 5u);
  EXPECT_EQ(gateway.sent()[0], DriveGrants::postStanzaCall("d1", to.recipient, "st1", "dev-2"));
  EXPECT_EQ(gateway.sent()[0].body.at("kind"), "x25519");
  EXPECT_EQ(daemon.bodies[0], DriveGrants::grantBody("d1", to.recipient, keyOf(5)));
  // A two-byte length and d1, a two-byte length and the recipient, then the 32 key bytes with no
  // length before them.
  EXPECT_EQ(daemon.bodies[0].size(), 2u + 2 + 2 + to.recipient.size() + 32);
}

TEST(Granting, ANameThatIsNotTheKeysSealsNothing) {
  ScriptedDaemon daemon;
  ScriptedGateway gateway;
  // The name is made from key 6 but the key is 5. The check comes before any daemon call, and each
  // drive still gets a failure of its own.
  auto failures = grant({"dev-2", recipientID(keyOf(6)), keyOf(5)}, gateway, daemon, {"d1", "d2"});
  const std::string why = "that device's name does not match its key, so nothing was sealed to it";
  EXPECT_EQ(failures, (std::vector<DriveGrants::GrantFailure>{{"d1", why}, {"d2", why}}));
  EXPECT_TRUE(daemon.bodies.empty());
  EXPECT_TRUE(gateway.sent().empty());
}

TEST(Granting, StanzaReplies) {
  EXPECT_EQ(DriveGrants::readStanza(stanzaReply("abc")), "abc");
  EXPECT_EQ(DriveGrants::readStanza(stanzaReply("")), "");
  // Too short to hold a length, then a length greater than what follows, then a byte that can't
  // occur in UTF-8: each gives nothing, not a partial text.
  EXPECT_EQ(DriveGrants::readStanza(Bytes{0}), std::nullopt);
  EXPECT_EQ(DriveGrants::readStanza(Bytes{0, 2, 'a'}), std::nullopt);
  EXPECT_EQ(DriveGrants::readStanza(Bytes{0, 1, 0xFF}), std::nullopt);
}

TEST(Pinning, PinsAreKeptAndReadBack) {
  auto keychain = std::make_shared<testing::MemoryKeychain>();
  KeychainSecrets vault(keychain);
  EXPECT_EQ(*PinnedMacs::load(vault), PinnedMacs::Pins{});
  ASSERT_TRUE(PinnedMacs::pin(vault, "a", keyOf(1)).ok());
  ASSERT_TRUE(PinnedMacs::pin(vault, "b", keyOf(2)).ok());
  EXPECT_EQ(*PinnedMacs::load(vault), (PinnedMacs::Pins{{"a", base64(keyOf(1))}, {"b", base64(keyOf(2))}}));
  // One entry that isn't text makes the whole load fail, so a damaged store isn't taken for one
  // with fewer pins.
  ASSERT_TRUE(vault.write(R"({"a": 3})", PinnedMacs::kAccount).ok());
  EXPECT_FALSE(PinnedMacs::load(vault).ok());
  keychain->copy_status = -25308;
  EXPECT_FALSE(PinnedMacs::pin(vault, "c", keyOf(3)).ok());
}

}  // namespace
}  // namespace pelk::app::account
