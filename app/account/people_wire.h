// The people and access answers: the drive and organisation pages with their rows, a refusal, and
// the one outcome every people request reads into. Keys are snake_case on the wire; optional
// fields may be missing or null, and keys not listed are ignored.
// Thread-safety: values and pure readers.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace pelk::app::account::PeopleWire {

struct DriveRow {
  std::string identityID;
  std::optional<std::string> name, email, role, level;
  std::string reason;
  std::optional<bool> suspended;
  std::optional<std::string> grantID, grantedLevel, grantedBy, grantedByName, grantedAt, expiresAt;
  std::optional<bool> ended;
  bool operator==(const DriveRow&) const = default;
};

struct DriveTeam {
  std::optional<std::string> level;
  int64_t members = 0;
  bool operator==(const DriveTeam&) const = default;
};

struct DriveYou {
  std::string identityID;
  std::optional<std::string> role, level, reason, expiresAt;
  std::optional<std::vector<std::string>> mayAdd;
  std::optional<bool> mayAddGuests;
  bool operator==(const DriveYou&) const = default;
};

struct DrivePage {
  std::string driveID;
  std::optional<std::string> whoCanOpen;
  std::optional<DriveTeam> team;
  DriveYou you;
  std::vector<DriveRow> people;
  bool operator==(const DrivePage&) const = default;
};

struct OrgRow {
  std::string identityID;
  std::optional<std::string> name, email;
  std::string role;
  std::optional<bool> suspended;
  std::optional<std::string> suspendedAt;
  std::optional<bool> canMakeLinks;
  std::optional<std::string> joinedAt;
  bool operator==(const OrgRow&) const = default;
};

struct OrgYou {
  std::string identityID;
  std::string role;
  std::optional<bool> mayChangePeople, mayChangeAdmins;
  bool operator==(const OrgYou&) const = default;
};

struct OrgPage {
  std::string orgID;
  OrgYou you;
  std::vector<OrgRow> people;
  bool operator==(const OrgPage&) const = default;
};

struct Refusal {
  std::optional<std::string> error, reason;
  std::optional<DriveRow> current;
  bool operator==(const Refusal&) const = default;
};

// The records, or none when the body is not JSON of that shape (a required key missing, a wrong
// type anywhere).
std::optional<DrivePage> readDrivePage(std::string_view body);
std::optional<DriveRow> readDriveRow(std::string_view body);
std::optional<OrgPage> readOrgPage(std::string_view body);
std::optional<OrgRow> readOrgRow(std::string_view body);

// A refusal's body read in two passes that stand apart: "error" and "reason" (both absent when the
// body is not an object of texts there), then "current" (absent when it is not a whole row), so a
// broken row never hides the error word beside it. Never fails.
Refusal decodeRefusal(std::string_view body);

// The gateway's date text: none for no text, an empty one or one that is not an internet
// date-time; a fraction of a second is dropped.
std::optional<std::chrono::system_clock::time_point> parseDate(const std::optional<std::string>& text);
// A date as a body writes it: "YYYY-MM-DDTHH:MM:SSZ" in UTC, or JSON null for none.
nlohmann::json dateValue(std::optional<std::chrono::system_clock::time_point> date);

// A path as the people log writes it, ids left out: every piece between slashes that is not "v1",
// empty, or made only of lowercase letters (any script) and "-" becomes ":id", so
// /v1/drives/7f3a/people reads /v1/drives/:id/people.
std::string pathForLog(std::string_view path);

// The outcome of a people request.
struct Answer {
  struct Ok {
    std::string body;
    bool operator==(const Ok&) const = default;
  };
  struct Conflict {
    std::optional<DriveRow> current;
    bool operator==(const Conflict&) const = default;
  };
  struct Refused {
    std::string sentence;
    bool operator==(const Refused&) const = default;
  };
  struct Failed {
    long status = 0;  // 0 when no answer came
    bool operator==(const Failed&) const = default;
  };
  enum class Bare { offline, signIn, freshSignIn, unavailable };
  std::variant<Ok, Conflict, Refused, Failed, Bare> value;
  bool operator==(const Answer&) const = default;

  // The short word of log lines: "ok", "409", "refused", "failed " + status, "offline", "401",
  // "403 fresh_sign_in", "404 no route".
  std::string logToken() const;
};

// The outcome of an HTTP answer to a people request of `method`; `gone` is the caller's sentence
// for a thing that is no longer there.
Answer readPeopleAnswer(std::string_view method, long status, std::string_view body, const std::string& gone);

}  // namespace pelk::app::account::PeopleWire
