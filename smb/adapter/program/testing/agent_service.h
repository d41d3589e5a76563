// AgentService: pelkos-smb started as the login agent starts it (no arguments) over a home
// folder, on a free loopback port (or one it chooses itself); its lines are read from adapter.log in the home's support
// folder, and its share list and password from where the application reads them.
//
// Thread-safety: one test thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "smb/adapter/program/testing/running_service.h"

namespace pelk::smb::adapter::testing {

class AgentService {
 public:
  AgentService(const std::string& home, std::vector<std::string> env = {});
  // Without PELK_SMB_PORT, as the login agent runs it: the service chooses its port and records
  // it, and port() reads the record. Only where 14459 is the test's own (a network namespace).
  static std::unique_ptr<AgentService> choosing_port(const std::string& home, std::vector<std::string> env = {});

  RunningService& service() { return *service_; }
  // The port given, or (choosing) the one the service recorded in smb/port; -1 before it has.
  int port() const;
  const platform::Places& places() const { return places_; }
  // "pelkDrive share: localhost:{port}/{share}, "
  std::string ready_line(const std::string& share) const;
  // "pelkDrive share: localhost:{port}/", whichever the share; whichever the port when choosing.
  std::string ready_prefix() const;
  // The bytes of smb-shares, and the share password the service keeps.
  std::string share_list() const;
  std::string password() const;

 private:
  AgentService(const std::string& home, std::vector<std::string> env, bool choosing);

  platform::Places places_;
  int port_;  // 0 when the service chooses
  std::unique_ptr<RunningService> service_;
};

// The file's permission bits, or -1 when it cannot be examined (links are not followed).
int mode_bits(const std::string& path);
// The file's inode number, or 0: a list replaced by a rename has a new one.
unsigned long inode_of(const std::string& path);

}  // namespace pelk::smb::adapter::testing
