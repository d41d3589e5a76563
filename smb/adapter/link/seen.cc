/*
 * Two maps keyed by folder and folded name back this code: saw_ holds the item and version last
 * seen there, and kept_ holds notices that expire. names_of_ is the reverse index of saw_, from an
 * item to its keys, and both change together under saw_mu_. Reads and saves feed saw_ through
 * saw(), saved() and moved(), and base() reads it back.
 */
#include "smb/adapter/link/seen.h"

#include <fmt/format.h>

#include "daemon/core/index/names/name_key.h"
#include "platform/log.h"

namespace pelk::smb::adapter {
namespace {

// Compared with > before the insert, so the map can reach 100,000 entries; the next saw() then
// clears it.
constexpr size_t kMostNames = 99'999;
constexpr int64_t kKeptFor = 60'000'000'000;  // ns

}  // namespace

Seen::Key Seen::key(uint64_t folder, std::string_view name) { return {folder, names::fold::key(name)}; }

void Seen::record(Key key, SeenVersion seen) {
  // The key is copied here because the index insert at the end still needs it and moves it.
  auto [it, fresh] = saw_.try_emplace(key, seen);
  if (!fresh) {
    if (it->second.item != seen.item) {
      // This lookup cannot miss: an item that saw_ names has an index set holding that key, and a
      // set is dropped once empty.
      auto names = names_of_.find(it->second.item);
      names->second.erase(key);
      if (names->second.empty()) names_of_.erase(names);
    }
    it->second = seen;
  }
  names_of_[seen.item].insert(std::move(key));
}

// The index goes first, since it is found through the entry that the last line destroys.
void Seen::forget(std::map<Key, SeenVersion>::iterator it) {
  auto names = names_of_.find(it->second.item);
  names->second.erase(it->first);
  if (names->second.empty()) names_of_.erase(names);
  saw_.erase(it);
}

void Seen::saw(uint64_t folder, std::string_view name, uint64_t item, uint64_t version) {
  Key k = key(folder, name);
  std::lock_guard g(saw_mu_);
  if (saw_.size() > kMostNames) {
    log_line(fmt::format("pelkos-smb: forgot what {} names last held; a stale save-over onto one is retained but "
                         "not surfaced until it is read again",
                         saw_.size()));
    saw_.clear();
    names_of_.clear();
  }
  record(std::move(k), SeenVersion{item, version});
}

std::optional<SeenVersion> Seen::base(uint64_t folder, std::string_view name) const {
  const Key k = key(folder, name);
  std::lock_guard g(saw_mu_);
  auto it = saw_.find(k);
  if (it == saw_.end()) return std::nullopt;
  return it->second;
}

void Seen::kept(uint64_t folder, std::string_view name, std::string text) {
  Key k = key(folder, name);
  const int64_t now = clock_();
  std::lock_guard g(kept_mu_);
  std::erase_if(kept_, [&](const auto& entry) { return now - entry.second.at >= kKeptFor; });
  kept_[std::move(k)] = Kept{std::move(text), now, false};
}

void Seen::saved(uint64_t folder, std::string_view name, uint64_t item, uint64_t version) {
  const Key k = key(folder, name);
  {
    std::lock_guard g(kept_mu_);
    kept_.erase(k);
  }
  bool found = false;
  {
    std::lock_guard g(saw_mu_);
    if (auto names = names_of_.find(item); names != names_of_.end()) {
      // Every alias moves on: if item 7 was seen under two names, a save making version 9 sets
      // both to 9.
      for (const Key& named : names->second) saw_.find(named)->second.version = version;
      found = true;
    }
  }
  // saw() locks saw_mu_ itself, and the mutex is not recursive, so this runs after the block above
  // has released it.
  if (!found) saw(folder, name, item, version);
}

void Seen::moved(uint64_t item, uint64_t folder, std::string_view name) {
  Key k = key(folder, name);
  std::lock_guard g(saw_mu_);
  std::optional<SeenVersion> found;
  if (auto names = names_of_.find(item); names != names_of_.end()) {
    // The first of its names in key order stands for it, as a walk of the map would find it.
    found = saw_.find(*names->second.begin())->second;
    // The set is moved into a temporary that lives as long as the loop.
    for (const Key& named : std::set<Key>(std::move(names->second))) saw_.erase(named);
    names_of_.erase(item);
  }
  // If the new name held another item, record() takes it out of that item's index set.
  if (found)
    record(std::move(k), *found);
  else if (auto it = saw_.find(k); it != saw_.end())
    forget(it);
}

std::optional<KeptNotice> Seen::kept_notice(uint64_t folder, std::string_view name) {
  const Key k = key(folder, name);
  const int64_t now = clock_();
  std::lock_guard g(kept_mu_);
  auto it = kept_.find(k);
  // An expired notice is only hidden here; the next kept() removes it.
  if (it == kept_.end() || now - it->second.at >= kKeptFor) return std::nullopt;
  // Copied before told is set, so the first reader gets false and later ones true.
  KeptNotice notice{it->second.text, it->second.told};
  it->second.told = true;
  return notice;
}

size_t Seen::saw_count() const {
  std::lock_guard g(saw_mu_);
  return saw_.size();
}

}  // namespace pelk::smb::adapter
