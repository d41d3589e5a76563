/*
 * Each method holds the one mutex for its whole body and hands results back by value, so a test
 * can script answers on one thread while another makes calls. A switch is logged, then settled by
 * the first that applies: the standing failure, a repeat of a held relocation, the next scripted
 * answer, or success. Success stores a relocation, which later relocations calls report and later
 * switches are checked against.
 */
#include "testing/memory_authority.h"

#include <algorithm>

namespace pelk::testing {

Result<std::vector<compact::Reference>, std::string> MemoryAuthority::references(const std::string& pack) {
  std::lock_guard lock(mu_);
  if (references_fail_) return Err(*references_fail_);
  auto found = references_.find(pack);
  // A pack with no references added gives an empty list, not an error.
  return found == references_.end() ? std::vector<compact::Reference>{} : found->second;
}

Result<compact::SwitchOutcome, std::string> MemoryAuthority::switch_pack(
    const std::string& old_pack, const std::string& new_pack, const std::vector<compact::Range>& ranges,
    const std::vector<compact::Version>& versions) {
  std::lock_guard lock(mu_);
  // Logged before the outcome is known, so switches() also shows calls that failed, were refused
  // or were repeats.
  switches_.push_back(Switch{old_pack, new_pack, ranges, versions});
  if (switches_fail_) return Err(*switches_fail_);
  const compact::Relocation made{old_pack, new_pack, ranges};
  // Checked ahead of the scripted answers so that a repeat uses none up. Versions take no part:
  // the same packs and ranges with other versions still count as a repeat.
  if (std::find(relocations_.begin(), relocations_.end(), made) != relocations_.end()) {
    return compact::SwitchOutcome{};
  }
  // An answer serves one switch and records no relocation. With one refusal queued, the first
  // switch from A to B is refused and the same switch asked again succeeds.
  if (!answers_.empty()) {
    Answer answer = answers_.front();
    answers_.pop_front();
    if (answer.error) return Err(answer.text);
    return compact::SwitchOutcome{answer.text};
  }
  relocations_.push_back(made);
  return compact::SwitchOutcome{};
}

Result<std::vector<compact::Relocation>, std::string> MemoryAuthority::relocations(
    const std::vector<std::string>& packs) {
  std::lock_guard lock(mu_);
  relocation_asks_++;
  if (relocations_fail_) return Err(*relocations_fail_);
  std::vector<compact::Relocation> out;
  // Results follow the order of packs, then the order recorded; a pack listed twice has its
  // relocations returned twice.
  for (const std::string& pack : packs) {
    for (const compact::Relocation& r : relocations_) {
      if (r.old_pack == pack) out.push_back(r);
    }
  }
  return out;
}

void MemoryAuthority::add_reference(const std::string& pack, compact::Reference reference) {
  std::lock_guard lock(mu_);
  references_[pack].push_back(std::move(reference));
}

void MemoryAuthority::add_relocation(compact::Relocation relocation) {
  std::lock_guard lock(mu_);
  relocations_.push_back(std::move(relocation));
}

void MemoryAuthority::answer_next_switch(Answer answer) {
  std::lock_guard lock(mu_);
  answers_.push_back(std::move(answer));
}

void MemoryAuthority::fail_references(std::optional<std::string> text) {
  std::lock_guard lock(mu_);
  references_fail_ = std::move(text);
}

void MemoryAuthority::fail_relocations(std::optional<std::string> text) {
  std::lock_guard lock(mu_);
  relocations_fail_ = std::move(text);
}

void MemoryAuthority::fail_switches(std::optional<std::string> text) {
  std::lock_guard lock(mu_);
  switches_fail_ = std::move(text);
}

std::vector<MemoryAuthority::Switch> MemoryAuthority::switches() const {
  std::lock_guard lock(mu_);
  return switches_;
}

size_t MemoryAuthority::relocation_asks() const {
  std::lock_guard lock(mu_);
  return relocation_asks_;
}

}  // namespace pelk::testing
