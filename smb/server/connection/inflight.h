// Inflight: one connection's frames that wait for admission and the frames running as tasks. It
// decides which queued frame may start (never one that conflicts with a running frame or with an
// earlier queued one), keeps at most 256 frames and 16 reads of one open running, and answers
// frames kept waiting behind a committing request with an interim STATUS_PENDING.
// Thread-safety: none; the connection's reader alone owns it, on the connection's strand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "smb/protocol/header.h"
#include "smb/protocol/reader.h"
#include "smb/server/connection/admission.h"
#include "smb/server/connection/busy.h"

namespace pelk::smb {

inline constexpr size_t kMaxRunningFrames = 256;
inline constexpr size_t kMaxReadsOfOneOpen = 16;

// The interim STATUS_PENDING already made for a queued frame.
struct Interim {
  Bytes bytes;
  int64_t next_send_nanos = 0;
  uint64_t async_id = 0;
  // No offer of it has been taken yet.
  bool unsent = true;
};

struct Queued {
  // Names the entry while it is queued.
  uint64_t seq = 0;
  Bytes frame;
  Admission admission;
  int64_t queued_at_nanos = 0;
  TreeRef tree;
  std::optional<Interim> interim;
  std::optional<Busy> busy;
  bool behind_commit = false;
};

// A frame the caller is to start now as task `task_id`.
struct Admitted {
  uint64_t task_id = 0;
  Queued entry;
  // For a read-only open: the tree the task reports its open in.
  std::optional<TreeRef> read_only_marker;
};

// How the writer channel took an offer that does not wait.
enum class Offered { Sent, Full, Closed };

// What answer_waiting needs of the connection.
struct InterimPort {
  std::function<Offered(Bytes)> offer;
  // The first offer of the interim for this header was taken.
  std::function<void(const Smb2Header&, uint64_t async_id)> answered;
};

// A queued frame whose interim is due to be made.
struct InterimDue {
  uint64_t seq = 0;
  Smb2Header header;
};

// The first header of a frame the reader may answer with an interim: not NEGOTIATE,
// SESSION_SETUP, CANCEL, ECHO or CHANGE_NOTIFY.
std::optional<Smb2Header> answerable(std::span<const uint8_t> frame);

class Inflight {
 public:
  using AbortHandle = std::function<void()>;

  explicit Inflight(std::function<int64_t()> now_nanos) : now_(std::move(now_nanos)) {}

  void enqueue(Bytes frame, std::optional<Busy> busy);
  // Takes from the queue every frame that may start now and records each as running; the caller
  // starts them in order and hands each its abort handle.
  std::vector<Admitted> admit();
  void set_abort(uint64_t task_id, AbortHandle abort);
  // A task ended, with the read-only open it made, if any.
  void finished(uint64_t task_id, std::optional<OpenRef> read_only_open);
  // The task started committing: its lane no longer holds back what does not share its opens.
  void detach(uint64_t task_id);
  // Drops queued reads and aborts running ones.
  void cancel_reads();
  // The frames kept 250 ms behind a commit that have no interim yet; the caller makes each one
  // (with the next AsyncId) and hands it back with prepare_interim before answer_waiting.
  std::vector<InterimDue> interims_due() const;
  void prepare_interim(uint64_t seq, Bytes bytes, uint64_t async_id);
  // Offers interims that are due; gives the time of the next one due, if any.
  std::optional<int64_t> answer_waiting(InterimPort& port);

  size_t queued_bytes() const { return queued_bytes_; }
  size_t queued() const { return queue_.size(); }
  size_t running() const { return running_.size(); }
  bool has_running(uint64_t task_id) const { return running_.count(task_id) != 0; }
  const Admission* running_admission(uint64_t task_id) const;

 private:
  struct Running {
    Admission admission;
    AbortHandle abort;
    TreeRef tree;
  };
  bool light(const Admission& a) const;
  size_t running_reads_of(const FileId& f) const;
  void bookkeep_start(const Admission& a);

  std::function<int64_t()> now_;
  std::deque<Queued> queue_;
  std::map<uint64_t, Running> running_;
  std::set<OpenRef> read_only_opens_;
  size_t queued_bytes_ = 0;
  uint64_t next_task_id_ = 1;
  uint64_t next_seq_ = 1;
};

}  // namespace pelk::smb
