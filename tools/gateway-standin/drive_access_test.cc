// Who may open a drive decides the daemon's routes of it: a person taken off a drive (left out when
// only people added open it, or suspended) is refused its credentials, its feed and its
// publications alike, with 403 and the reason "no_access", while the people still on it are
// answered as before; a grant brings a person back, and a drive the app side does not know, or a
// token that names no person, is never refused so.
#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::standin {
namespace {

using Json = nlohmann::json;

constexpr const char* kDrive = "drv-1";

// A status of 0 with an empty body stands for a request that got no HTTP response; refused() does
// not count it as a refusal.
struct Answer {
  int status = 0;
  std::string body;
};

// A daemon route of the drive, as a daemon asks it.
struct Route {
  const char* method;
  // May carry a query string, since ask() appends it to the path unchanged.
  const char* tail;  // after "/v1/drives/<drive>/"
  // Sent for POST routes only; call() drops it for a GET.
  const char* body;
};

// Order matters: ARefusedPublicationLeavesTheFeedAsItWas picks the feed as kRoutes[1] and the
// publication as kRoutes[7], so a new route belongs at the end.
const std::vector<Route> kRoutes = {
    {"POST", "credentials", ""},
    {"GET", "changes?limit=1000", ""},
    {"GET", "heads?limit=1000", ""},
    {"GET", "references?pack=p1", ""},
    {"GET", "relocations?pack=p1", ""},
    {"POST", "promotions", R"({"packs":[]})"},
    {"POST", "compactions", R"({"kind":"begin"})"},
    {"POST", "publications",
     R"({"file_key":"f1","expected_version":0,"op_id":"op-1","incarnation":1,"kind":"tombstone","packs":[]})"},
    {"POST", "presence", R"({"files":[]})"},
    {"POST", "walked", R"({"incarnation":1})"},
};

// Ann owns the organisation and Ben is a plain member, so Ben's way into the drive can be closed
// while Ann keeps hers.
struct DriveAccess : ::testing::Test {
  void SetUp() override {
    Options opt;
    opt.db_path = dir.join("gateway.db");
    opt.workspace = true;
    std::string why;
    s = Standin::start(opt, &why);
    ASSERT_TRUE(s) << why;
    client = std::make_unique<httplib::Client>("127.0.0.1", s->port());
    s->add_org("org-1", "Acme");
    for (const char* who : {"id-ann", "id-ben"}) {
      s->add_person(Person{who, std::string(who) + "@example.com", std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt});
    }
    s->add_member("org-1", "id-ann", "owner");
    s->add_member("org-1", "id-ben", "member");
    ann = session_of("id-ann");
    ben = session_of("id-ben");
    // Ann holds two tokens: this one makes the app-side changes (who can open, people,
    // suspension), while her device session `ann` asks the daemon routes.
    annSignIn = s->sign_in_token("id-ann");
    s->add_drive("org-1", kDrive, "Plans", "team");
  }

  // Takes a new device through adding, approval and opening a session, all for org-1, and returns
  // the session's token.
  std::string session_of(const std::string& identity) {
    AppDevice d;
    d.identity_id = identity;
    d.name = identity + "'s computer";
    const std::string device = s->add_device(d);
    s->approve_device(device, "org-1");
    return s->open_session(device, "org-1");
  }

  // Any method other than GET or PUT goes out as a POST, so a DELETE has to use the client
  // directly.
  Answer call(const std::string& method, const std::string& path, const std::string& token, const std::string& body) {
    httplib::Headers headers = {{"Authorization", "Bearer " + token}};
    httplib::Result r = method == "GET"   ? client->Get(path.c_str(), headers)
                        : method == "PUT" ? client->Put(path.c_str(), headers, body, "application/json")
                                          : client->Post(path.c_str(), headers, body, "application/json");
    if (!r) return {};
    return {r->status, r->body};
  }
  Answer ask(const Route& r, const std::string& token, const std::string& drive = kDrive) {
    return call(r.method, "/v1/drives/" + drive + "/" + r.tail, token, r.body);
  }

  testing::TempDir dir;
  std::unique_ptr<Standin> s;
  std::unique_ptr<httplib::Client> client;
  std::string ann, ben, annSignIn;
};

// Parsing without exceptions turns a body that is not JSON into a non-object, and is_object() must
// come before value(), which throws on one. A 403 with another reason is not counted.
bool refused(const Answer& a) {
  const Json body = Json::parse(a.body, nullptr, false);
  return a.status == 403 && body.is_object() && body.value("reason", "") == "no_access";
}

TEST_F(DriveAccess, APersonTakenOffADriveIsRefusedEveryDaemonRouteOfItAndTheOthersAreNot) {
  struct Case {
    const char* name;
    std::function<void()> change;  // what happens to the drive or to Ben before the routes are asked
    bool benRefused;
  };
  // The cases build on one another: each change applies to the state the previous one left, so
  // their order cannot be altered freely.
  const std::vector<Case> cases = {
      {"the team opens it", [] {}, false},
      {"only people added open it, Ben not added",
       [&] {
         // A failed ASSERT leaves only this lambda; the routes are still asked afterwards.
         ASSERT_EQ(call("PUT", std::string("/v1/drives/") + kDrive + "/who-can-open", annSignIn,
                        R"({"who_can_open":"added"})").status,
                   200);
       },
       true},
      {"only people added open it, Ben added with view",
       [&] { s->grant(kDrive, "id-ben", "view"); }, false},
      {"Ben's grant removed again",
       [&] {
         ASSERT_EQ(client->Delete((std::string("/v1/drives/") + kDrive + "/people/id-ben").c_str(),
                                  httplib::Headers{{"Authorization", "Bearer " + annSignIn}})->status,
                   200);
       },
       true},
      {"the team opens it again", [&] {
         // Ben's grant is gone by now, so his access returns through his membership of the
         // organisation alone.
         ASSERT_EQ(call("PUT", std::string("/v1/drives/") + kDrive + "/who-can-open", annSignIn,
                        R"({"who_can_open":"team"})").status,
                   200);
       },
       false},
      {"Ben suspended",
       [&] {
         // Comes last because no later case lifts the suspension.
         ASSERT_EQ(call("POST", "/v1/orgs/org-1/people/id-ben/suspend", annSignIn, "").status, 200);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    // The same bodies are sent again in every case, op-1 included, so only refusal is compared
    // here, not the status of an answer that was let through.
    for (const Route& r : kRoutes) {
      SCOPED_TRACE(std::string(r.method) + " " + r.tail);
      const Answer benAnswer = ask(r, ben);
      EXPECT_EQ(refused(benAnswer), c.benRefused) << benAnswer.status << " " << benAnswer.body;
      if (c.benRefused) {
        // Compares the exact text, so key order and spacing count too.
        EXPECT_EQ(benAnswer.body, R"({"error":"forbidden","reason":"no_access"})");
      }
      const Answer annAnswer = ask(r, ann);
      EXPECT_FALSE(refused(annAnswer)) << "the owner keeps the drive: " << annAnswer.body;
    }
  }
}

TEST_F(DriveAccess, ARefusedPublicationLeavesTheFeedAsItWas) {
  ASSERT_EQ(call("PUT", std::string("/v1/drives/") + kDrive + "/who-can-open", annSignIn, R"({"who_can_open":"added"})")
                .status,
            200);
  const Route publish = kRoutes[7];
  ASSERT_TRUE(refused(ask(publish, ben)));
  // Read as Ann, because Ben is refused the feed as well.
  const Answer feed = ask(kRoutes[1], ann);
  ASSERT_EQ(feed.status, 200) << feed.body;
  EXPECT_TRUE(Json::parse(feed.body)["changes"].empty()) << feed.body;
  // The identical request, still expecting version 0, is accepted from Ann, so Ben's refusal came
  // from who asked and used up neither the version nor the op id.
  EXPECT_EQ(ask(publish, ann).status, 201);
}

TEST_F(DriveAccess, ADriveTheAppSideDoesNotKnowAndATokenNamingNoPersonAreNeverRefused) {
  // Closing kDrive to Ben first makes the checks below meaningful: he would be refused there, and
  // is not on the unknown drive.
  ASSERT_EQ(call("PUT", std::string("/v1/drives/") + kDrive + "/who-can-open", annSignIn, R"({"who_can_open":"added"})")
                .status,
            200);
  for (const Route& r : kRoutes) {
    SCOPED_TRACE(std::string(r.method) + " " + r.tail);
    EXPECT_FALSE(refused(ask(r, ben, "drv-elsewhere")));
    // Asks kDrive itself, by ask()'s default. Other errors may come back; only the no_access
    // refusal is ruled out.
    EXPECT_FALSE(refused(ask(r, "test-token")));
  }
}

}  // namespace
}  // namespace pelk::standin
