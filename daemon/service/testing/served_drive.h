// A real drive (its own SQLite index and cache in a temporary folder) opened the way the daemon
// opens one and served through the dispatcher, for the tests of per-drive operations. The mounts'
// open-file reports are made by the test, and the journal's long poll runs on a clock the test moves.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "daemon/core/index/index.h"
#include "daemon/service/dispatch/dispatcher.h"
#include "daemon/service/tree/registry_open_files.h"
#include "daemon/service/tree/tree_ops.h"
#include "daemon/service/wire/put.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::testing {

// Files held open as a mount reports them, into the drive's own registry: each hold is one more
// reporting session, and the files with a save under way are one session's report, replaced whole.
class ReportedOpens final : public tree::RegistryOpenFiles {
 public:
  explicit ReportedOpens(service::Daemon& drive) : drive_(drive) {}
  void hold(int64_t id, uint8_t modes);
  void saving_now(const std::vector<int64_t>& ids);

 private:
  service::Daemon& drive_;
  uint64_t next_session_ = 1;
  std::vector<int64_t> saving_;
};

// Time that moves only when the journal's poll pauses; `on_pause` runs at each pause (after the
// time moved), so a test can change the drive while a poll waits.
struct PollTime {
  std::chrono::steady_clock::time_point now{};
  std::chrono::milliseconds paused{0};
  int pauses = 0;
  std::function<void()> on_pause;
  tree::PollClock clock();
};

class ServedDrive {
 public:
  ServedDrive();

  // Sends one request to the drive's slot through the dispatcher.
  wire::OpResult ask(uint8_t op, const wire::Bytes& body = {});
  // The text of a failure, "(success)" for a reply.
  static std::string error_of(const wire::OpResult& r);
  // The main index connection, for setting up and checking what the operations did.
  index::Index& ix();
  service::Daemon& drive() { return *drive_; }
  service::Fleet& fleet() { return *fleet_; }
  // Makes a folder or an empty file under parent directly in the index.
  int64_t folder(int64_t parent, const std::string& name);
  int64_t file(int64_t parent, const std::string& name);

  StderrCapture log;  // every line the drive's operations say
  std::unique_ptr<ReportedOpens> opens;
  PollTime time;

 private:
  TempDir dir_;
  std::shared_ptr<service::Daemon> drive_;
  std::unique_ptr<service::Fleet> fleet_;
  std::unique_ptr<service::Dispatcher> dispatcher_;
};

// Request bodies: integers big-endian, texts with their u16 length.
struct BodyOf {
  wire::Bytes bytes;
  BodyOf& u8(uint8_t v) { wire::put_u8(bytes, v); return *this; }
  BodyOf& u32(uint32_t v) { wire::put_u32(bytes, v); return *this; }
  BodyOf& u64(uint64_t v) { wire::put_u64(bytes, v); return *this; }
  BodyOf& text(const std::string& s);
  // A text length with no text behind it.
  BodyOf& u16_cut() { wire::put_u16(bytes, 4); return *this; }
  BodyOf& raw(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); return *this; }
  operator const wire::Bytes&() const { return bytes; }
};

}  // namespace pelk::testing
