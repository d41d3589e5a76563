// The stand-in as a usable gateway for the program on a person's own desktop (tools/try): one
// person, the owner of one organisation with the drives given (and an admin, who approves on the
// approvals page), layout-2 credentials with a
// workspace (so saves publish), and the browser pages: the program's sign-in page at "/sign-in"
// and the approvals page, since a new computer waits for approval.
// Thread-safety: arrange before anything else speaks to the stand-in.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/gateway-standin/standin.h"

namespace pelk::standin {

struct DesktopGateway {
  std::string email = "you@pelkdrive.test";
  std::string name = "You";
  std::string org_name = "My team";
  struct Drive {
    std::string id, name;
  };
  std::vector<Drive> drives;
};

inline constexpr const char* kDesktopIdentity = "id_you";
inline constexpr const char* kDesktopOrg = "org-mine";
// The team's admin the approvals page approves as.
inline constexpr const char* kDesktopApprover = "id_approvals";

// Reads "--person EMAIL=NAME", "--org NAME" and "--drive ID=NAME" (any number) at argv[i],
// moving i past what it took; false for anything else, or a value missing or without its "=".
bool read_desktop_argument(int argc, char** argv, int& i, DesktopGateway& into);

// The options' credentials and pages for this gateway.
void desktop_options(Options& options);
// The person, the organisation and its drives, and the sign-in configuration naming the
// stand-in's own sign-in page.
void arrange_desktop(Standin& standin, const DesktopGateway& gateway);

}  // namespace pelk::standin
