// FileHarness: plays the server core and the share backend for File handles over one served drive,
// so that a test, a bench or a driver program can open, write, flush and close files through
// their handles without SMB in between. It builds one share's parts over the drive's socket (the
// scratch folder where the daemon reads staged copies, the link on a clock of the caller's
// choice, open-file reports without a report task, a board when asked, a runtime for landings
// and pre-staging, the blocking pool), opens items as the backend does (the one-writer rule, the
// save still landing a writer starts from, the staging mark of a fresh copy), calls the handle's
// slots on the runtime and waits for them, and drops handles as the core discards them.
//
// Thread-safety: any threads. Handles must end before the harness does; its end settles every
// landing still registered, then stops the runtime.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/thread_pool.hpp>

#include "platform/clock.h"
#include "platform/result.h"
#include "smb/adapter/file/file.h"
#include "smb/server/runtime/locked.h"
#include "smb/server/runtime/timer_clock.h"

namespace pelk::smb::adapter {

struct HarnessSetup {
  std::string drive_socket;
  // One of the daemon's stage roots; the share's scratch folder is made in it under the last eight
  // characters of the drive id, where the daemon looks for staged copies and intents.
  std::string stage_root;
  std::string drive_id;
  std::string share_name = "work";
  std::shared_ptr<TimerClock> clock;        // the link's and the board's; the steady clock when none
  platform::NanosClock seen_clock;          // when kept copies were noted; monotonic when none
  std::optional<std::string> board_path;    // the `landings` file; none: no board
  std::optional<VolumeIcon> icon;           // listed at the root; none lists no icon
  uint64_t capabilities = 0;                // 0: the daemon's own word (op 15)
  size_t runtime_threads = 2;
  size_t blocking_threads = 2;
  platform::FlushFn flush = nullptr;        // the handles' full flush; none: the device's own
};

// How an existing item is opened: for reading only, for writing in place, or truncated.
enum class OpenAs : uint8_t { Read, Write, Truncate };

class FileHarness {
 public:
  static Result<std::unique_ptr<FileHarness>, std::string> start(HarnessSetup setup);
  ~FileHarness();
  FileHarness(const FileHarness&) = delete;
  FileHarness& operator=(const FileHarness&) = delete;

  // --- Opening, as the share backend does -----------------------------------------------------
  // An existing item (a folder always opens read-only). A second writer of a file is Sharing.
  SmbResult<std::unique_ptr<File>> open(uint64_t id, OpenAs as);
  // The share root as the backend describes it ("pelkbench", id 0, a folder), read-only.
  std::unique_ptr<File> root();
  // A new file `name` in the folder `parent`, made on the drive; its copy holds the whole (empty)
  // content from the start.
  SmbResult<std::unique_ptr<File>> create(uint64_t parent, const std::string& name);

  // --- The core's calls, each waited for --------------------------------------------------------
  template <class T>
  T run(asio::awaitable<T> work);
  void run(asio::awaitable<void> work);
  SmbResult<Bytes> read(File& file, uint64_t offset, uint32_t length) { return run(file.read(offset, length)); }
  SmbResult<uint32_t> write(File& file, uint64_t offset, std::span<const uint8_t> bytes) {
    return run(file.write(offset, bytes));
  }
  SmbResult<void> flush(File& file) { return run(file.flush()); }
  SmbResult<void> truncate(File& file, uint64_t size) { return run(file.truncate(size)); }
  SmbResult<DirEntry> stat(File& file) { return run(file.stat()); }
  SmbResult<void> set_times(File& file, FileTimes times) { return run(file.set_times(times)); }
  SmbResult<void> close(std::unique_ptr<File> file);
  void close_on_teardown(std::unique_ptr<File> file);
  // The core discards an open without a CLOSE: the handle's end alone.
  void drop(std::unique_ptr<File> file) { file.reset(); }

  // Whether a writer holds the file (its reservation not released yet).
  bool reserved(uint64_t id);
  // Waits until every landing of the file has ended.
  void await_landed(uint64_t id);

  const std::shared_ptr<const FileShare>& share() const { return share_; }
  const SaveParts& parts() const { return share_->parts; }
  Daemon& link() const { return *share_->parts.link; }
  const std::shared_ptr<Seen>& seen() const { return share_->seen; }
  const std::string& scratch_folder() const { return share_->parts.pool->folder(); }
  asio::any_io_executor runtime() { return runtime_.get_executor(); }

 private:
  explicit FileHarness(size_t runtime_threads) : runtime_(runtime_threads) {}
  // Takes the one-writer key; Sharing when it is taken.
  SmbResult<Reservations> reserve(const std::string& key);

  asio::thread_pool runtime_;
  std::shared_ptr<FileShare> own_;
  std::shared_ptr<const FileShare> share_;
  Locked<std::set<std::string>> writers_;
};

template <class T>
T FileHarness::run(asio::awaitable<T> work) {
  std::promise<T> answer;
  std::future<T> ready = answer.get_future();
  asio::co_spawn(
      runtime_, [&]() -> asio::awaitable<void> { answer.set_value(co_await std::move(work)); }, asio::detached);
  return ready.get();
}

}  // namespace pelk::smb::adapter
