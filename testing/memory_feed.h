// A drive's change feed held in memory, for tests of convergence passes: feed pages and heads pages
// answered in the order given (or by a function of the cursor asked), every ask recorded; and the
// manifests other Macs published, sealed with the drive's key and kept under their committed keys
// for the pass's fetcher.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/publication/adopt/fetch_some.h"
#include "daemon/core/publication/adopt/source.h"
#include "daemon/core/publication/manifest/sealing.h"
#include "platform/crypto.h"

namespace pelk::testing {

class MemoryFeed : public adopt::Source {
 public:
  using PageAnswer = Result<std::optional<adopt::Page>, adopt::SourceError>;
  using HeadsAnswer = Result<adopt::Heads, adopt::SourceError>;

  // Answered first, in order; then `next_page` (when set) answers from the cursor asked.
  std::deque<PageAnswer> pages;
  std::function<PageAnswer(const std::optional<std::string>&)> next_page;
  std::deque<HeadsAnswer> heads_pages;

  // The cursor of every `changes` call and the `after` of every `heads` call, in order.
  std::vector<std::optional<std::string>> asked;
  std::vector<std::optional<std::string>> heads_asked;

  static PageAnswer page(std::vector<adopt::Change> changes, std::string cursor, bool more = false) {
    return std::optional<adopt::Page>(adopt::Page{std::move(changes), std::move(cursor), more});
  }
  static PageAnswer gone() { return std::optional<adopt::Page>(); }
  static adopt::SourceError unreachable(std::string message) {
    return adopt::SourceError{reach::Fault::Unreachable, std::move(message)};
  }

  PageAnswer changes(const std::optional<std::string>& cursor) override {
    asked.push_back(cursor);
    if (!pages.empty()) {
      PageAnswer answer = std::move(pages.front());
      pages.pop_front();
      return answer;
    }
    if (next_page) return next_page(cursor);
    return Err(unreachable("the test feed has no more pages"));
  }
  HeadsAnswer heads(const std::optional<std::string>& after) override {
    heads_asked.push_back(after);
    if (heads_pages.empty()) return Err(unreachable("the test feed has no more heads"));
    HeadsAnswer answer = std::move(heads_pages.front());
    heads_pages.pop_front();
    return answer;
  }
};

// Sealed manifests by object key; a key never published fails to fetch.
class PublishedManifests {
 public:
  PublishedManifests(const cipher::Cipher& cipher, std::string prefix) : cipher_(cipher), prefix_(std::move(prefix)) {}

  // Seals the row as `device` publishes it; answers its committed key.
  std::string publish(const std::string& device, const manifest::CommittedRow& row) {
    auto sealed = manifest::seal_committed(cipher_, prefix_, row);
    if (!sealed.ok()) return {};
    std::string key = prefix_ + "c/" + device + "/m/" + platform::to_hex(platform::sha256(*sealed));
    std::lock_guard<std::mutex> hold(lock_);
    objects_[key] = std::move(sealed).value();
    return key;
  }
  // Keeps other bytes under a committed-looking key: verification refuses them.
  void put(const std::string& key, std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    objects_[key] = std::move(bytes);
  }
  // Until answered otherwise, a fetch of the key fails so, whether an object is kept under it or
  // not; none goes back to what is kept.
  void answer(const std::string& key, std::optional<adopt::FetchFailure> failure) {
    std::lock_guard<std::mutex> hold(lock_);
    if (failure)
      failing_.insert_or_assign(key, std::move(*failure));
    else
      failing_.erase(key);
  }
  // Called from the fetch workers; every key asked is counted. A key holding nothing is answered
  // as a store answers it: absent.
  adopt::Fetcher fetcher() {
    return [this](const std::string& key) -> Result<std::vector<uint8_t>, adopt::FetchFailure> {
      std::lock_guard<std::mutex> hold(lock_);
      ++fetched_[key];
      if (auto failing = failing_.find(key); failing != failing_.end()) return Err(failing->second);
      auto it = objects_.find(key);
      if (it == objects_.end()) return Err(adopt::FetchFailure("NoSuchKey: " + key, true));
      return it->second;
    };
  }
  size_t fetches(const std::string& key) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = fetched_.find(key);
    return it == fetched_.end() ? 0 : it->second;
  }

 private:
  cipher::Cipher cipher_;
  std::string prefix_;
  std::mutex lock_;
  std::map<std::string, std::vector<uint8_t>> objects_;
  std::map<std::string, size_t> fetched_;
  std::map<std::string, adopt::FetchFailure> failing_;
};

}  // namespace pelk::testing
