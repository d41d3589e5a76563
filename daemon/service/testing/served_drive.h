// A real drive (its own SQLite index and cache in a temporary folder) opened the way the daemon
// opens one (its record, cache, fetch pool and index connections) and served through the
// dispatcher, for the tests of per-drive operations. Files are made in its index or committed
// through its cache; with a store endpoint its static credential names that store, and its blocks
// can be shipped there and then dropped from the cache, so reads must fetch them back. The mounts'
// open-file reports are made by the test, and the journal's long poll runs on a clock the test moves.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "daemon/core/index/blocks/install.h"
#include "daemon/core/index/index.h"
#include "daemon/service/serve/dispatch/dispatcher.h"
#include "daemon/service/read/tree/registry_open_files.h"
#include "daemon/service/read/tree/tree_ops.h"
#include "daemon/service/serve/wire/put.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"
#include "testing/varied_bytes.h"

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
  struct Options {
    std::string name = "Studio";  // the drive's label in its log lines
    std::optional<std::string> store_endpoint;
    uint64_t budget_mb = 64;
    size_t workers = 2;
  };
  ServedDrive();
  explicit ServedDrive(Options options);
  // A drive named "Reads" with a larger cache, on the store when one is given.
  explicit ServedDrive(std::optional<std::string> store_endpoint, uint64_t budget_mb = 512);
  ~ServedDrive();

  // Sends one request to the drive's slot through the dispatcher.
  wire::OpResult ask(uint8_t op, const wire::Bytes& body = {});
  // The dispatcher itself, for requests the caller makes whole (a connection's own number) and for
  // the end of a connection.
  service::Dispatcher& dispatcher() { return *dispatcher_; }
  // The text of a failure, "(success)" for a reply.
  static std::string error_of(const wire::OpResult& r);
  // The main index connection, for setting up and checking what the operations did.
  index::Index& ix();
  service::Daemon& drive() { return *drive_; }
  std::shared_ptr<service::Daemon> shared() { return drive_; }
  // The fleet of this one drive, for the fleet operations' own calls.
  service::Fleet& fleet() { return *fleet_; }
  std::string root() const { return dir_.join("drive"); }
  // Makes a folder or an empty file under parent directly in the index.
  int64_t folder(int64_t parent, const std::string& name);
  int64_t folder(const std::string& name) { return folder(0, name); }
  int64_t file(int64_t parent, const std::string& name);
  // The same as `ask`, with the body as bytes.
  wire::OpResult request(uint8_t op, const std::vector<uint8_t>& body) { return ask(op, body); }

  // A new file in the root folder holding the bytes, or of `size` zero bytes, committed through
  // the cache; answers its id.
  int64_t commit(const std::string& name, const std::string& bytes);
  int64_t commit_zeros(const std::string& name, uint64_t size);
  // The file's content replaced; answers its new content version.
  uint64_t replace(int64_t id, const std::string& bytes);
  uint64_t version(int64_t id);
  // Ships every dirty block to the store.
  void ship();
  // Ships, then drops every block from the cache.
  void ship_and_evict();
  // Drops the shipped block that holds the file's first byte, so the file is partly here.
  void drop_first_block(int64_t id);
  // Moves the file's blocks out of this Mac's store onto the attached storage disk's, where a save
  // that spilled or a move leaves them.
  void put_on_disk(int64_t id);
  // The same for blocks named by their hashes (those of a save still being staged, say).
  void put_blocks_on_disk(const std::vector<index::Hash>& hashes);

  StderrCapture log;  // every line the drive's operations say
  std::unique_ptr<ReportedOpens> opens;
  PollTime time;

 private:
  int64_t commit_from(const index::Install& target, const std::string& path);

  TempDir dir_;
  TempDir scratch_;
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

// Big-endian u64s, the way request bodies carry them.
std::vector<uint8_t> u64s(std::initializer_list<uint64_t> values);
// Bytes [from, from + n) of the text, as a reply body carries them.
std::vector<uint8_t> bytes_of(const std::string& s, size_t from = 0, size_t n = std::string::npos);

}  // namespace pelk::testing
