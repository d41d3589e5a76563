// The suites of a waiting device at the gateway stand-in: one stand-in per suite with the
// organisations Team (an owner, Olu, is there to approve) and Alone (no owner or admin), a person
// of each case's own, and a model rig whose model signs in as that person and waits, its passes run
// on the rig's clock.
// Thread-safety: the GUI thread of the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/account/account_model.h"
#include "app/account/testing/at_standin.h"
#include "app/account/testing/model_rig.h"
#include "platform/desktop/testing/log_capture.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::app::account::testing {

constexpr const char* kTeam = "org-team";    // an owner is there to approve
constexpr const char* kAlone = "org-alone";  // no owner or admin

class WaitingAtStandin : public AtStandin<WaitingAtStandin> {
 public:
  static constexpr const char* kFolder = "account-waiting";
  static void populate() {
    gateway->add_person({"id_owner", "owner@example.test", std::string("Olu"), {}, {}, {}, {}});
    gateway->add_org(kTeam, "Team");
    gateway->add_member(kTeam, "id_owner", "owner");
    gateway->add_org(kAlone, "Alone");
  }

  void setUpCase() override {
    model = rig.make(gateway->base());
  }

  // A person of this case, a member of the organisation; answers the identity id.
  static std::string person(const std::string& org, std::optional<std::string> email = std::nullopt,
                            std::optional<std::string> webSession = std::nullopt) {
    static int made = 0;
    const std::string id = "id_p" + std::to_string(++made);
    gateway->add_person({id, email.value_or(id.substr(3) + "@example.test"), std::nullopt, {}, {}, {}, webSession});
    gateway->add_member(org, id, "member");
    return id;
  }
  // Signed in as the person and waiting, the sign-in's own read of the standing done.
  void waitAs(const std::string& identity) {
    ASSERT_TRUE(rig.signInAt(*model, *gateway, identity));
    ASSERT_TRUE(model->state().waiting()) << model->state().name() << " " << model->note();
    deviceID = model->state().waiting()->deviceID;
    ASSERT_TRUE(spinUntil([&] { return model->standing().has_value(); }));
    gateway->forget_requests();
  }
  // The first pass; answers the pause it chose.
  double firstPass() {
    model->runPasses();
    EXPECT_TRUE(spinUntil([&] { return model->tick() == 1; }));
    return rig.clock->asked.back();
  }
  // Lets the pause run out and the next pass end; answers the pause that pass chose.
  double nextPass(double pause) {
    const int64_t tick = model->tick();
    rig.clock->advance(pause);
    EXPECT_TRUE(spinUntil([&] { return model->tick() == tick + 1; }));
    return rig.clock->asked.back();
  }
  size_t standingReads() { return gateway->requests("devices/{id}/standing").size(); }
  size_t fullChecks() { return gateway->requests("orgs").size(); }

  std::string emailOf(const std::string& identity) { return identity.substr(3) + "@example.test"; }

  desktop::testing::LogCapture log;
  ModelRig rig;
  std::unique_ptr<AccountModel> model;
  std::string deviceID;
};

}  // namespace pelk::app::account::testing
