// Checking sampled blocks against the store, all at once: each sample's sealed bytes are read from
// its payload and must open under the block's hash. A payload that is gone only warns (blocks are
// deleted with their files), but a block that is there and does not open means the copy does not
// describe this store's data.
//
// Thread-safety: check_samples runs one thread per sample; the store must take calls from several
// threads at once and the cipher is immutable.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daemon/core/durability/snapshot/sample.h"
#include "daemon/core/durability/snapshot/store.h"
#include "daemon/core/sealing/cipher/cipher.h"

namespace pelk::snapshot {

struct SampleVerdict {
  enum class Kind { Sound, Gone, Damaged };
  Kind kind = Kind::Sound;
  std::string damage;  // the sentence of a damaged sample
};

// One sample: Damaged for a location that is no byte range, a Content refusal (its sentence) or
// bytes that do not open; Gone for a missing payload; any other store failure is the error.
Result<SampleVerdict, StoreError> check_sampled_block(Store& store, const cipher::Cipher& cipher, const Sample& s);
// Every sample on its own thread (on the calling thread when no thread can be started), the
// verdicts in sample order; the first store failure, in sample order, is the error.
Result<std::vector<SampleVerdict>, StoreError> check_samples(Store& store, const cipher::Cipher& cipher,
                                                             const std::vector<Sample>& samples);
// The rejection reason the verdicts give, or nothing; when some but not all payloads are gone it
// writes "pelkos: index snapshot {key}: {gone} of {n} sampled payloads are gone from the backend;
// blocks inside them cannot be read".
std::optional<std::string> judge_samples(std::string_view body_key, const std::vector<SampleVerdict>& verdicts);

}  // namespace pelk::snapshot
