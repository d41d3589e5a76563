// The organization as the team's settings tabs know it: its settings (name, the defaults for new
// drives and devices, how many devices a Guest may use, the link rules, its Admins, its activity
// log and its plan), one entry of that log, and what a tab's load has come to. All compare equal
// field by field.
//
// Thread-safety: plain values.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/services/settings/model/org_defaults.h"
#include "app/models/link_policy.h"

namespace pelk::app::views {

struct OrgEvent {
  std::string id;
  std::string who;
  std::string what;
  std::chrono::system_clock::time_point at;
  bool operator==(const OrgEvent&) const = default;
};

struct OrgSettings {
  std::string name;
  OrgDefaults defaults;
  std::optional<int64_t> guestDevices;  // none when unknown
  LinkPolicy policy;
  std::vector<std::string> admins;       // by name
  std::optional<std::vector<OrgEvent>> activity;  // none: no log is kept to show
  std::string plan;
  bool operator==(const OrgSettings&) const = default;
};

struct OrgState {
  struct Loaded {
    OrgSettings settings;
    bool operator==(const Loaded&) const = default;
  };
  struct Failed {
    std::string sentence;
    bool operator==(const Failed&) const = default;
  };
  struct Loading {
    bool operator==(const Loading&) const = default;
  };
  std::variant<Loaded, Failed, Loading> value = Loading{};
  bool operator==(const OrgState&) const = default;
};

}  // namespace pelk::app::views
