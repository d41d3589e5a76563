// The command line of the test server program: what it serves and how.
//   --port N                 0 (the default) lets the kernel pick; the program prints the port
//   --user NAME --password P the one user; without it every share is public
//   --share NAME=DIR[,ro][,streams][,copy][,by-id]   repeatable
//   --delay OP=MS, --fault OP=STATUS                 repeatable; every share's backend
//   --max-read N, --max-write N, --threads N, --log LEVEL
// OP is a backend operation in lower case with dashes (open, list-dir, unlink-id, ...); STATUS is
// an error kind (not-found, access-denied, ...) or its NT status in hex (0xC0000022).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "smb/protocol/smb_error.h"
#include "smb/server/runtime/smb_log.h"
#include "smb/server/testing/operation_script.h"

namespace pelk::smb::testing {

struct ShareOption {
  std::string name;
  std::string dir;
  bool read_only = false;
  bool streams = false;
  bool copy = false;
  bool by_id = false;
};

struct TestServerOptions {
  uint16_t port = 0;
  std::optional<std::string> user;
  std::optional<std::string> password;
  std::vector<ShareOption> shares;
  std::vector<std::pair<BackendOp, std::chrono::milliseconds>> delays;
  std::vector<std::pair<BackendOp, SmbError>> faults;
  std::optional<uint32_t> max_read;
  std::optional<uint32_t> max_write;
  unsigned threads = 2;
  LogLevel log = LogLevel::Info;
};

// The options, or the sentence saying which argument is wrong.
Result<TestServerOptions, std::string> parse_test_server_options(const std::vector<std::string>& args);

}  // namespace pelk::smb::testing
