/*
 * Starts the service as a child over a home folder and reads back what it leaves there. The
 * constructors settle the places, the port and the environment first and create the RunningService
 * last, because creating it spawns the program. The accessors reread their file on each call, so a
 * test can poll them while the service runs.
 */
#include "smb/adapter/program/testing/agent_service.h"

#include <sys/stat.h>

#include "platform/files.h"
#include "platform/text.h"
#include "testing/loopback_port.h"

namespace pelk::smb::adapter::testing {

AgentService::AgentService(const std::string& home, std::vector<std::string> env)
    : AgentService(home, std::move(env), false) {}

AgentService::AgentService(const std::string& home, std::vector<std::string> env, bool choosing)
    : places_(platform::Places::for_home(home)), port_(choosing ? 0 : pelk::testing::free_loopback_port()) {
  // PATH and HOME go ahead of the caller's entries, and a fixed port is appended after them.
  env.insert(env.begin(), {"PATH=/usr/bin:/bin", "HOME=" + home});
  if (!choosing) env.push_back("PELK_SMB_PORT=" + std::to_string(port_));
  service_ = std::make_unique<RunningService>(std::vector<std::string>{}, env, home, platform::join(home, "smb.err"),
                                              places_.adapter_log());
}

std::unique_ptr<AgentService> AgentService::choosing_port(const std::string& home, std::vector<std::string> env) {
  return std::unique_ptr<AgentService>(new AgentService(home, std::move(env), true));
}

int AgentService::port() const {
  if (port_ != 0) return port_;
  auto text = platform::read_file(platform::join(places_.group(), "smb/port"));
  if (!text.ok()) return -1;
  // The record must be a decimal number in port range: 14459 is returned as it stands, while 70000
  // parses but gives -1, as a missing file does.
  const std::optional<uint64_t> port = platform::parse_decimal_u64(platform::trim_white_space(*text));
  return port && *port <= 65535 ? static_cast<int>(*port) : -1;
}

std::string AgentService::ready_line(const std::string& share) const {
  return "pelkDrive share: localhost:" + std::to_string(port()) + "/" + share + ", ";
}

// When the service chooses, the prefix ends at "localhost:", so it can be awaited before smb/port
// exists.
std::string AgentService::ready_prefix() const {
  return "pelkDrive share: localhost:" + (port_ != 0 ? std::to_string(port_) + "/" : std::string());
}

std::string AgentService::share_list() const {
  auto text = platform::read_file(platform::join(places_.support(), "smb-shares"));
  return text.ok() ? *text : std::string("(no smb-shares)");
}

std::string AgentService::password() const {
  auto text = platform::read_file(platform::join(places_.group(), "smb/pass"));
  return text.ok() ? std::string(platform::trim_white_space(*text)) : std::string();
}

int mode_bits(const std::string& path) {
  // The mask drops the file type: a regular file with st_mode 0100600 gives 0600.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

unsigned long inode_of(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<unsigned long>(st.st_ino) : 0;
}

}  // namespace pelk::smb::adapter::testing
