// The bodies of the people and access changes, as the people sender writes them: JSON objects
// whose keys are the gateway's. An absent end or grant is written as JSON null (the gateway reads
// null as "none", while a missing key would leave its current value); an absent sign-in token is
// left out.
//
// Thread-safety: pure.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/services/settings/people/person_access.h"
#include "app/services/settings/model/who_can_open.h"

namespace pelk::app::views {

// {"identity_ids": [...], "level", "expires_at"}: POST /v1/drives/{drive}/people.
nlohmann::json addPeopleBody(const std::vector<std::string>& identityIDs, DriveAccess level,
                             std::optional<PeopleDate> ends);
// {"level", "expires_at", "expect_grant_id"}: PATCH /v1/drives/{drive}/people/{identity}.
nlohmann::json changeAccessBody(DriveAccess level, std::optional<PeopleDate> ends,
                                const std::optional<std::string>& expectGrantID);
// {"who_can_open": "team" or "added"}: PUT /v1/drives/{drive}/who-can-open.
nlohmann::json whoCanOpenBody(WhoCanOpen who);
// {"role"} and "sign_in_token" when one is given: PATCH /v1/orgs/{org}/people/{identity}.
nlohmann::json roleBody(TeamRole role, const std::optional<std::string>& signInToken);

}  // namespace pelk::app::views
