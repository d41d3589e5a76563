// Scratch: the local copy of one file open for writing through a share, where every byte a person
// writes stays until its save has landed on the drive. It is owned by the file handle, later by
// the landing of its save, and it ends with `finish` when it goes: removed when nothing is owed,
// left beside its intent when one promises the save, otherwise parked in the recovery folder with
// a note, so the bytes are always somewhere a message names.
//
// Its flags (owed, told saving, outcome unknown, intent written), the file id and the base version
// are atomics that the handle, the landing, the eject hold and recovery read without a lock. The
// fields for the handle and the landing that are set once before the copy is shared (the open-file
// reports, the registration, the seen versions, the earlier landing) are plain members; the
// pre-staging slot and the pending content time have locks of their own.
//
// Thread-safety: as above. `finish` does blocking file work; it runs once, however often called.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "smb/adapter/link/landing.h"
#include "smb/adapter/link/seen.h"
#include "smb/adapter/opens/opens.h"
#include "smb/adapter/scratch/refused_bytes.h"
#include "smb/adapter/scratch/writing.h"
#include "smb/adapter/staging/pre_stage.h"
#include "smb/adapter/staging/stager.h"
#include "smb/server/runtime/async_mutex.h"
#include "smb/server/runtime/locked.h"

namespace pelk::smb::adapter {

// The mark the application leaves in a drive's scratch folder while it ejects the drive's volume.
inline constexpr std::string_view kEjectMark = ".ejecting";
// A mark this old (milliseconds) or older is left over from an eject that is over.
inline constexpr int64_t kEjectMarkFresh = 5000;
// The slots of the recovery folder a copy may be parked in.
inline constexpr int kRecoverySlots = 1000;
// What the note of a save parked with its outcome known says of it.
inline constexpr std::string_view kOwedReason = "the handle ended with the save still owed, so it was never committed.";
inline constexpr std::string_view kOwedNextStep = "It may be partial. Nothing will replay it; decide by hand.";

// Milliseconds since 1970 on the wall clock.
using WallMillis = std::function<int64_t()>;

class Scratch {
 public:
  // The record of an open copy: all flags false, file id and base version 0, no open-file reports,
  // no registration, a new staging session.
  static std::unique_ptr<Scratch> at(platform::Fd file, std::string path, uint64_t parent, std::string name,
                                     std::string recovery, std::string drive);
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  // Aborts the pre-staging task in the slot, if any, then finishes.
  ~Scratch();

  const platform::Fd& file() const { return file_; }
  const std::string& path() const { return path_; }
  // The item's name in its parent folder: shown in every message and kept in the intent.
  const std::string& name() const { return name_; }
  const std::string& drive() const { return drive_; }
  const std::string& recovery() const { return recovery_; }
  uint64_t parent() const { return parent_; }
  const SharedStager& stager() const { return stager_; }
  // Shared with the open-writers map: set while listings should report the copy's length.
  const std::shared_ptr<std::atomic<bool>>& dirty() const { return dirty_; }

  std::atomic<uint64_t> file_id{0};
  std::atomic<uint64_t> base_version{0};  // the drive's content version the save started from

  // The copy holds bytes whose save is owed to the drive.
  std::atomic<bool> owed{false};
  // The open-file reports were told the file is saving.
  std::atomic<bool> told_saving{false};
  // A commit went out and no answer came back: whether it landed is not known.
  std::atomic<bool> outcome_unknown{false};
  // An intent file (".land") stands beside the copy.
  std::atomic<bool> intent_written{false};

  // The share's open-file reports, when the copy tells them it is saving.
  std::shared_ptr<Opens> opens;
  // Taken around a commit and around making the save safe.
  AsyncMutex commit_lock;
  std::shared_ptr<Seen> seen;
  // The running pre-staging task, if the handle's writes started one.
  Locked<std::shared_ptr<PreStaging>> pre_staging;
  // A modification time a client set while the save is owed; the next commit applies it.
  Locked<std::optional<uint64_t>> pending_content_time;
  // The landing of the same file that was still in flight when this copy was opened.
  std::shared_ptr<Landing> earlier_landing;
  // Milliseconds since 1970 of the content, 0 when unknown; and whether a commit has landed whose
  // time on the drive is still to be read into it, which the handle's next status does (a save
  // committed at its close is never asked about again, so it costs the drive no read).
  std::atomic<uint64_t> content_time{0};
  std::atomic<bool> content_time_due{false};
  // The flush-behind task's book-keeping.
  std::atomic<bool> flush_behind_running{false};
  std::atomic<uint64_t> written_since_flush{0};
  // The copy holds the file's current bytes; a write was refused after the daemon kept a copy.
  std::atomic<bool> filled{false};
  std::atomic<bool> refused_after_kept{false};
  // What of this save its writer was told never arrived: while any stands, the save is never
  // committed nor promised, and it is parked saying what it holds.
  Locked<RefusedBytes> refused;
  // The drive's content version of the file this copy's open created (none: the file stood before
  // the open). Set before the copy is shared.
  std::optional<uint64_t> created_at;
  // Told the slot and size of a copy parked with its outcome known: nothing lands such a save by
  // itself, so whoever shows the person the saves kept aside lists it. Set before the copy is shared.
  std::function<void(const Scratch& copy, const std::string& slot, uint64_t size)> on_parked;
  // The copy's place among the link's open writers. Declared after every field the registry
  // reaches through it (owed, pending_content_time), so it leaves the registry before they go.
  std::optional<Writing> writing;

  // Stores the owed flag; with open-file reports, tells them when the saving mode changes.
  void set_dirty(bool owed_now);
  // Withdraws the promise when new bytes arrive after an intent was written: removes the ".land"
  // and flushes the folder. A failure leaves the flag set (the next call tries again) and is
  // answered.
  IoResult<void> unpromise();
  // Whether a save that is owed and has no intent yet came under a fresh eject mark (modified less
  // than 5 s ago, or in the future). A stale mark is removed.
  bool under_eject_mark(const WallMillis& now = platform::wall_millis);
  // Ends the copy (see the top of this file). Every failure is said in a line and never stops it.
  void finish();

 private:
  Scratch(platform::Fd file, std::string path, uint64_t parent, std::string name, std::string recovery,
          std::string drive);
  // Whether the intent the flag stands for is on disk; clears the flag when it is gone.
  bool intent_stands();
  void park();

  platform::Fd file_;
  const std::string path_;
  const std::string name_;
  const std::string drive_;
  const std::string recovery_;
  const uint64_t parent_;
  const SharedStager stager_;
  const std::shared_ptr<std::atomic<bool>> dirty_ = std::make_shared<std::atomic<bool>>(false);
  std::atomic<bool> finished_{false};
};

}  // namespace pelk::smb::adapter
