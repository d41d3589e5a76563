// The drive id in a drive root's `id` file: 26 characters of lower-case Crockford base-32. A root
// without one gets a fresh id minted here, written to `id.tmp` and renamed over `id`, so a crash
// never leaves a half-written id. The top 48 bits of a minted id are the Unix time in
// milliseconds and the low 80 bits come from /dev/urandom; ids minted by one process increase
// strictly, even within one millisecond.
//
// Thread-safety: minting is serialised by a process-wide lock around the last minted value.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/drive_id.h"
#include "platform/result.h"

namespace pelk::service {

using platform::kDriveIdLength;
using platform::valid_drive_id;

// The 128-bit value as a drive id: 5 bits a character from the top, the first one carrying 3.
std::string encode_drive_id(unsigned __int128 value);

// Wall-clock milliseconds, for the time part of a minted id.
using MillisClock = std::function<int64_t()>;

// The root's id, read (white space trimmed) or minted; the error's text is whole.
Result<std::string, std::string> drive_id(const std::string& root, const MillisClock& now = {});

// Writes `id` as the root's id file, through `id.tmp` renamed over it.
Result<void, std::string> write_drive_id(const std::string& root, const std::string& id);

}  // namespace pelk::service
