// Checking another Mac's version of a file before it is applied: that its sealed committed row is
// the object the feed named, published by the device the feed names, that it opens with this
// drive's key as exactly this file at exactly this version, and that its content is well formed.
// A wrong object is refused after one hash, before anything is decrypted. Nothing is written
// anywhere: the caller decides what a refusal means.
//
// Thread-safety: a pure function; any number of threads may verify at once with one identity.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "daemon/core/publication/adopt/got.h"
#include "daemon/core/publication/adopt/scope.h"
#include "daemon/core/publication/adopt/source.h"
#include "daemon/core/publication/manifest/committed.h"
#include "platform/result.h"

namespace pelk::adopt {

// The opened row, or the sentence of the first check it fails.
Result<manifest::CommittedRow, std::string> verify(const Identity& identity, const Change& change,
                                                   std::span<const uint8_t> sealed);

// Whether a row opened for a key is the change's own. Two changes may name one key (a head whose
// key is another file's manifest, copied or pointed at); it opens as one of them at most, and the
// other must be refused with its own reason, never applied with the first one's manifest. None, or
// the sentence of the refusal.
std::optional<std::string> not_its_row(const Change& change, const manifest::CommittedRow& row);

// Why a change cannot be applied from what fetching its key gave: verification's refusal, or a row
// that is not the change's own. None for a row that is; a failed fetch refuses nothing (the caller
// waits for it or moves on).
std::optional<std::string> refusal_of(const Change& change, const Got& got);

}  // namespace pelk::adopt
