// BoardRow: one save on the activity board, as the application is shown it: the file's name, where
// its save stands (a state word and a sentence for the person), its size and, while it lands, the
// staging record whose counts say how much of it the drive already has.
//
// Thread-safety: a plain value; done() takes the staging record's lock (and its progress
// record's) for its read, so a caller may hold a lock of its own that comes before them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "smb/adapter/staging/stager.h"

namespace pelk::smb::adapter {

// Kept: the file the save was for is gone from the drive, so the copy is kept for the person.
// Unlanded: a copy kept for the person of a save that never reached the drive (its run or its
// handle ended before the commit, or it was parked with nothing to land it); the drive's file is
// still there, without these changes, so the application must not say it is gone.
enum class RowState : uint8_t { Finishing, Waiting, Full, Unsure, Kept, Unlanded };

// "finishing", "waiting", "full", "unsure", "kept" or "unlanded": the word the file carries.
std::string_view state_word(RowState state);
// Kept and Unlanded: rows of a copy kept on this device, which stay until the copy is gone.
inline bool keeps_a_copy(RowState state) { return state == RowState::Kept || state == RowState::Unlanded; }

// The sentences a landing's row carries while it cannot land.
inline constexpr std::string_view kDaemonNotAnswering = "PELK Drive is not answering";
inline constexpr std::string_view kDriveTurnedItDown = "the drive turned it down for now";
inline constexpr std::string_view kDiskFull = "this Mac's disk is full";
inline constexpr std::string_view kAnswerLost = "Your copy is safe on this device; PELK is finishing it";

struct BoardRow {
  std::string name;      // the file's display name
  std::string detail;    // a sentence for the person, or a kept copy's path as text
  RowState state = RowState::Finishing;
  uint64_t total = 0;    // the save's size in bytes
  SharedStager progress; // the landing's staging record; none on kept rows

  // The bytes the drive has: the larger of the staged end and the commit's progress, never above
  // total; total when the row has no staging record.
  uint64_t done() const;
};

}  // namespace pelk::smb::adapter
