#include "tools/gateway-standin/desktop_gateway.h"

#include "tools/gateway-standin/browser_pages.h"

namespace pelk::standin {
namespace {

bool split(const std::string& text, std::string& left, std::string& right) {
  const size_t at = text.find('=');
  if (at == std::string::npos || at == 0 || at + 1 == text.size()) return false;
  left = text.substr(0, at);
  right = text.substr(at + 1);
  return true;
}

}  // namespace

bool read_desktop_argument(int argc, char** argv, int& i, DesktopGateway& into) {
  const std::string flag = argv[i];
  if (flag != "--person" && flag != "--org" && flag != "--drive") return false;
  if (i + 1 >= argc) return false;
  const std::string value = argv[++i];
  if (flag == "--org") {
    into.org_name = value;
    return !value.empty();
  }
  if (flag == "--person") return split(value, into.email, into.name);
  DesktopGateway::Drive drive;
  if (!split(value, drive.id, drive.name)) return false;
  into.drives.push_back(std::move(drive));
  return true;
}

void desktop_options(Options& options) {
  // Committed keys are the authority's to write on layout 2: the drive's own credential reads.
  options.storage_layout = 2;
  options.scope = "object-read-only";
  options.workspace = true;
  options.pages = BrowserPages{{kDesktopIdentity}, {kDesktopOrg}};
}

void arrange_desktop(Standin& standin, const DesktopGateway& gateway) {
  Person person;
  person.identity_id = kDesktopIdentity;
  person.email = gateway.email;
  person.name = gateway.name;
  standin.add_person(std::move(person));
  standin.add_org(kDesktopOrg, gateway.org_name);
  standin.add_member(kDesktopOrg, kDesktopIdentity, "owner");
  // Whoever approves on the approvals page is the team's admin: with a teammate who can approve,
  // a waiting computer is told so and asks after its standing every few seconds; alone in the
  // organisation its owner's first computer would be told nobody can approve it and ask once a
  // minute, so an approval on the page would reach it up to a minute late.
  Person approver;
  approver.identity_id = kDesktopApprover;
  approver.email = "approvals@pelkdrive.test";
  approver.name = "The approvals page";
  standin.add_person(std::move(approver));
  standin.add_member(kDesktopOrg, kDesktopApprover, "admin");
  for (const DesktopGateway::Drive& d : gateway.drives) standin.add_drive(kDesktopOrg, d.id, d.name);
  standin.set_sign_in_config(SignInConfig{"standin-client", standin.base() + kSignInPage});
}

}  // namespace pelk::standin
