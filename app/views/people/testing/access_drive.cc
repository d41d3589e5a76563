// pelk-access-drive OUT: the pages a drive's Access tab is drawn from, asked of the gateway
// stand-in. It starts the stand-in on loopback in a temporary folder, lays the team Tidewater
// Studio and its drive Harbour Films there, and gives the drive its people through the routes the
// tab itself uses, each change sent by the person who makes it:
//
//   Ines Marlow      Owner
//   Theo Brandt      Admin
//   Priya Natarajan  Member, added at Can manage by Ines: the Member who manages the drive
//   Jonah Reyes      Member, through the team
//   Maximiliana …    Member with a long name, added at Can edit by Priya
//   Carl Dufresne    Member, added at Can view by Theo, then suspended
//   نور الهدى العباسي   Member with a right-to-left name, suspended
//   Lena Osei        Guest, added at Can view by Ines for 5 days
//   יעל בן־דוד        Guest with a right-to-left name, added at Can edit by Ines for 40 days
//   Mateo Silva      Guest not yet added, whom the composer picks
//
// Then it reads the drive's people page and the team's page as Ines, Priya and Lena, the team's
// name as Lena's list of teams has it, and a change of Maximiliana's level that Priya sends after
// Theo has given her a new grant meanwhile: its answer and the page Priya reads after it. It
// writes OUT/access.js, every page as the stand-in answered it, for the Access scene to take.
// Every wait is the HTTP client's, bounded.
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/services/settings/people/people_bodies.h"
#include "platform/clock.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace {

using namespace pelk;
using nlohmann::json;

constexpr const char* kOrg = "org-tidewater";
constexpr const char* kDrive = "drive-harbour-films";

int fail(const std::string& why) {
  std::fprintf(stderr, "pelk-access-drive: %s\n", why.c_str());
  return 1;
}

struct Answer {
  int status = 0;
  std::string body;
};

// The stand-in as one person's client: every request bears that person's sign-in token.
class Speaker {
 public:
  Speaker(standin::Standin& gateway, const std::string& identity)
      : client_("127.0.0.1", gateway.port()), token_(gateway.sign_in_token(identity)) {
    client_.set_connection_timeout(std::chrono::seconds(10));
    client_.set_read_timeout(std::chrono::seconds(10));
    client_.set_write_timeout(std::chrono::seconds(10));
  }

  // `method` is GET, POST or PATCH.
  std::optional<Answer> send(const std::string& method, const std::string& path, const std::optional<json>& body,
                             std::string& why) {
    const httplib::Headers auth{{"Authorization", "Bearer " + token_}};
    const std::string text = body ? body->dump() : std::string();
    httplib::Result r = method == "GET"    ? client_.Get(path, auth)
                        : method == "POST" ? client_.Post(path, auth, text, "application/json")
                                           : client_.Patch(path, auth, text, "application/json");
    if (!r) {
      why = method + " " + path + " got no answer: " + httplib::to_string(r.error());
      return std::nullopt;
    }
    return Answer{r->status, r->body};
  }
  // The body of an answer in the 200s; none, with `why` said, for any other.
  std::optional<std::string> ok(const std::string& method, const std::string& path, const std::optional<json>& body,
                                std::string& why) {
    std::optional<Answer> a = send(method, path, body, why);
    if (!a) return std::nullopt;
    if (a->status < 200 || a->status > 299) {
      why = method + " " + path + " answered " + std::to_string(a->status) + ": " + a->body;
      return std::nullopt;
    }
    return a->body;
  }

 private:
  httplib::Client client_;
  std::string token_;
};

// A text as a JavaScript string, every character past ASCII escaped.
std::string jsText(const std::string& text) { return json(text).dump(-1, ' ', true); }

struct Viewer {
  std::string drivePage, teamPage;
};

std::optional<Viewer> pagesOf(Speaker& who, std::string& why) {
  Viewer v;
  auto drive = who.ok("GET", std::string("/v1/drives/") + kDrive + "/people", std::nullopt, why);
  if (!drive) return std::nullopt;
  auto team = who.ok("GET", std::string("/v1/orgs/") + kOrg + "/people", std::nullopt, why);
  if (!team) return std::nullopt;
  v.drivePage = *drive;
  v.teamPage = *team;
  return v;
}

// The viewer's pages as a JavaScript object, with `more` (", key: value" and so on) inside it.
std::string viewerJs(const Viewer& v, const std::string& more = "") {
  return "{ drive: " + jsText(v.drivePage) + ",\n  team: " + jsText(v.teamPage) + more + " }";
}

// The grant id of the person's row on a drive page; empty when the row has none.
std::string grantOf(const std::string& page, const std::string& identity) {
  const json j = json::parse(page, nullptr, false);
  if (!j.is_object() || !j.contains("people")) return {};
  for (const json& row : j["people"]) {
    if (row.value("identity_id", "") == identity) return row.value("grant_id", "");
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: pelk-access-drive OUT");
  const std::string out = argv[1];
  std::error_code made;
  std::filesystem::create_directories(out, made);
  if (made) return fail("cannot make " + out + ": " + made.message());

  pelk::testing::TempDir dir("access-drive");
  std::string why;
  std::unique_ptr<standin::Standin> gateway = standin::Standin::start_in(dir.path(), &why);
  if (!gateway) return fail("the stand-in did not start: " + why);

  const struct {
    const char* id;
    const char* email;
    const char* name;
    const char* role;
  } team[] = {
      {"id_ines", "ines@tidewater.example", "Ines Marlow", "owner"},
      {"id_theo", "theo@tidewater.example", "Theo Brandt", "admin"},
      {"id_priya", "priya@tidewater.example", "Priya Natarajan", "member"},
      {"id_jonah", "jonah@tidewater.example", "Jonah Reyes", "member"},
      {"id_max", "maximiliana.featherstonehaugh@tidewater.example", "Maximiliana Featherstonehaugh-Wolstenholme",
       "member"},
      {"id_carl", "carl@tidewater.example", "Carl Dufresne", "member"},
      {"id_nour", "nour@tidewater.example", "\u0646\u0648\u0631 \u0627\u0644\u0647\u062F\u0649 \u0627\u0644\u0639\u0628\u0627\u0633\u064A",
       "member"},
      {"id_lena", "lena@harbourlight.example", "Lena Osei", "guest"},
      {"id_yael", "yael@harbourlight.example", "\u05D9\u05E2\u05DC \u05D1\u05DF\u05BE\u05D3\u05D5\u05D3", "guest"},
      {"id_mateo", "mateo@harbourlight.example", "Mateo Silva", "guest"},
  };
  gateway->add_org(kOrg, "Tidewater Studio");
  for (const auto& p : team) {
    gateway->add_person({p.id, p.email, std::string(p.name), {}, {}, {}, {}});
    gateway->add_member(kOrg, p.id, p.role);
  }
  gateway->add_drive(kOrg, kDrive, "Harbour Films");

  Speaker ines(*gateway, "id_ines"), theo(*gateway, "id_theo"), priya(*gateway, "id_priya"),
      lena(*gateway, "id_lena");
  using pelk::app::views::DriveAccess;
  using pelk::app::views::addPeopleBody;
  const int64_t now = platform::wall_millis();
  const auto inDays = [now](int days) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(now)) + std::chrono::hours(24 * days);
  };
  const std::string people = std::string("/v1/drives/") + kDrive + "/people";
  struct Add {
    Speaker& by;
    const char* id;
    DriveAccess level;
    std::optional<int> days;
  } adds[] = {
      {ines, "id_priya", DriveAccess::manage, std::nullopt}, {ines, "id_lena", DriveAccess::view, 5},
      {ines, "id_yael", DriveAccess::edit, 40},              {theo, "id_carl", DriveAccess::view, std::nullopt},
      {priya, "id_max", DriveAccess::edit, std::nullopt},
  };
  for (const Add& a : adds) {
    const std::optional<pelk::app::views::PeopleDate> ends =
        a.days ? std::optional(inDays(*a.days)) : std::nullopt;
    if (!a.by.ok("POST", people, addPeopleBody({a.id}, a.level, ends), why)) return fail(why);
  }
  for (const char* suspended : {"id_carl", "id_nour"}) {
    if (!ines.ok("POST", std::string("/v1/orgs/") + kOrg + "/people/" + suspended + "/suspend", json::object(), why)) {
      return fail(why);
    }
  }

  const std::optional<Viewer> owner = pagesOf(ines, why);
  if (!owner) return fail(why);
  const std::optional<Viewer> member = pagesOf(priya, why);
  if (!member) return fail(why);
  const std::optional<Viewer> guest = pagesOf(lena, why);
  if (!guest) return fail(why);
  // The team that shared the drive, as the Guest's own list of teams names it.
  const std::optional<std::string> orgs = lena.ok("GET", "/v1/orgs", std::nullopt, why);
  if (!orgs) return fail(why);
  std::string sharedBy;
  const json orgList = json::parse(*orgs, nullptr, false);
  for (const json& o : orgList.is_object() ? orgList.value("orgs", json::array()) : json::array()) {
    if (o.value("id", "") == kOrg) sharedBy = o.value("name", "");
  }
  if (sharedBy.empty()) return fail("GET /v1/orgs did not list " + std::string(kOrg) + " for Lena: " + *orgs);

  // Priya read Maximiliana's grant; Theo gives her a new one at the same level meanwhile; then
  // Priya's change, made against the grant she read, meets the conflict.
  const std::string read = grantOf(member->drivePage, "id_max");
  if (read.empty()) return fail("Priya's page shows no grant for Maximiliana");
  const std::string person = people + "/id_max";
  if (!theo.ok("PATCH", person, pelk::app::views::changeAccessBody(DriveAccess::edit, std::nullopt, read), why)) {
    return fail(why);
  }
  const std::optional<Answer> conflict =
      priya.send("PATCH", person, pelk::app::views::changeAccessBody(DriveAccess::view, std::nullopt, read), why);
  if (!conflict) return fail(why);
  if (conflict->status != 409) {
    return fail("the stale change answered " + std::to_string(conflict->status) + ", not 409: " + conflict->body);
  }
  const std::optional<Viewer> afterConflict = pagesOf(priya, why);
  if (!afterConflict) return fail(why);

  std::ofstream js(out + "/access.js");
  js << ".pragma library\n// Written by pelk-access-drive from the gateway stand-in; do not edit.\n"
     << "var now = " << now << "\n"
     << "var driveName = \"Harbour Films\"\n"
     << "var sharedBy = " << jsText(sharedBy) << "\n"
     << "var owner = " << viewerJs(*owner) << "\n"
     << "var member = "
     << viewerJs(*member, ",\n  change: { person: \"id_max\", level: \"view\", status: " +
                              std::to_string(conflict->status) + ", body: " + jsText(conflict->body) +
                              ",\n  drive: " + jsText(afterConflict->drivePage) + " }")
     << "\n"
     << "var guest = " << viewerJs(*guest) << "\n";
  return js ? 0 : fail("cannot write " + out + "/access.js");
}
