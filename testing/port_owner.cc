/*
 * Collects the inodes of the sockets listening at the address, then looks for one of them among
 * the process's open descriptors.
 */
#include "testing/port_owner.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace pelk::testing {

bool listens_at(pid_t pid, in_addr_t address, uint16_t port) {
  // The table prints the address's bytes as this machine reads a 32-bit word, the port in hex.
  char local[32];
  uint32_t raw = 0;
  std::memcpy(&raw, &address, sizeof raw);
  std::snprintf(local, sizeof local, "%08X:%04X", raw, static_cast<unsigned>(port));
  std::set<std::string> sockets;
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, at, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> at >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    // State 0A is LISTEN; the name is built in the form a descriptor's link under /proc shows.
    if (at == local && state == "0A") sockets.insert("socket:[" + inode + "]");
  }
  if (sockets.empty()) return false;
  std::error_code ec;
  // A process whose folder cannot be opened yields no entries, so the answer is false.
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code link_ec;
    const auto target = std::filesystem::read_symlink(fd.path(), link_ec);
    if (!link_ec && sockets.count(target.string()) > 0) return true;
  }
  return false;
}

}  // namespace pelk::testing
