// The browser pages over HTTP, as a browser posts their forms: the sign-in button's form mints a
// code that the program's verifier exchanges, and the answer's link carries code and state; a
// computer is approved by the code it shows, and only that one; input the pages did not offer is
// refused with nothing minted or approved.
#include "tools/gateway-standin/browser_pages.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "daemon/remote/gateway/json.h"
#include "platform/crypto.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/desktop_gateway.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::standin {
namespace {

using Json = nlohmann::json;

std::string challenge_of(const std::string& verifier) {
  return gateway::base64url(
      platform::sha256(std::span(reinterpret_cast<const uint8_t*>(verifier.data()), verifier.size())));
}

std::string b64_of(uint8_t byte, size_t count) {
  std::vector<uint8_t> bytes(count, byte);
  return gateway::base64(bytes);
}

struct BrowserPagesTest : ::testing::Test {
  void SetUp() override {
    Options opt;
    opt.db_path = dir.join("gateway.db");
    opt.pages = BrowserPages{{"id-ann"}, {"org-1", "org-2"}};
    std::string why;
    s = Standin::start(opt, &why);
    ASSERT_TRUE(s) << why;
    client = std::make_unique<httplib::Client>("127.0.0.1", s->port());
    s->add_person(Person{"id-ann", "ann@example.com", "Ann <&>", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    s->add_person(Person{"id-bob", "bob@example.com", "Bob", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    for (const char* org : {"org-1", "org-2"}) {
      s->add_org(org, org);
      s->add_member(org, "id-ann", "owner");
      s->add_member(org, "id-bob", "member");
    }
  }

  testing::TempDir dir;
  std::unique_ptr<Standin> s;
  std::unique_ptr<httplib::Client> client;
};

TEST_F(BrowserPagesTest, TheSignInButtonMintsACodeTheProgramsVerifierExchanges) {
  const std::string verifier = "a-verifier-of-the-program-43-characters-long";
  const std::string challenge = challenge_of(verifier);
  const std::string state = "state_Of-The-Attempt";
  auto shown = client->Get(("/sign-in?client_id=standin-client&code_challenge=" + challenge +
                            "&code_challenge_method=S256&state=" + state)
                               .c_str());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->status, 200);
  // The person offered, named safely; Bob is not offered.
  EXPECT_NE(shown->body.find("Continue as Ann &lt;&amp;&gt; (ann@example.com)"), std::string::npos) << shown->body;
  EXPECT_EQ(shown->body.find("Bob"), std::string::npos);
  EXPECT_NE(shown->body.find("name=\"state\" value=\"" + state + "\""), std::string::npos);

  // What the button's form posts.
  auto pressed = client->Post("/sign-in", httplib::Params{{"identity", "id-ann"}, {"code_challenge", challenge},
                                                          {"state", state}});
  ASSERT_TRUE(pressed);
  ASSERT_EQ(pressed->status, 303);
  const std::string link = pressed->get_header_value("Location");
  const std::string prefix = "pelkdrive://auth/callback?code=";
  ASSERT_TRUE(link.starts_with(prefix)) << link;
  const size_t amp = link.find("&state=");
  ASSERT_NE(amp, std::string::npos) << link;
  EXPECT_EQ(link.substr(amp + 7), state);
  const std::string code = link.substr(prefix.size(), amp - prefix.size());

  auto exchanged = client->Post("/v1/auth/exchange", Json{{"code", code}, {"code_verifier", verifier}}.dump(),
                                "application/json");
  ASSERT_TRUE(exchanged);
  EXPECT_EQ(exchanged->status, 201) << exchanged->body;
  EXPECT_EQ(Json::parse(exchanged->body).value("identity_id", ""), "id-ann");
}

// A program the desktop's links do not reach asks for the link to be shown, and its form keeps
// asking; the link shown carries a code the program exchanges.
TEST_F(BrowserPagesTest, ASignInAskedToShowItsLinkShowsIt) {
  const std::string verifier = "the-second-computer-s-verifier-43-characters";
  const std::string challenge = challenge_of(verifier);
  auto shown = client->Get(
      ("/sign-in?code_challenge=" + challenge + "&code_challenge_method=S256&state=st2&hand=copy").c_str());
  ASSERT_TRUE(shown);
  EXPECT_NE(shown->body.find("name=\"hand\" value=\"copy\""), std::string::npos) << shown->body;
  auto pressed = client->Post(
      "/sign-in", httplib::Params{{"identity", "id-ann"}, {"code_challenge", challenge}, {"state", "st2"}, {"hand", "copy"}});
  ASSERT_TRUE(pressed);
  ASSERT_EQ(pressed->status, 200);
  EXPECT_FALSE(pressed->has_header("Location"));
  const std::string prefix = "<code>pelkdrive://auth/callback?code=";
  const size_t at = pressed->body.find(prefix);
  ASSERT_NE(at, std::string::npos) << pressed->body;
  const size_t end = pressed->body.find("&amp;state=st2</code>", at);
  ASSERT_NE(end, std::string::npos) << pressed->body;
  const std::string code = pressed->body.substr(at + prefix.size(), end - at - prefix.size());
  auto exchanged = client->Post("/v1/auth/exchange", Json{{"code", code}, {"code_verifier", verifier}}.dump(),
                                "application/json");
  ASSERT_TRUE(exchanged);
  EXPECT_EQ(exchanged->status, 201) << exchanged->body;
}

TEST_F(BrowserPagesTest, ASignInThePageDidNotOfferIsRefused) {
  const std::string ok = challenge_of("v");
  struct Case {
    const char* what;
    std::string query;
  };
  for (const Case& c : {
           Case{"no state", "code_challenge=" + ok + "&code_challenge_method=S256"},
           Case{"no challenge", "state=abc&code_challenge_method=S256"},
           Case{"a plain challenge", "code_challenge=" + ok + "&code_challenge_method=plain&state=abc"},
           Case{"a state that would add to the link", "code_challenge=" + ok + "&code_challenge_method=S256&state=a%26code%3Dx"},
       }) {
    auto r = client->Get(("/sign-in?" + c.query).c_str());
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, 400) << c.what;
  }
  struct Post {
    const char* what;
    httplib::Params form;
  };
  for (const Post& p : {
           Post{"a person not offered", {{"identity", "id-bob"}, {"code_challenge", ok}, {"state", "abc"}}},
           Post{"nobody", {{"code_challenge", ok}, {"state", "abc"}}},
           Post{"a state that would add to the link", {{"identity", "id-ann"}, {"code_challenge", ok}, {"state", "a&code=x"}}},
           Post{"no challenge", {{"identity", "id-ann"}, {"state", "abc"}}},
       }) {
    auto r = client->Post("/sign-in", p.form);
    ASSERT_TRUE(r) << p.what;
    EXPECT_EQ(r->status, 400) << p.what;
    EXPECT_FALSE(r->has_header("Location")) << p.what;
  }
}

TEST_F(BrowserPagesTest, ACodeApprovesTheComputerShowingItAndNoOther) {
  // The first computer's code is a known answer: the program shows "3Q9VNE" for this key and nonce.
  const std::string laptop = s->add_device(AppDevice{"", "id-ann", "Ann's laptop", b64_of(1, 32), b64_of(9, 32),
                                                     b64_of(2, 16)});
  const std::string desk = s->add_device(AppDevice{"", "id-ann", "Ann's desk", b64_of(3, 32), b64_of(9, 32), ""});
  const std::string bobs = s->add_device(AppDevice{"", "id-bob", "Bob's", b64_of(4, 32), b64_of(9, 32), ""});
  s->approve_device(desk, "org-2");  // waits only in org-1

  auto listed = client->Get("/approvals");
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->status, 200);
  EXPECT_NE(listed->body.find("Ann&#39;s laptop <code>3Q9VNE</code>"), std::string::npos) << listed->body;
  EXPECT_NE(listed->body.find("Ann&#39;s desk <code>"), std::string::npos);
  EXPECT_EQ(listed->body.find("Bob"), std::string::npos);

  // Typed as a person types it.
  auto approved = client->Post("/approvals", httplib::Params{{"code", "3q9-vne "}});
  ASSERT_TRUE(approved);
  EXPECT_EQ(approved->status, 200);
  EXPECT_NE(approved->body.find("Ann&#39;s laptop is approved."), std::string::npos);
  EXPECT_EQ(s->app_device(laptop)->approved_in, (std::vector<std::string>{"org-1", "org-2"}));
  EXPECT_EQ(s->app_device(desk)->approved_in, (std::vector<std::string>{"org-2"}));
  EXPECT_TRUE(s->app_device(bobs)->approved_in.empty());

  // Approved, it waits no more; a code nobody shows and no code approve nothing.
  for (const char* typed : {"3Q9VNE", "ZZZZZZ", ""}) {
    auto refused = client->Post("/approvals", httplib::Params{{"code", typed}});
    ASSERT_TRUE(refused) << typed;
    EXPECT_EQ(refused->status, 400) << typed;
  }
  EXPECT_EQ(s->app_device(desk)->approved_in, (std::vector<std::string>{"org-2"}));
  EXPECT_TRUE(s->app_device(bobs)->approved_in.empty());
}

// The person's first computer on the desktop's gateway is told a teammate can approve it, so it
// asks after its standing every few seconds and sees an approval on the page at once; told that
// nobody can, it would ask once a minute.
TEST(DesktopGateway, TheOwnersFirstComputerIsToldSomeoneCanApproveIt) {
  testing::TempDir dir;
  Options opt;
  opt.db_path = dir.join("gateway.db");
  desktop_options(opt);
  std::string why;
  auto s = Standin::start(opt, &why);
  ASSERT_TRUE(s) << why;
  arrange_desktop(*s, DesktopGateway{});
  const std::string first = s->add_device(AppDevice{"", kDesktopIdentity, "Laptop", b64_of(1, 32), b64_of(9, 32), ""});
  httplib::Client client("127.0.0.1", s->port());
  const httplib::Headers auth{{"Authorization", "Bearer " + s->sign_in_token(kDesktopIdentity)}};
  auto standing = client.Get("/v1/devices/" + first + "/standing", auth);
  ASSERT_TRUE(standing);
  ASSERT_EQ(standing->status, 200) << standing->body;
  const Json orgs = Json::parse(standing->body)["orgs"];
  ASSERT_EQ(orgs.size(), 1u) << standing->body;
  EXPECT_EQ(orgs[0]["state"], "pending");
  EXPECT_EQ(orgs[0]["role"], "owner");
  EXPECT_EQ(orgs[0]["own_approvers"], Json::array());
  EXPECT_EQ(orgs[0]["team_approvers"], true);
}

}  // namespace
}  // namespace pelk::standin
