/*
 * Reads the gateway's JSON bodies into typed rows and pages, and sorts a finished request's status
 * and body into one Answer. Small field readers throw on a missing or wrongly typed field, the row
 * and page readers are built from them, and one wrapper turns a throw into an empty result, so a
 * page is taken whole or not at all. Refusals are read in two separate passes, so one bad half
 * does not cost the other. The rest converts dates and masks ids in logged paths.
 */
#include "app/account/people_wire.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/account/internet_date.h"
#include "platform/unicode.h"

namespace pelk::app::account::PeopleWire {
namespace {

using nlohmann::json;

// Names the key or part that did not fit. It is caught in read together with the JSON library's
// own exceptions, so it never leaves this namespace.
struct Mismatch : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const json& member(const json& j, const char* key) {
  if (!j.is_object() || !j.contains(key)) throw Mismatch(key);
  return j.at(key);
}

// A key left out and a key set to null count the same. On a value that is not an object contains
// answers false, so callers check is_object first; otherwise an array would read as an object with
// nothing set.
bool absent(const json& j, const char* key) { return !j.contains(key) || j.at(key).is_null(); }

std::string text(const json& j, const char* key) {
  const json& v = member(j, key);
  if (!v.is_string()) throw Mismatch(key);
  return v.get<std::string>();
}

// Optional means it may be missing, not that it may be of another type: a number here still
// throws.
std::optional<std::string> optText(const json& j, const char* key) {
  if (absent(j, key)) return std::nullopt;
  return text(j, key);
}

std::optional<bool> optBool(const json& j, const char* key) {
  if (absent(j, key)) return std::nullopt;
  const json& v = j.at(key);
  if (!v.is_boolean()) throw Mismatch(key);
  return v.get<bool>();
}

// A number written as 3.0 is parsed as floating point and so is rejected.
int64_t whole(const json& j, const char* key) {
  const json& v = member(j, key);
  if (!v.is_number_integer()) throw Mismatch(key);
  return v.get<int64_t>();
}

const json& array(const json& j, const char* key) {
  const json& v = member(j, key);
  if (!v.is_array()) throw Mismatch(key);
  return v;
}

// A missing list stays distinct from an empty one, and a single entry that is not a string rejects
// the whole list.
std::optional<std::vector<std::string>> optTexts(const json& j, const char* key) {
  if (absent(j, key)) return std::nullopt;
  std::vector<std::string> out;
  for (const json& v : array(j, key)) {
    if (!v.is_string()) throw Mismatch(key);
    out.push_back(v.get<std::string>());
  }
  return out;
}

// Only identity_id and reason are required; a row without the others is still read.
DriveRow driveRow(const json& j) {
  if (!j.is_object()) throw Mismatch("drive row");
  return DriveRow{text(j, "identity_id"), optText(j, "name"), optText(j, "email"), optText(j, "role"),
                  optText(j, "level"), text(j, "reason"), optBool(j, "suspended"), optText(j, "grant_id"),
                  optText(j, "granted_level"), optText(j, "granted_by"), optText(j, "granted_by_name"),
                  optText(j, "granted_at"), optText(j, "expires_at"), optBool(j, "ended")};
}

DrivePage drivePage(const json& j) {
  DrivePage page;
  page.driveID = text(j, "drive_id");
  page.whoCanOpen = optText(j, "who_can_open");
  // The team may be missing, but once it is there its member count is required.
  if (!absent(j, "team")) {
    const json& t = j.at("team");
    if (!t.is_object()) throw Mismatch("team");
    page.team = DriveTeam{optText(t, "level"), whole(t, "members")};
  }
  const json& you = member(j, "you");
  if (!you.is_object()) throw Mismatch("you");
  page.you = DriveYou{text(you, "identity_id"), optText(you, "role"),         optText(you, "level"),
                      optText(you, "reason"),   optText(you, "expires_at"),   optTexts(you, "may_add"),
                      optBool(you, "may_add_guests")};
  // One unreadable row throws and so rejects the whole page, rather than showing a list with
  // somebody missing.
  for (const json& row : array(j, "people")) page.people.push_back(driveRow(row));
  return page;
}

OrgRow orgRow(const json& j) {
  if (!j.is_object()) throw Mismatch("organisation row");
  return OrgRow{text(j, "identity_id"),  optText(j, "name"),           optText(j, "email"),
                text(j, "role"),         optBool(j, "suspended"),      optText(j, "suspended_at"),
                optBool(j, "can_make_links"), optText(j, "joined_at")};
}

OrgPage orgPage(const json& j) {
  OrgPage page;
  page.orgID = text(j, "org_id");
  const json& you = member(j, "you");
  if (!you.is_object()) throw Mismatch("you");
  page.you = OrgYou{text(you, "identity_id"), text(you, "role"), optBool(you, "may_change_people"),
                    optBool(you, "may_change_admins")};
  for (const json& row : array(j, "people")) page.people.push_back(orgRow(row));
  return page;
}

struct Said {
  std::optional<std::string> error, reason;
};

Said said(const json& j) {
  if (!j.is_object()) throw Mismatch("refusal");
  return Said{optText(j, "error"), optText(j, "reason")};
}

std::optional<DriveRow> current(const json& j) {
  if (!j.is_object()) throw Mismatch("refusal");
  if (absent(j, "current")) return std::nullopt;
  return driveRow(j.at("current"));
}

// Each code point of UTF-8 text (ill-formed bytes read as U+FFFD).
template <class F>
bool everyScalar(std::string_view utf8, F f) {
  const std::u16string units = platform::utf8_to_utf16(utf8);
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    // A surrogate pair is joined and its second half skipped by the inner increment: D83D DC68
    // gives 0x10000 + 0xF400 + 0x68 = U+1F468. Without this the test would see two halves instead
    // of one character.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    if (!f(c)) return false;
  }
  return true;
}

// Covers both a body that is not JSON and one of the wrong shape; the caller cannot tell them
// apart.
template <class T, class F>
std::optional<T> read(std::string_view body, F f) {
  try {
    json j = json::parse(body);
    return f(j);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<DrivePage> readDrivePage(std::string_view body) { return read<DrivePage>(body, drivePage); }
std::optional<DriveRow> readDriveRow(std::string_view body) { return read<DriveRow>(body, driveRow); }
std::optional<OrgPage> readOrgPage(std::string_view body) { return read<OrgPage>(body, orgPage); }
std::optional<OrgRow> readOrgRow(std::string_view body) { return read<OrgRow>(body, orgRow); }

// The body is parsed twice so that an unreadable current row still leaves the error and reason,
// and the other way round. A body that is not JSON gives a Refusal with nothing set.
Refusal decodeRefusal(std::string_view body) {
  Said words = read<Said>(body, said).value_or(Said{});
  // The outer optional is empty when the row cannot be read, the inner one when there is none;
  // both end as no row.
  return Refusal{std::move(words.error), std::move(words.reason),
                 read<std::optional<DriveRow>>(body, current).value_or(std::nullopt)};
}

std::optional<std::chrono::system_clock::time_point> parseDate(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  auto date = readInternetDate(*text);
  if (!date) return std::nullopt;
  // Fractions are dropped downwards, so 10.7 seconds becomes 10.
  return std::chrono::floor<std::chrono::seconds>(*date);
}

// No date becomes a JSON null, a value that can be sent in a body, unlike a key left out.
json dateValue(std::optional<std::chrono::system_clock::time_point> date) {
  if (!date) return nullptr;
  return internetDateText(*date);
}

std::string pathForLog(std::string_view path) {
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const std::string_view piece = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    // "/v1/drives/7F3a/people" becomes "/v1/drives/:id/people". The version needs its own
    // exception because a digit fails the letter test, and the empty piece before the first slash
    // passes because it has no character to fail.
    const bool kept = piece == "v1" || everyScalar(piece, [](char32_t c) { return c == U'-' || platform::is_lowercase(c); });
    out += kept ? std::string(piece) : std::string(":id");
    if (slash == std::string_view::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

// Failed carries its status along, so a request that got no HTTP answer reads "failed 0".
std::string Answer::logToken() const {
  struct Word {
    std::string operator()(const Ok&) const { return "ok"; }
    std::string operator()(const Conflict&) const { return "409"; }
    std::string operator()(const Refused&) const { return "refused"; }
    std::string operator()(const Failed& f) const { return "failed " + std::to_string(f.status); }
    std::string operator()(Bare b) const {
      switch (b) {
        case Bare::offline: return "offline";
        case Bare::signIn: return "401";
        case Bare::freshSignIn: return "403 fresh_sign_in";
        case Bare::unavailable: return "404 no route";
      }
      return "";
    }
  };
  return std::visit(Word{}, value);
}

// A 2xx body is handed on unread, for the caller to parse with the reader it needs. For other
// statuses the refusal's words matter only where a case below uses them.
Answer readPeopleAnswer(std::string_view method, long status, std::string_view body, const std::string& gone) {
  if (status >= 200 && status < 300) return Answer{Answer::Ok{std::string(body)}};
  Refusal refused = decodeRefusal(body);
  std::optional<std::string> reason;
  // A reason counts only beside an error other than "not_found". A DELETE answered 404 with
  // "not_found" therefore gives the caller's gone text, even if the body holds a reason.
  if (refused.error && *refused.error != "not_found" && refused.reason && !refused.reason->empty())
    reason = refused.reason;
  switch (status) {
    case 401:
      return Answer{Answer::Bare::signIn};
    case 403:
      if (refused.error == "fresh_sign_in") return Answer{Answer::Bare::freshSignIn};
      return Answer{Answer::Refused{reason.value_or("That isn’t yours to change.")}};
    case 409:
      // The row is empty when the body had none or it could not be read, so users of a Conflict
      // must allow for that.
      return Answer{Answer::Conflict{refused.current}};
    case 422:
      if (reason) return Answer{Answer::Refused{*reason}};
      return Answer{Answer::Failed{422}};
    case 404:
      // For a read, 404 means unavailable whatever the body says; for a change it is a refusal
      // with words to show.
      if (method == "GET") return Answer{Answer::Bare::unavailable};
      return Answer{Answer::Refused{reason.value_or(gone)}};
    default:
      return Answer{Answer::Failed{status}};
  }
}

}  // namespace pelk::app::account::PeopleWire
