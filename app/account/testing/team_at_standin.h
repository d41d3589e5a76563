// Ana and Bo at the gateway stand-in, for suites about one organisation: both people, added once
// per suite, and for each case a new organisation "Team" under an id of its own, Ana its owner
// and Bo a member, so no case sees what an earlier one left there.
// Thread-safety: the test's thread.
#pragma once

#include <string>

#include "tools/gateway-standin/standin.h"

namespace pelk::app::account::testing {

inline void addAnaAndBo(standin::Standin& gateway) {
  gateway.add_person({"id_ana", "ana@example.test", std::string("Ana"), {}, {}, {}, {}});
  gateway.add_person({"id_bo", "bo@example.test", std::string("Bo"), {}, {}, {}, {}});
}

// Answers the new organisation's id.
inline std::string newTeam(standin::Standin& gateway) {
  static int made = 0;
  const std::string org = "org-team-" + std::to_string(++made);
  gateway.add_org(org, "Team");
  gateway.add_member(org, "id_ana", "owner");
  gateway.add_member(org, "id_bo", "member");
  return org;
}

// Gus, who joins the teams of newTeamWithGuest as a Guest; added once per suite, after Ana and Bo.
inline void addGus(standin::Standin& gateway) {
  gateway.add_person({"id_gus", "gus@example.test", std::string("Gus Oyelaran"), {}, {}, {}, {}});
}

// A new team as newTeam makes it, with Gus its Guest; answers its id.
inline std::string newTeamWithGuest(standin::Standin& gateway) {
  const std::string org = newTeam(gateway);
  gateway.add_member(org, "id_gus", "guest");
  return org;
}

}  // namespace pelk::app::account::testing
