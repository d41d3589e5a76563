/*
 * Builds the JSON bodies for people and access changes, turning levels, roles and dates into their
 * wire values.
 */
#include "app/services/settings/people/people_bodies.h"

namespace pelk::app::views {

using account::PeopleWire::dateValue;

nlohmann::json addPeopleBody(const std::vector<std::string>& identityIDs, DriveAccess level,
                             std::optional<PeopleDate> ends) {
  // Each inner pair starts with a string, which makes nlohmann::json read the braces as an object
  // and not an array.
  return {{"identity_ids", identityIDs}, {"level", std::string(rawValue(level))}, {"expires_at", dateValue(ends)}};
}

nlohmann::json changeAccessBody(DriveAccess level, std::optional<PeopleDate> ends,
                                const std::optional<std::string>& expectGrantID) {
  // Both arms of the conditional must have one type, hence the explicit json around the null.
  return {{"level", std::string(rawValue(level))},
          {"expires_at", dateValue(ends)},
          {"expect_grant_id", expectGrantID ? nlohmann::json(*expectGrantID) : nlohmann::json(nullptr)}};
}

nlohmann::json whoCanOpenBody(WhoCanOpen who) {
  return {{"who_can_open", who == WhoCanOpen::everyone ? "team" : "added"}};
}

nlohmann::json roleBody(TeamRole role, const std::optional<std::string>& signInToken) {
  nlohmann::json body{{"role", std::string(rawValue(role))}};
  if (signInToken) body["sign_in_token"] = *signInToken;
  return body;
}

}  // namespace pelk::app::views
