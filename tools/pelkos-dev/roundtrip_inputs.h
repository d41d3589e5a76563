// What `pelkos-dev roundtrip` checks before it touches anything: the file to commit, the drive root
// (the round trip evicts every block of the drive it opens, so it only runs on a drive of its own),
// and the drive key setting.
//
// Thread-safety: plain functions; drive_key_from reads no environment itself.
#pragma once

#include <cstdint>
#include <string>

#include "daemon/core/sealing/cipher/derive.h"
#include "platform/result.h"

namespace pelk::dev {

// The setting that names the drive key, as 64 hex digits.
inline constexpr const char* kDriveKeySetting = "PELKOS_DEV_DRIVE_KEY";

// The size of the regular file at `path`, or the sentence saying why it cannot be committed.
Result<uint64_t, std::string> file_to_commit(const std::string& path);
// Makes `root` (0700) when it is missing; refuses anything but an empty folder.
Result<void, std::string> fresh_root(const std::string& root);
// The key from the setting's value (nullptr when unset: a random key for this run). `chosen` says
// whether the setting gave it.
Result<cipher::Key, std::string> drive_key_from(const char* setting, bool* chosen);

}  // namespace pelk::dev
