// The stand-in's application side, spoken to over HTTP as the app speaks to it: the sign-in code
// exchange and its PKCE check, enrolment, the challenge and its one session, what a sign-out and
// a removal leave of a session's token, the device a session names to the daemon's routes, the
// people routes' grant check, the request log's headers, faults on these routes and a second
// loopback address.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>

#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/publication/adopt/committed_name.h"
#include "daemon/remote/gateway/feed.h"
#include "daemon/remote/gateway/gateway.h"
#include "daemon/remote/gateway/json.h"
#include "daemon/remote/gateway/publish.h"
#include "platform/crypto.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/base64_text.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::standin {
namespace {

using Json = nlohmann::json;

// An Ed25519 key pair made for the test, raw.
struct SigningKey {
  // Raw 32-byte halves, the sizes Ed25519 uses. The public half goes out in Base64 as a device's
  // signing_key, and sign() rebuilds its OpenSSL key from priv alone.
  std::array<uint8_t, 32> priv{}, pub{};
  // Each construction makes a new random pair, so two SigningKey objects stand for two different
  // devices. Copying one copies the pair.
  SigningKey() {
    EVP_PKEY* k = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &k);
    // n is read and written by OpenSSL: the room in the buffer going in, the bytes written coming
    // out. That is why it is set to 32 again before the second call.
    size_t n = 32;
    EVP_PKEY_get_raw_private_key(k, priv.data(), &n);
    n = 32;
    EVP_PKEY_get_raw_public_key(k, pub.data(), &n);
    EVP_PKEY_free(k);
    EVP_PKEY_CTX_free(ctx);
  }
  std::string public_b64() const { return gateway::base64(pub); }
  // Signs the bytes of the message as they are and answers the signature in Base64. Ed25519 is
  // deterministic, so signing one challenge twice gives the same text.
  std::string sign(const std::string& message) const {
    EVP_PKEY* k = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, priv.data(), priv.size());
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::array<uint8_t, 64> sig{};
    size_t n = sig.size();
    // The digest is null because Ed25519 does its own hashing. OpenSSL takes it only through the
    // one-shot EVP_DigestSign, not through separate update and final calls.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, k);
    EVP_DigestSign(ctx, sig.data(), &n, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(k);
    return gateway::base64(sig);
  }
};

// A well-formed public key whose private half is dropped at once. It serves where a request needs
// a distinct key of the right size but nothing will be signed with it.
std::string random_key_b64() {
  SigningKey k;
  return k.public_b64();
}

// What call() got back. Status 0 means no HTTP response arrived, so it matches no status a test
// expects.
struct Answer {
  int status = 0;
  // Null when no response arrived, and a discarded value when the response was not JSON. Neither
  // is an object, so body.value(...) throws on both and the test fails there.
  Json body;
};

struct AppSideTest : ::testing::Test {
  void SetUp() override { start("127.0.0.1"); }

  // Also called from a test body to start again on another address. A failed ASSERT here leaves
  // only this function: after SetUp GoogleTest then skips the test body, but a test that calls
  // start() itself would go on.
  void start(const std::string& host) {
    Options opt;
    opt.host = host;
    // The host is part of the file name, so a second start on another address in the same test
    // opens a database of its own.
    opt.db_path = dir.join("gateway-" + host + ".db");
    opt.workspace = true;  // the daemon routes lease a workspace too, as for a device that publishes
    std::string why;
    s = Standin::start(opt, &why);
    ASSERT_TRUE(s) << why;
    client = std::make_unique<httplib::Client>(host, s->port());
    // The fields are positional. The tests read `true` back as can_found from /v1/me, and
    // "web-ann" as web_session from the code exchange.
    s->add_person(Person{"id-ann", "ann@example.com", "Ann", std::nullopt, true, std::nullopt, "web-ann"});
    s->add_org("org-1", "Acme");
    // Being owner is what lets Ann approve devices, invite people and change roles in the tests
    // below, where Bo, a plain member, is answered 403.
    s->add_member("org-1", "id-ann", "owner");
  }

  // An empty token sends no Authorization header at all. The body is used for PATCH and POST only,
  // and a method other than GET, DELETE or PATCH goes out as a POST; the route table below has PUT
  // rows and therefore picks its own client call.
  Answer call(const std::string& method, const std::string& path, const std::string& token,
              const std::string& body = "") {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    httplib::Result r = method == "GET"      ? client->Get(path.c_str(), headers)
                        : method == "DELETE" ? client->Delete(path.c_str(), headers)
                        : method == "PATCH"  ? client->Patch(path.c_str(), headers, body, "application/json")
                                             : client->Post(path.c_str(), headers, body, "application/json");
    if (!r) return {};
    // The last argument turns parse exceptions off, so a body that is not JSON still comes back
    // together with its status.
    return Answer{r->status, Json::parse(r->body, nullptr, false)};
  }

  // Enrols a device for Ann with a fresh signing key; answers its id.
  std::string enrol(const SigningKey& key, const std::string& token) {
    // Only signing_key belongs to the given key. The public_key is a throwaway, new on each call,
    // so enrolling twice never meets the 409 for a known key.
    Answer a = call("POST", "/v1/devices", token,
                    Json{{"name", "Ann's laptop"}, {"public_key", random_key_b64()}, {"signing_key", key.public_b64()}}.dump());
    // EXPECT, since ASSERT returns void and cannot be used in a function that answers a string.
    // After a failure the caller goes on with whatever id the body held, or an empty one.
    EXPECT_EQ(a.status, 202);
    return a.body.value("id", "");
  }

  testing::TempDir dir;
  std::unique_ptr<Standin> s;
  std::unique_ptr<httplib::Client> client;
};

std::string challenge_of(const std::string& verifier) {
  return gateway::base64url(platform::sha256(
      std::span(reinterpret_cast<const uint8_t*>(verifier.data()), verifier.size())));
}

TEST_F(AppSideTest, CodeExchangeChecksTheVerifierAndSpendsTheCode) {
  const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
  struct Case {
    const char* name;
    std::string first_verifier;  // exchanged first (empty: not at all)
    std::string then_verifier;   // the exchange whose answer is checked
    int status;
  };
  // The last row is the subtle one: "nope" is refused, and the right verifier sent after it is
  // refused too. One failed try therefore spends the code just as a good exchange does, which
  // leaves no second guess.
  const std::vector<Case> cases = {
      {"right verifier", "", verifier, 201},
      {"wrong verifier", "", verifier + "x", 400},
      {"code reused after a good exchange", verifier, verifier, 400},
      {"code reused after a wrong verifier", "nope", verifier, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case mints its own code, so a code spent in one case cannot decide the next.
    MintedCode code = s->mint_code("id-ann", challenge_of(verifier), "state-1");
    EXPECT_EQ(code.callback_url, "pelkdrive://auth/callback?code=" + code.code + "&state=state-1");
    auto exchange = [&](const std::string& v) {
      return call("POST", "/v1/auth/exchange", "", Json{{"code", code.code}, {"code_verifier", v}}.dump());
    };
    // The answer is dropped on purpose: this exchange is only there to spend the code, and the one
    // after it is checked.
    if (!c.first_verifier.empty()) exchange(c.first_verifier);
    Answer a = exchange(c.then_verifier);
    EXPECT_EQ(a.status, c.status);
    if (c.status != 201) {
      // A wrong verifier and a spent code give the same error, so a client has one refusal to
      // handle: begin the sign-in again.
      EXPECT_EQ(a.body.value("error", ""), "invalid_grant");
      continue;
    }
    EXPECT_EQ(a.body.value("identity_id", ""), "id-ann");
    EXPECT_EQ(a.body.value("email", ""), "ann@example.com");
    EXPECT_EQ(a.body.value("web_session", ""), "web-ann");
    // The token from the exchange is used at once as a bearer token, which shows that it was
    // recorded and not merely returned.
    Answer me = call("GET", "/v1/me", a.body.value("token", ""));
    EXPECT_EQ(me.status, 200);
    EXPECT_EQ(me.body.value("name", ""), "Ann");
    EXPECT_EQ(me.body.value("can_found", false), true);
  }
  Answer unknown = call("POST", "/v1/auth/exchange", "", Json{{"code", "never-minted"}, {"code_verifier", verifier}}.dump());
  EXPECT_EQ(unknown.status, 400);
}

TEST_F(AppSideTest, SignInConfigurationAndItsAbsence) {
  Answer a = call("GET", "/v1/auth/config", "");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body.value("client_id", ""), "standin-client");
  EXPECT_TRUE(a.body.value("authorize_url", "").starts_with("https://"));
  // With no configuration set the route answers 503 rather than an empty object, so a client can
  // tell sign-in that is not set up from a malformed answer.
  s->set_sign_in_config(std::nullopt);
  EXPECT_EQ(call("GET", "/v1/auth/config", "").status, 503);
}

TEST_F(AppSideTest, EnrolmentAnswers202WithANonceAnd409ForAKeyEnrolledBefore) {
  const std::string token = s->sign_in_token("id-ann");
  const std::string key = random_key_b64();
  // The signing key is new on every call, so when the same k is sent twice the public_key is the
  // only thing that can collide.
  auto enrol_with = [&](const std::string& k) {
    return call("POST", "/v1/devices", token,
                Json{{"name", "Ann's laptop"}, {"public_key", k}, {"signing_key", random_key_b64()}}.dump());
  };
  Answer first = enrol_with(key);
  ASSERT_EQ(first.status, 202);
  auto nonce = base64_decode(first.body.value("approval_nonce", ""));
  ASSERT_TRUE(nonce);
  EXPECT_EQ(nonce->size(), 16u);
  EXPECT_EQ(enrol_with(key).status, 409);

  Answer list = call("GET", "/v1/devices", token);
  ASSERT_EQ(list.status, 200);
  // Still one device after the 409: the refused enrolment added nothing to the list.
  ASSERT_EQ(list.body["devices"].size(), 1u);
  const Json& d = list.body["devices"][0];
  EXPECT_EQ(d["id"], first.body["id"]);
  EXPECT_EQ(d["identity_id"], "id-ann");
  EXPECT_EQ(d["public_key"], key);
  // Enrolling alone approves nothing, even for Ann, who owns org-1 and could approve the device
  // herself.
  EXPECT_EQ(d["approved_in"], Json::array());
  EXPECT_EQ(d["live_sessions"], 0);
  EXPECT_TRUE(d["recipient"].get<std::string>().starts_with("mac-"));
  // "mac-" is 4 characters, which leaves 16 for the part that tells devices apart: 4 + 16 = 20.
  EXPECT_EQ(d["recipient"].get<std::string>().size(), 20u);

  // From here on an enrolment answers 201 in place of 202, and the new device already stands
  // approved in org-1, the one organisation Ann belongs to.
  s->enrolment_answers_201(true);
  Answer claimed = enrol_with(random_key_b64());
  EXPECT_EQ(claimed.status, 201);
  EXPECT_EQ(s->app_device(claimed.body.value("id", ""))->approved_in, std::vector<std::string>{"org-1"});

  EXPECT_EQ(call("POST", "/v1/devices", "", "{}").status, 401);
  // The signing_key sent here is well formed, so the 400 comes from "short", which is no 32-byte
  // key.
  EXPECT_EQ(call("POST", "/v1/devices", token, Json{{"name", "x"}, {"public_key", "short"}, {"signing_key", key}}.dump()).status, 400);
}

TEST_F(AppSideTest, AChallengeOpensOneSessionForTheEnrolledKeyWhereTheDeviceIsApproved) {
  const std::string token = s->sign_in_token("id-ann");
  SigningKey key, other;
  // Both devices belong to Ann, but only the first is approved, and only in org-1. Ann is a member
  // of org-2 as well, so the 403 expected there is about the device's approval and not about her
  // membership.
  const std::string device = enrol(key, token);
  const std::string second = enrol(other, token);
  s->add_org("org-2", "Other");
  s->add_member("org-2", "id-ann", "member");
  s->approve_device(device, "org-1");

  // Cases take a new challenge through this, because a challenge is good for one session and one
  // left over from an earlier case would be refused as spent.
  auto fresh_challenge = [&](const std::string& d) {
    Answer c = call("POST", "/v1/devices/" + d + "/challenge", token, "{}");
    EXPECT_EQ(c.status, 201);
    return c.body.value("challenge", "");
  };
  // The signature is passed in apart from the challenge, so a case can pair a challenge with a
  // signature by the wrong key or with text that is not Base64.
  auto open = [&](const std::string& d, const std::string& org, const std::string& c, const std::string& sig) {
    return call("POST", "/v1/devices/" + d + "/sessions", token,
                Json{{"org_id", org}, {"challenge", c}, {"signature", sig}}.dump());
  };
  struct Case {
    const char* name;
    std::function<Answer()> run;
    int status;
    const char* reason;
  };
  // The lambdas run only in the loop below, so their requests happen one case at a time under that
  // case's trace. In the row with another device's challenge the signature is right for the device
  // in the path; what fails is that the challenge was handed to `second`, so a challenge is bound
  // to the device that asked for it.
  const std::vector<Case> cases = {
      {"signed by the enrolled key", [&] { auto c = fresh_challenge(device); return open(device, "org-1", c, key.sign(c)); }, 201, ""},
      {"signed by another key", [&] { auto c = fresh_challenge(device); return open(device, "org-1", c, other.sign(c)); }, 401, "bad_signature"},
      {"signature not Base64", [&] { auto c = fresh_challenge(device); return open(device, "org-1", c, "%%%"); }, 401, "bad_signature"},
      {"second session from one challenge",
       [&] {
         // The same challenge and an identical signature are sent twice. Nothing in the second
         // request is wrong in itself; only the record that the challenge was used turns 201 into
         // 409.
         auto c = fresh_challenge(device);
         EXPECT_EQ(open(device, "org-1", c, key.sign(c)).status, 201);
         return open(device, "org-1", c, key.sign(c));
       },
       409, "challenge_spent"},
      {"not approved in that organisation", [&] { auto c = fresh_challenge(device); return open(device, "org-2", c, key.sign(c)); }, 403, "not_approved"},
      {"another device's challenge", [&] { auto c = fresh_challenge(second); return open(device, "org-1", c, key.sign(c)); }, 401, "unknown_challenge"},
      {"a challenge never handed out", [&] { return open(device, "org-1", "made-up", key.sign("made-up")); }, 401, "unknown_challenge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer a = c.run();
    EXPECT_EQ(a.status, c.status);
    if (c.status != 201) {
      EXPECT_EQ(a.body.value("reason", ""), c.reason);
      continue;
    }
    EXPECT_EQ(a.body.value("org_id", ""), "org-1");
    EXPECT_FALSE(a.body.value("id", "").empty());
    EXPECT_FALSE(a.body.value("expires_at", "").empty());
    Answer me = call("GET", "/v1/me", a.body.value("token", ""));
    EXPECT_EQ(me.status, 200) << "the session's token works";
  }
  // A device id nobody enrolled is a plain 404. The declined device below gets 404 as well, and
  // `declined` in the body is what tells a client the two apart.
  EXPECT_EQ(call("POST", "/v1/devices/nobody/challenge", token, "{}").status, 404);
  // Declined in both organisations Ann belongs to, so there is none left in which this device
  // could still be approved.
  s->decline_device(second, "org-1");
  s->decline_device(second, "org-2");
  Answer declined = call("POST", "/v1/devices/" + second + "/challenge", token, "{}");
  EXPECT_EQ(declined.status, 404);
  EXPECT_EQ(declined.body.value("declined", false), true);
}

TEST_F(AppSideTest, SignOutAndRemovalEndTheSessionsTheyName) {
  const std::string token = s->sign_in_token("id-ann");
  SigningKey key;
  const std::string device = enrol(key, token);
  s->approve_device(device, "org-1");
  // open_session arranges a session directly, with no challenge or signature, as this test is
  // about how sessions end.
  const std::string first = s->open_session(device, "org-1");
  const std::string second = s->open_session(device, "org-1");
  EXPECT_EQ(call("GET", "/v1/devices", token).body["devices"][0]["live_sessions"], 2);

  // Asked for with the first session's token, yet it ends both sessions: sign-out covers the
  // device, not just the session that asks.
  Answer out = call("POST", "/v1/devices/" + device + "/sign-out", first, "{}");
  EXPECT_EQ(out.status, 200);
  EXPECT_EQ(out.body["sessions_ended"], 2);
  Answer after = call("GET", "/v1/me", first);
  EXPECT_EQ(after.status, 401);
  EXPECT_EQ(after.body.value("detail", ""), "signed_out");
  // Ann's sign-in token belongs to no device session, so it outlives the sign-out and can ask
  // again. A repeat finds nothing live and counts 0.
  EXPECT_EQ(call("POST", "/v1/devices/" + device + "/sign-out", token, "{}").body["sessions_ended"], 0);

  // A new live session, so that the removal has something to end. The count of 1 below shows that
  // the two sessions signed out earlier are not counted again.
  const std::string third = s->open_session(device, "org-1");
  Answer removed = call("POST", "/v1/devices/" + device + "/revoke", token, Json{{"org_id", "org-1"}}.dump());
  EXPECT_EQ(removed.body["sessions_ended"], 1);
  EXPECT_EQ(call("GET", "/v1/me", third).body.value("reason", ""), "revoked");
  // Unlike the sessions, which a new challenge could replace, the approval itself is gone, and the
  // standing route reports org-1 as "removed".
  EXPECT_TRUE(s->app_device(device)->approved_in.empty());
  Answer standing = call("GET", "/v1/devices/" + device + "/standing", token);
  EXPECT_EQ(standing.body["orgs"][0]["state"], "removed");

  s->end_token(token, "expired");
  EXPECT_EQ(call("GET", "/v1/devices", token).body.value("reason", ""), "expired");
}

// The program hands its device session to its daemon, which leases a drive's credential with it;
// a person's sign-in token is no device, and a session signed out leases nothing more.
TEST_F(AppSideTest, ADeviceSessionLeasesADrivesCredentialUntilItIsSignedOut) {
  const std::string token = s->sign_in_token("id-ann");
  SigningKey key;
  const std::string device = enrol(key, token);
  s->approve_device(device, "org-1");
  const std::string session = s->open_session(device, "org-1");
  const std::string credentials = "/v1/drives/drv-1/credentials";

  // drv-1 is never added to the application's side in this test. A drive that side does not know
  // is not refused there, so the answer turns on the token alone.
  EXPECT_EQ(call("POST", credentials, session, "{}").status, 201);
  EXPECT_EQ(call("POST", credentials, token, "{}").status, 401);
  EXPECT_EQ(call("POST", credentials, "", "{}").status, 401);
  // ASSERT, because the 401 that follows means something only if the sign-out went through.
  ASSERT_EQ(call("POST", "/v1/devices/" + device + "/sign-out", session, "{}").status, 200);
  EXPECT_EQ(call("POST", credentials, session, "{}").status, 401);
}

// Each computer's daemon is handed its own device session and asks the daemon's routes with it;
// they take it as the session's device. Its id is what the daemon reads out of its workspace and
// out of the keys of every version, its own and the other computers': the form of a committed
// name, one per computer, and never the session's token.
TEST_F(AppSideTest, ADeviceSessionPublishesUnderItsOwnDeviceIdInTheFormTheDaemonChecks) {
  const std::string token = s->sign_in_token("id-ann");
  struct Computer {
    SigningKey key;
    std::string device, session;
  };
  std::array<Computer, 2> computers;
  for (Computer& c : computers) {
    c.device = enrol(c.key, token);
    s->approve_device(c.device, "org-1");
    // The session is opened as a program would open it, by signing a challenge, and not arranged
    // with open_session; the token used below is the one the route hands out.
    const std::string challenge =
        call("POST", "/v1/devices/" + c.device + "/challenge", token, "{}").body.value("challenge", "");
    Answer opened = call("POST", "/v1/devices/" + c.device + "/sessions", token,
                         Json{{"org_id", "org-1"}, {"challenge", challenge}, {"signature", c.key.sign(challenge)}}.dump());
    ASSERT_EQ(opened.status, 201);
    c.session = opened.body.value("token", "");
  }
  EXPECT_NE(computers[0].device, computers[1].device);

  const std::string drive = "drv-1";
  const std::string prefix = "d/" + drive + "/";
  std::vector<std::string> published;
  for (const Computer& c : computers) {
    SCOPED_TRACE(c.device);
    EXPECT_NE(c.session, c.device);
    Answer lease = call("POST", "/v1/drives/" + drive + "/credentials", c.session, "{}");
    ASSERT_EQ(lease.status, 201);
    // For drv-1 the prefix is "d/drv-1/w/<device>/", so each computer writes under its own id. The
    // committed key checked further down sits under "c/<device>/" instead.
    EXPECT_EQ(lease.body.value("write_prefix", ""), prefix + "w/" + c.device + "/");

    auto gw = gateway::Gateway::create(s->base(), c.session);
    ASSERT_TRUE(gw.ok());
    outbox::PublishRequest r;
    // published grows by one each round, so the computers publish file-0 with op-file-0 and file-1
    // with op-file-1. Different files and operations keep the second publish from clashing with
    // the first.
    r.public_id = "file-" + std::to_string(published.size());
    r.op_id = "op-" + r.public_id;
    // The device id doubles as the manifest's content. The ids differ, so the bytes differ, and so
    // do the SHA-256 names made from them.
    r.manifest.assign(c.device.begin(), c.device.end());
    uint64_t promoted = 0;
    auto out = gateway::publish_from(*gw, drive, r, std::nullopt, promoted, std::nullopt);
    ASSERT_TRUE(out.ok()) << out.error().text();
    // get_if answers null when the outcome is another alternative of the variant, so a refused
    // publish fails the next ASSERT instead of being read as accepted.
    const auto* accepted = std::get_if<outbox::Accepted>(&*out);
    ASSERT_TRUE(accepted && accepted->manifest_key);
    const std::string& key = *accepted->manifest_key;
    ASSERT_TRUE(key.starts_with(prefix)) << key;
    // committed_name is given the key without "d/drv-1/", and 'm' asks for a manifest. This is the
    // daemon's own parser, so a key it cannot read fails here.
    auto named = adopt::committed_name(std::string_view(key).substr(prefix.size()), 'm');
    ASSERT_TRUE(named) << key << " is not d/<drive>/c/<device>/m/<sha256>";
    EXPECT_EQ(named->device, c.device);
    // Kept in the order of `computers`, since the feed check below compares by index.
    published.push_back(key);
  }

  // The feed names each version's publisher as its key does, to whichever computer reads it.
  for (const Computer& reader : computers) {
    auto gw = gateway::Gateway::create(s->base(), reader.session);
    ASSERT_TRUE(gw.ok());
    auto page = gateway::changes(*gw, drive, std::nullopt, gateway::kFeedPage);
    ASSERT_TRUE(page.ok() && page->has_value());
    // ASSERT, as the loop indexes the changes by computer. The comparison by index also expects
    // the feed in the order of publishing.
    ASSERT_EQ((*page)->changes.size(), computers.size());
    for (size_t i = 0; i < computers.size(); ++i) {
      EXPECT_EQ((*page)->changes[i].device, computers[i].device);
      EXPECT_EQ((*page)->changes[i].manifest_key, published[i]);
    }
  }
}

TEST_F(AppSideTest, AGrantChangeMustNameTheCurrentGrant) {
  const std::string token = s->sign_in_token("id-ann");
  s->add_person(Person{"id-bo", "bo@example.com", "Bo", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  s->add_drive("org-1", "drv-1", "Plans");
  const std::string grant = s->grant("drv-1", "id-bo", "view");
  const std::string person = "/v1/drives/drv-1/people/id-bo";

  // A change carries the grant id its sender last saw. A wrong one gets 409 with the current grant
  // in the body, so the sender can show what changed and try again without another request.
  Answer stale = call("PATCH", person, token, Json{{"level", "edit"}, {"expires_at", nullptr}, {"expect_grant_id", "grant-old"}}.dump());
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(stale.body["current"]["grant_id"], grant);
  EXPECT_EQ(stale.body["current"]["expires_at"], nullptr);
  Answer changed = call("PATCH", person, token, Json{{"level", "edit"}, {"expires_at", nullptr}, {"expect_grant_id", grant}}.dump());
  EXPECT_EQ(changed.status, 200);
  // A null expect_grant_id is a claim that the person has no grant yet, which is different from
  // naming a wrong one but just as stale here.
  EXPECT_EQ(call("PATCH", person, token, Json{{"level", "admin"}, {"expect_grant_id", nullptr}}.dump()).status, 409)
      << "a grant exists, so expecting none is stale";

  // The page is read again because the successful change gave Bo's grant a new id. The DELETE
  // below shows it: the id from before the change gets 409, and the one found here gets 200.
  Answer page = call("GET", "/v1/drives/drv-1/people", token);
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.body["drive_id"], "drv-1");
  std::string current;
  for (const Json& row : page.body["people"]) {
    if (row["identity_id"] == "id-bo") current = row.value("grant_id", "");
  }
  EXPECT_EQ(call("DELETE", person + "?expect_grant_id=" + grant, token).status, 409);
  EXPECT_EQ(call("DELETE", person + "?expect_grant_id=" + current, token).status, 200);
  // With the grant gone there is nothing to compare, so the answer is 404 rather than 409.
  EXPECT_EQ(call("DELETE", person, token).status, 404);
}

// Each route of the table answers from what was arranged, in the order a person would use them.
TEST_F(AppSideTest, EveryRouteAnswersFromArrangedState) {
  const std::string ann = s->sign_in_token("id-ann");
  // can_found is false, with "member" as the reason. The first two rows of the table rest on this:
  // found_reason in Bo's /v1/me, and the 403 when he tries to found an organisation.
  s->add_person(Person{"id-bo", "bo@example.com", "Bo", std::nullopt, false, "member", std::nullopt});
  s->add_member("org-1", "id-bo", "member");
  const std::string bo = s->sign_in_token("id-bo");
  SigningKey key;
  const std::string annDevice = enrol(key, ann);
  s->approve_device(annDevice, "org-1");
  const std::string annSession = s->open_session(annDevice, "org-1");
  const std::string boDevice = call("POST", "/v1/devices", bo,
                                    Json{{"name", "Bo's desk"}, {"public_key", random_key_b64()},
                                         {"signing_key", random_key_b64()}}.dump())
                                   .body.value("id", "");
  s->add_drive("org-1", "drv-1", "Plans");
  const std::string recipient = call("GET", "/v1/devices", ann).body["devices"][0].value("recipient", "");
  // Stored under the recipient of Ann's device. The key route finds it for her device session,
  // while her sign-in token, which names no device, gets 404 for the same drive.
  s->add_stanza("drv-1", recipient, "stanza-for-ann");

  struct Case {
    const char* method;
    std::string path;
    std::string token;
    Json body;  // null: no body
    int status;
    const char* key;  // a key the answer holds, when not empty
  };
  // The rows share one state and their order matters. Ann's decline must come before her approval
  // for the 409 that names a decliner, and the first invitation to cy makes the second a conflict.
  // Making someone admin needs the caller's own sign_in_token beside the session: without it, or
  // with Bo's, the answer is 403, and with Ann's it succeeds. Bo's removal comes near the end, as
  // his last request expects 404 from an organisation that answered him 200 before.
  const std::vector<Case> cases = {
      {"GET", "/v1/me", bo, nullptr, 200, "found_reason"},
      {"POST", "/v1/orgs", bo, Json{{"name", "Bo's"}, {"kind", "personal"}, {"device_id", boDevice}}, 403, "reason"},
      {"GET", "/v1/orgs", ann, nullptr, 200, "orgs"},
      {"GET", "/v1/devices/" + boDevice + "/standing", bo, nullptr, 200, "orgs"},
      {"GET", "/v1/orgs/org-1/pending-devices", ann, nullptr, 200, "devices"},
      {"POST", "/v1/devices/" + boDevice + "/approve", bo, Json{{"org_id", "org-1"}, {"code", "ABC123"}}, 403, "error"},
      {"POST", "/v1/devices/" + boDevice + "/decline", ann, Json{{"org_id", "org-1"}}, 200, ""},
      {"POST", "/v1/devices/" + boDevice + "/approve", ann, Json{{"org_id", "org-1"}, {"code", "ABC123"}}, 409, "decliner"},
      {"POST", "/v1/devices/" + boDevice + "/withdraw", bo, Json::object(), 200, "withdrawn"},
      {"POST", "/v1/devices/" + annDevice + "/rename", annSession, Json{{"name", "Ann's desk"}}, 200, ""},
      {"POST", "/v1/orgs/org-1/invites", ann, Json{{"email", "cy@example.com"}, {"role", "member"}}, 201, ""},
      {"POST", "/v1/orgs/org-1/invites", ann, Json{{"email", "cy@example.com"}, {"role", "member"}}, 409, "reason"},
      {"POST", "/v1/orgs/org-1/invites", bo, Json{{"email", "dee@example.com"}, {"role", "member"}}, 403, ""},
      {"POST", "/v1/orgs/org-1/invites", ann, Json{{"email", "eve@example.com"}, {"role", "admin"}}, 403, "error"},
      {"POST", "/v1/orgs/org-1/invites", ann,
       Json{{"email", "eve@example.com"}, {"role", "admin"}, {"sign_in_token", bo}}, 403, "error"},
      {"POST", "/v1/orgs/org-1/invites", ann,
       Json{{"email", "eve@example.com"}, {"role", "admin"}, {"sign_in_token", ann}}, 201, ""},
      {"GET", "/v1/orgs/org-1/drives", ann, nullptr, 200, "drives"},
      {"POST", "/v1/orgs/org-1/drives", ann, Json{{"display_name", "a:b"}, {"who_can_open", "team"}}, 400, "error"},
      {"POST", "/v1/orgs/org-1/drives", ann, Json{{"display_name", "Books"}, {"who_can_open", "added"}}, 201, "id"},
      {"GET", "/v1/drives/drv-1/key", annSession, nullptr, 200, "stanza"},
      {"GET", "/v1/drives/drv-1/key", ann, nullptr, 404, ""},
      {"POST", "/v1/drives/drv-1/key", annSession,
       Json{{"recipient", "mac-0000000000000000"}, {"kind", "x25519"}, {"stanza", "s"}, {"device_id", "d"}}, 201, ""},
      {"POST", "/v1/drives/drv-1/key", annSession,
       Json{{"recipient", "mac-0000000000000000"}, {"kind", "x25519"}, {"stanza", "s"}, {"device_id", "d"}}, 409, "reason"},
      {"PATCH", "/v1/drives/drv-1", bo, Json{{"display_name", "Mine"}}, 403, "error"},
      {"PATCH", "/v1/drives/drv-1", annSession, Json{{"display_name", "Plans 2"}}, 200, ""},
      {"GET", "/v1/orgs/org-1/guest-mac-limit", annSession, nullptr, 200, "guest_mac_limit"},
      {"PUT", "/v1/orgs/org-1/guest-mac-limit", annSession, Json{{"limit", "three"}}, 422, "error"},
      {"PUT", "/v1/orgs/org-1/guest-mac-limit", annSession, Json{{"limit", 3}}, 200, "guest_mac_limit"},
      {"POST", "/v1/drives/drv-1/people", annSession,
       Json{{"identity_ids", {"id-bo"}}, {"level", "view"}, {"expires_at", nullptr}}, 200, "people"},
      {"POST", "/v1/drives/drv-1/people", annSession, Json{{"identity_ids", {"id-bo"}}, {"level", "own"}}, 422, "reason"},
      {"PUT", "/v1/drives/drv-1/who-can-open", annSession, Json{{"who_can_open", "added"}}, 200, "who_can_open"},
      {"GET", "/v1/orgs/org-1/people", bo, nullptr, 200, "people"},
      {"PATCH", "/v1/orgs/org-1/people/id-bo", annSession, Json{{"role", "owner"}}, 403, "error"},
      {"PATCH", "/v1/orgs/org-1/people/id-bo", annSession, Json{{"role", "admin"}}, 403, "error"},
      {"PATCH", "/v1/orgs/org-1/people/id-bo", annSession, Json{{"role", "admin"}, {"sign_in_token", bo}}, 403, "error"},
      {"PATCH", "/v1/orgs/org-1/people/id-bo", annSession, Json{{"role", "admin"}, {"sign_in_token", ann}}, 200, "you"},
      {"PATCH", "/v1/orgs/org-1/people/id-bo", annSession, Json{{"can_make_links", true}}, 200, "people"},
      {"POST", "/v1/orgs/org-1/people/id-bo/suspend", annSession, nullptr, 200, "people"},
      {"POST", "/v1/orgs/org-1/people/id-bo/unsuspend", annSession, nullptr, 200, "people"},
      {"POST", "/v1/orgs/org-1/people/id-nobody/suspend", annSession, nullptr, 404, "error"},
      {"POST", "/v1/orgs/org-1/members/id-bo/revoke", annSession, Json::object(), 200, "people"},
      {"GET", "/v1/orgs/org-1/people", bo, nullptr, 404, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    httplib::Headers headers = {{"Authorization", "Bearer " + c.token}};
    // A null body is sent as no text at all; dump() would turn it into the word "null".
    const std::string body = c.body.is_null() ? "" : c.body.dump();
    httplib::Result r = std::string(c.method) == "GET"   ? client->Get(c.path.c_str(), headers)
                        : std::string(c.method) == "PUT" ? client->Put(c.path.c_str(), headers, body, "application/json")
                        : std::string(c.method) == "PATCH"
                            ? client->Patch(c.path.c_str(), headers, body, "application/json")
                            : client->Post(c.path.c_str(), headers, body, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << r->body;
    Json answer = Json::parse(r->body, nullptr, false);
    // Holds for every row, refusals included: each answer is a JSON object, never an empty or
    // plain-text body.
    ASSERT_TRUE(answer.is_object()) << r->body;
    if (*c.key) {
      EXPECT_TRUE(answer.contains(c.key)) << r->body;
    }
  }
  EXPECT_FALSE(s->app_device(boDevice)) << "the withdrawn device is gone";
  EXPECT_EQ(s->app_device(annDevice)->name, "Ann's desk");
  EXPECT_EQ(s->stanza("drv-1", "mac-0000000000000000"), "s");
}

TEST_F(AppSideTest, TheLogKeepsHeadersAsSentAndFaultsCoverTheseRoutes) {
  // No such token exists. The request is logged all the same, so the log covers calls that are
  // turned away as well as those answered.
  httplib::Headers headers = {{"X-Probe", "One Two"}, {"Authorization", "Bearer nobody"}};
  client->Get("/v1/me", headers);
  auto logged = s->requests("me");
  ASSERT_EQ(logged.size(), 1u);
  bool seen = false;
  for (const auto& [name, value] : logged[0].headers) seen = seen || (name == "X-Probe" && value == "One Two");
  EXPECT_TRUE(seen);
  // header() finds the name whatever its case, while the list above keeps it as sent. A header
  // that was not sent is nullopt, not an empty string.
  EXPECT_EQ(logged[0].header("authorization"), "Bearer nobody");
  EXPECT_EQ(logged[0].header("content-type"), std::nullopt);

  // Good for one request, with "7" as the Retry-After value. The call after it gets 200 with
  // nothing reset in between.
  s->set_fault("auth/config", Fault{Fault::Kind::Unavailable, 1, "7", R"({"reason":"busy"})"});
  httplib::Result r = client->Get("/v1/auth/config");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 503);
  EXPECT_EQ(r->get_header_value("Retry-After"), "7");
  EXPECT_EQ(call("GET", "/v1/auth/config", "").status, 200) << "the fault was for one request";

  const std::string token = s->sign_in_token("id-ann");
  Fault status{Fault::Kind::Status};
  status.status = 404;
  status.times = 1;
  // Faults and the log go by the route's pattern, "{id}" included and without "/v1/", so one entry
  // covers every device. The faulted request is logged under that pattern too.
  s->set_fault("devices/{id}/challenge", status);
  EXPECT_EQ(call("POST", "/v1/devices/any/challenge", token, "{}").status, 404);
  EXPECT_EQ(s->requests("devices/{id}/challenge").size(), 1u);
}

TEST_F(AppSideTest, ListensOnAnotherLoopbackAddress) {
  s.reset();
  start("127.0.0.2");
  EXPECT_EQ(s->base(), "http://127.0.0.2:" + std::to_string(s->port()));
  EXPECT_EQ(call("GET", "/v1/auth/config", "").status, 200);
  httplib::Client elsewhere("127.0.0.1", s->port());
  elsewhere.set_connection_timeout(5);
  // Whatever else may hold that port on 127.0.0.1, the stand-in hears nothing of it.
  (void)elsewhere.Get("/v1/auth/config");
  // Only the configuration call is counted. What start() arranges goes through direct calls, not
  // HTTP, and so never reaches the log.
  EXPECT_EQ(s->requests().size(), 1u);
}

}  // namespace
}  // namespace pelk::standin
