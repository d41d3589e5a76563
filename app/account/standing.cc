/*
 * Builds the request for a device's standing, turns the reply into a typed answer, and reduces a
 * read standing to one outcome for the wait. The HTTP status is judged before the body, and rows
 * are gathered into a local list that is returned only once every row has passed, so a partial
 * list never gets out.
 */
#include "app/account/standing.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace pelk::app::account {

ControlPlane::Call standingCall(const std::string& deviceID) {
  return {"GET", "/v1/devices/" + deviceID + "/standing", {}};
}

StandingAnswer readStanding(long status, std::string_view body) {
  if (status == 404) return {StandingAnswer::RouteMissing{}};
  if (status == 401) return {StandingAnswer::Refused{}};
  if (status != 200) return {StandingAnswer::Unreadable{"HTTP " + std::to_string(status)}};
  const StandingAnswer undecoded{StandingAnswer::Unreadable{"a standing that did not decode"}};
  // With exceptions off, malformed text parses to a discarded value, which is not an object and so
  // ends as undecoded.
  const nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (!j.is_object() || !j.contains("orgs") || !j["orgs"].is_array()) return undecoded;
  const StandingAnswer badRow{StandingAnswer::Unreadable{"a standing row missing a field"}};
  StandingAnswer::Orgs read;
  for (const nlohmann::json& row : j["orgs"]) {
    if (!row.is_object()) return undecoded;
    auto has = [&](const char* key, nlohmann::json::value_t type) {
      auto it = row.find(key);
      return it != row.end() && it->type() == type;
    };
    using V = nlohmann::json::value_t;
    if (!has("org_id", V::string) || !has("state", V::string) || !has("own_approvers", V::array) ||
        !has("team_approvers", V::boolean)) {
      return badRow;
    }
    Standing::Org org;
    for (const nlohmann::json& name : row["own_approvers"]) {
      if (!name.is_string()) return badRow;
      org.ownApprovers.push_back(name.get<std::string>());
    }
    org.id = row["org_id"].get<std::string>();
    org.state = row["state"].get<std::string>();
    org.teamApprovers = row["team_approvers"].get<bool>();
    // Optional fields: a missing name or one of another type leaves the default from Standing::Org
    // in place and does not spoil the row.
    if (has("name", V::string)) org.name = row["name"].get<std::string>();
    if (has("role", V::string)) org.role = row["role"].get<std::string>();
    read.orgs.push_back(std::move(org));
  }
  return {std::move(read)};
}

StandingOutcome outcomeOf(const Standing& standing) {
  using K = StandingOutcome::Kind;
  const auto& orgs = standing.orgs;
  // Must come before the all_of test below, which is true for an empty list and would report a
  // decline.
  if (orgs.empty()) return {K::noOrganization};
  if (std::any_of(orgs.begin(), orgs.end(), [](const Standing::Org& o) { return o.state == "approved"; })) {
    return {K::approved};
  }
  if (std::all_of(orgs.begin(), orgs.end(), [](const Standing::Org& o) { return o.state == "declined"; })) {
    return {K::declined, orgs.size() == 1 ? std::optional<std::string>(orgs[0].name) : std::nullopt};
  }
  return {K::waiting};
}

}  // namespace pelk::app::account
