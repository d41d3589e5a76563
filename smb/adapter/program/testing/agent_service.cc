#include "smb/adapter/program/testing/agent_service.h"

#include <sys/stat.h>

#include "platform/files.h"
#include "platform/text.h"

namespace pelk::smb::adapter::testing {

AgentService::AgentService(const std::string& home, std::vector<std::string> env)
    : places_(platform::Places::for_home(home)), port_(free_loopback_port()) {
  env.insert(env.begin(), {"PATH=/usr/bin:/bin", "HOME=" + home, "PELK_SMB_PORT=" + std::to_string(port_)});
  service_ = std::make_unique<RunningService>(std::vector<std::string>{}, env, home, platform::join(home, "smb.err"),
                                              places_.adapter_log());
}

std::string AgentService::ready_line(const std::string& share) const {
  return "pelkDrive share: localhost:" + std::to_string(port_) + "/" + share + ", ";
}

std::string AgentService::ready_prefix() const { return "pelkDrive share: localhost:" + std::to_string(port_) + "/"; }

std::string AgentService::share_list() const {
  auto text = platform::read_file(platform::join(places_.support(), "smb-shares"));
  return text.ok() ? *text : std::string("(no smb-shares)");
}

std::string AgentService::password() const {
  auto text = platform::read_file(platform::join(places_.group(), "smb/pass"));
  return text.ok() ? std::string(platform::trim_white_space(*text)) : std::string();
}

int mode_bits(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

unsigned long inode_of(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<unsigned long>(st.st_ino) : 0;
}

}  // namespace pelk::smb::adapter::testing
