/*
 * Reads the sampled blocks from the store, tries to open them, and boils the outcomes down to one
 * reason for rejecting a snapshot, or none. check_samples spreads check_sampled_block over
 * threads, and judge_samples weighs the verdicts it returns. Missing and damaged blocks are
 * verdicts, but other store failures come back as errors, so a dropped connection is not mistaken
 * for a bad snapshot.
 */
#include "daemon/core/durability/snapshot/sampled_blocks.h"

#include "platform/log.h"
#include "platform/threads.h"

namespace pelk::snapshot {

Result<SampleVerdict, StoreError> check_sampled_block(Store& store, const cipher::Cipher& cipher, const Sample& s) {
  using Kind = SampleVerdict::Kind;
  // Checked before the casts below: an offset of -1 would turn into 2^64-1, and a length above
  // 2^32-1 would lose its high bits.
  if (s.offset < 0 || s.sealed_len < 0 || s.sealed_len > 4294967295LL)
    return SampleVerdict{Kind::Damaged, s.okey + ": location " + std::to_string(s.offset) + "+" +
                                            std::to_string(s.sealed_len) + " is not a byte range"};
  auto bytes = store.get_range(s.okey, static_cast<uint64_t>(s.offset), static_cast<uint32_t>(s.sealed_len));
  if (!bytes) {
    const StoreError& e = bytes.error();
    if (e.kind == StoreError::Kind::Missing) return SampleVerdict{Kind::Gone, {}};
    if (e.kind == StoreError::Kind::Content) return SampleVerdict{Kind::Damaged, e.text()};
    return Err(e);
  }
  if (!cipher.open(s.hash, *bytes)) return SampleVerdict{Kind::Damaged, s.okey + ": a sampled block does not open"};
  return SampleVerdict{Kind::Sound, {}};
}

Result<std::vector<SampleVerdict>, StoreError> check_samples(Store& store, const cipher::Cipher& cipher,
                                                             const std::vector<Sample>& samples) {
  // Sized up front so that each call assigns only its own element; nothing is appended or moved
  // while the threads run.
  std::vector<std::optional<Result<SampleVerdict, StoreError>>> answers(samples.size());
  platform::run_on_threads(samples.size(),
                           [&](size_t i) { answers[i] = check_sampled_block(store, cipher, samples[i]); });
  std::vector<SampleVerdict> verdicts;
  verdicts.reserve(samples.size());
  for (auto& a : answers) {
    // Scanning by index makes the reported error independent of which thread failed first.
    if (!*a) return Err(a->error());
    verdicts.push_back(std::move(*a).value());
  }
  return verdicts;
}

std::optional<std::string> judge_samples(std::string_view body_key, const std::vector<SampleVerdict>& verdicts) {
  size_t damaged = 0, gone = 0;
  const std::string* first_damage = nullptr;
  for (const SampleVerdict& v : verdicts) {
    if (v.kind == SampleVerdict::Kind::Damaged) {
      if (damaged++ == 0) first_damage = &v.damage;
    } else if (v.kind == SampleVerdict::Kind::Gone) {
      ++gone;
    }
  }
  const std::string n = std::to_string(verdicts.size());
  // Damage is judged first, so one damaged block rejects the snapshot even when the others are
  // gone.
  if (damaged > 0)
    return std::to_string(damaged) + " of " + n + " sampled blocks are damaged on the backend (first: " +
           *first_damage + "): this snapshot does not describe this backend's data";
  // Without the empty check, 0 gone of 0 verdicts would count as all gone and reject an index that
  // has nothing to sample.
  if (!verdicts.empty() && gone == verdicts.size()) return "none of " + n + " sampled blocks exist on the backend";
  if (gone > 0)
    log_line("pelkos: index snapshot " + std::string(body_key) + ": " + std::to_string(gone) + " of " + n +
             " sampled payloads are gone from the backend; blocks inside them cannot be read");
  return std::nullopt;
}

}  // namespace pelk::snapshot
