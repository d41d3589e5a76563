// RefusedBytes: the ranges of a save that its writer sent and was told did not arrive (a write into
// the scratch copy that failed, a full disk above all). Such a save is not the file the writer
// meant: the bytes it holds there are whatever stood before, so it is never committed, never
// promised to land, and is kept aside for the person saying what it holds. A later write that
// covers a refused range again, or a truncation below it, mends it; a save whose every refused
// range was mended is whole again.
//
// Thread-safety: none of its own; the scratch copy keeps it behind a lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "smb/protocol/smb_error.h"

namespace pelk::smb::adapter {

class RefusedBytes {
 public:
  // The write of `count` bytes at `offset` was answered `error` (said as `why`). A refusal of no
  // bytes still counts: its writer was told that what it meant to write did not arrive.
  void refused(uint64_t offset, uint64_t count, SmbError error, std::string why);
  // `count` bytes at `offset` arrived in the copy.
  void arrived(uint64_t offset, uint64_t count);
  // The copy was cut (or grown) to `size` bytes: nothing refused at or past it is owed any more.
  void cut(uint64_t size);

  bool any() const { return !ranges_.empty() || empty_refusal_; }
  // Why the first refusal still standing happened ("" when none stands).
  const std::string& why() const { return why_; }
  // The answer the first refusal still standing was given (a full disk, or another I/O error), to
  // answer again whatever asks this save to be kept; none when none stands.
  const std::optional<SmbError>& error() const { return error_; }
  // What the copy holds, for a person: the bytes that arrived and the ranges that never did, as
  // "bytes 917504 to 3000000 never arrived".
  std::string missing_text() const;
  // The refused bytes still standing.
  uint64_t missing() const;

 private:
  std::map<uint64_t, uint64_t> ranges_;  // start -> end, disjoint and not touching
  bool empty_refusal_ = false;
  std::string why_;
  std::optional<SmbError> error_;
};

}  // namespace pelk::smb::adapter
