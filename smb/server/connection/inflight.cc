/*
 * Schedules one connection's frames: enqueue classifies a frame, admit moves what may start from
 * queue_ to running_, and finished and detach loosen what is running. Neither of those two starts
 * anything, so admit has to be called again after them. admit also records which frames wait
 * behind a commit, and the interim methods rely on that mark, so they see the state as of the last
 * admit. For interims the order is interims_due, prepare_interim, then answer_waiting.
 */
#include "smb/server/connection/inflight.h"

#include <algorithm>

#include "smb/server/runtime/timer_clock.h"

namespace pelk::smb {
namespace {

constexpr int64_t nanos(std::chrono::milliseconds d) { return std::chrono::nanoseconds(d).count(); }
constexpr int64_t kFirstInterim = nanos(kFirstInterimAfter);
constexpr int64_t kInterimAgain = nanos(kInterimAgainAfter);
constexpr int64_t kOfferAgain = nanos(kOfferAgainAfter);

bool share_any(const std::vector<FileId>& a, const std::vector<FileId>& b) {
  return std::any_of(a.begin(), a.end(), [&](const FileId& f) { return std::find(b.begin(), b.end(), f) != b.end(); });
}

void earliest(std::optional<int64_t>& wake, int64_t t) {
  if (!wake || t < *wake) wake = t;
}

}  // namespace

std::optional<Smb2Header> answerable(std::span<const uint8_t> frame) {
  auto parsed = Smb2Header::parse(frame);
  if (!parsed) return std::nullopt;
  switch (parsed->header.command) {
    case Command::Negotiate:
    case Command::SessionSetup:
    case Command::Cancel:
    case Command::Echo:
    case Command::ChangeNotify:
      return std::nullopt;
    default:
      return parsed->header;
  }
}

void Inflight::enqueue(Bytes frame, std::optional<Busy> busy) {
  queued_bytes_ += frame.size();
  Queued q;
  q.seq = next_seq_++;
  // The size, admission and tree are all taken from the frame before it is moved into the entry.
  q.admission = Admission::of_frame(frame);
  q.tree = first_tree_of(frame);
  q.queued_at_nanos = now_();
  q.busy = std::move(busy);
  q.frame = std::move(frame);
  queue_.push_back(std::move(q));
}

// Light frames may pass each other in the queue when they share no open. A close is light only
// while its open is in read_only_opens_; an open missing from the set just makes its close keep
// arrival order.
bool Inflight::light(const Admission& a) const {
  const auto* f = a.as<Admission::Files>();
  if (!f) return false;
  switch (f->kind) {
    case Admission::FilesKind::Listing:
    case Admission::FilesKind::ReadOnlyOpen:
      return true;
    case Admission::FilesKind::Close:
      return read_only_opens_.count(OpenRef{f->tree, f->file}) != 0;
    default:
      return false;
  }
}

size_t Inflight::running_reads_of(const FileId& f) const {
  return static_cast<size_t>(std::count_if(running_.begin(), running_.end(), [&](const auto& r) {
    const auto* read = r.second.admission.template as<Admission::Read>();
    return read && read->file == f;
  }));
}

// Forgets read-only opens that the starting frame may end or change: a tree or exclusive frame
// clears them all, a close removes its own, and a general frame removes those whose files it
// names.
void Inflight::bookkeep_start(const Admission& a) {
  if (a.is<Admission::Tree>() || a.is<Admission::Exclusive>()) {
    read_only_opens_.clear();
    return;
  }
  const auto* f = a.as<Admission::Files>();
  if (!f) return;
  if (f->kind == Admission::FilesKind::Close) {
    read_only_opens_.erase(OpenRef{f->tree, f->file});
  } else if (f->kind == Admission::FilesKind::General) {
    std::erase_if(read_only_opens_, [&](const OpenRef& o) {
      return std::find(f->files.begin(), f->files.end(), o.file) != f->files.end();
    });
  }
}

std::vector<Admitted> Inflight::admit() {
  std::vector<Admitted> started;
  size_t i = 0;
  while (i < queue_.size() && running_.size() < kMaxRunningFrames) {
    Queued& entry = queue_[i];
    bool blocked = false;
    bool behind_commit = false;
    for (const auto& [id, r] : running_) {
      // Reads hold back no other frame, running here or queued in the loop below, so a write can
      // start while reads of the same open run.
      if (r.admission.is<Admission::Read>()) continue;
      if (entry.admission.waits_for(r.admission)) {
        blocked = true;
        if (r.admission.is<Admission::Detached>()) behind_commit = true;
      }
    }
    for (size_t j = 0; j < i; ++j) {
      const Queued& before = queue_[j];
      if (before.admission.is<Admission::Read>()) continue;
      // A listing of one open thus passes a listing of another that is stuck behind a commit. This
      // applies to queued frames only; a conflict with a running frame still blocks.
      if (light(entry.admission) && light(before.admission) &&
          !share_any(entry.admission.file_ids(), before.admission.file_ids())) {
        continue;
      }
      if (entry.admission.waits_for(before.admission)) {
        blocked = true;
        // The mark is passed on: a frame waiting for a queued frame that itself waits for a commit
        // is behind that commit too.
        if (before.behind_commit) behind_commit = true;
      }
    }
    // Running reads were skipped above, so the limit per open is applied here: with 16 running,
    // the 17th stays queued.
    if (const auto* read = entry.admission.as<Admission::Read>()) {
      if (running_reads_of(read->file) >= kMaxReadsOfOneOpen) blocked = true;
    }
    entry.behind_commit = blocked && behind_commit;
    if (blocked) {
      ++i;
      continue;
    }
    Admitted a;
    a.task_id = next_task_id_++;
    a.entry = std::move(entry);
    // Erasing invalidates the entry reference, so the code below uses a.entry. The index stays put
    // because the next queued frame now sits at i.
    queue_.erase(queue_.begin() + static_cast<long>(i));
    queued_bytes_ -= a.entry.frame.size();
    bookkeep_start(a.entry.admission);
    if (const auto* f = a.entry.admission.as<Admission::Files>(); f && f->kind == Admission::FilesKind::ReadOnlyOpen) {
      a.read_only_marker = f->tree;
    }
    running_.emplace(a.task_id, Running{a.entry.admission, {}, a.entry.tree});
    started.push_back(std::move(a));
  }
  return started;
}

void Inflight::set_abort(uint64_t task_id, AbortHandle abort) {
  if (auto it = running_.find(task_id); it != running_.end()) it->second.abort = std::move(abort);
}

void Inflight::finished(uint64_t task_id, std::optional<OpenRef> read_only_open) {
  // Recorded before the next admit, so a queued CLOSE of this open already counts as light there.
  if (read_only_open) read_only_opens_.insert(*read_only_open);
  running_.erase(task_id);
}

void Inflight::detach(uint64_t task_id) {
  auto it = running_.find(task_id);
  if (it == running_.end()) return;
  // Only a Files admission turns into Detached; reads, tree barriers and exclusives keep theirs,
  // and an unknown id is ignored.
  if (auto* f = it->second.admission.as<Admission::Files>()) {
    it->second.admission = Admission{Admission::Detached{f->files, f->tree}};
  }
}

// Aborted reads stay in running_ and keep their slots until finished is called for them. A read
// whose abort handle has not been set yet is not aborted.
void Inflight::cancel_reads() {
  std::erase_if(queue_, [](const Queued& q) { return q.admission.is<Admission::Read>(); });
  queued_bytes_ = 0;
  for (const Queued& q : queue_) queued_bytes_ += q.frame.size();
  for (auto& [id, r] : running_) {
    if (r.admission.is<Admission::Read>() && r.abort) r.abort();
  }
}

const Admission* Inflight::running_admission(uint64_t task_id) const {
  auto it = running_.find(task_id);
  return it == running_.end() ? nullptr : &it->second.admission;
}

std::vector<InterimDue> Inflight::interims_due() const {
  std::vector<InterimDue> due;
  const int64_t now = now_();
  for (const Queued& q : queue_) {
    // The bound is inclusive: a frame queued at 0 ms is not due at 249 ms but is due at 250 ms.
    if (q.interim || !q.behind_commit || now < q.queued_at_nanos + kFirstInterim) continue;
    if (auto header = answerable(q.frame)) due.push_back(InterimDue{q.seq, *header});
  }
  return due;
}

void Inflight::prepare_interim(uint64_t seq, Bytes bytes, uint64_t async_id) {
  for (Queued& q : queue_) {
    // Due at once, so the next answer_waiting offers it. An interim already present is kept, and
    // with it its first AsyncId.
    if (q.seq == seq && !q.interim) q.interim = Interim{std::move(bytes), now_(), async_id, true};
  }
}

std::optional<int64_t> Inflight::answer_waiting(InterimPort& port) {
  std::optional<int64_t> wake;
  const int64_t now = now_();
  for (Queued& q : queue_) {
    // Once made, an interim is repeated for as long as the frame stays queued, even if the frame
    // is no longer behind a commit.
    if (q.interim) {
      Interim& i = *q.interim;
      if (now >= i.next_send_nanos && !i.bytes.empty()) {
        const Offered r = port.offer(i.bytes);
        // The unsent flag makes the port hear of the answer once, at the first offer taken, and
        // not at the repeats.
        if (r == Offered::Sent && i.unsent) {
          i.unsent = false;
          if (auto header = answerable(q.frame)) port.answered(*header, i.async_id);
        }
        // Only a full channel is tried again soon: an offer refused at 250 ms is repeated at 300
        // ms, and one taken then comes again at 15300 ms.
        i.next_send_nanos = now + (r == Offered::Full ? kOfferAgain : kInterimAgain);
      }
      // An interim with empty bytes is never offered and sets no wake time, yet its presence keeps
      // interims_due from naming the frame again.
      if (!i.bytes.empty()) earliest(wake, i.next_send_nanos);
      continue;
    }
    if (q.behind_commit && answerable(q.frame)) earliest(wake, q.queued_at_nanos + kFirstInterim);
  }
  return wake;
}

}  // namespace pelk::smb
