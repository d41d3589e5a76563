// KeepingStore: the answers of an object store that keeps what is put, for a FaultStore's handler:
// a PUT is kept under its path, a ranged GET answers its slice, a listing answers an empty page and
// anything else "NoSuchKey". Ranged reads can be answered late, and PUTs and reads can be held (not
// answered while the store runs), so a test sees uploads and downloads stay in flight.
//
// Thread-safety: any thread; the fields a test sets are read under the store's lock.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tools/fault-store/fault_store.h"

namespace pelk::faultstore {

struct KeepingStore {
  // Long enough that a held answer never comes while the test runs; the store's end cuts it short.
  static constexpr int kHeldMs = 3'600'000;

  std::mutex mu;
  std::map<std::string, std::string> objects;  // by path
  int delay_ms = 0;                            // before each ranged read's answer
  bool hold_puts = false;
  bool hold_reads = false;
  std::unique_ptr<FaultStore> server;

  Reply answer(const Request& req) {
    std::lock_guard hold(mu);
    Reply r;
    const std::string path = req.target.substr(0, req.target.find('?'));
    if (req.method == "PUT") {
      if (hold_puts) {
        r.delay_head_ms = kHeldMs;
        return r;
      }
      objects[path] = req.body;
      r.headers.push_back({"etag", "\"e\""});
      return r;
    }
    auto it = objects.find(path);
    const std::string range = req.header("range");
    if (it == objects.end() || range.empty()) {
      r.status = req.target.find("list-type") != std::string::npos ? 200 : 404;
      r.body = r.status == 200 ? "<ListBucketResult><IsTruncated>false</IsTruncated></ListBucketResult>"
                               : "<Error><Code>NoSuchKey</Code></Error>";
      return r;
    }
    const size_t dash = range.find('-');
    const size_t from = std::stoull(range.substr(6, dash - 6));
    const size_t to = std::stoull(range.substr(dash + 1));
    r.status = 206;
    r.body = it->second.substr(from, to - from + 1);
    r.headers.push_back({"content-range", "bytes " + std::to_string(from) + "-" + std::to_string(to) + "/" +
                                              std::to_string(it->second.size())});
    r.delay_head_ms = hold_reads ? kHeldMs : delay_ms;
    return r;
  }

  // Starts the server over this store; false (with `why`) when it could not listen.
  bool start(std::string* why) {
    server = FaultStore::start([this](const Request& req) { return answer(req); }, why);
    return server != nullptr;
  }
};

}  // namespace pelk::faultstore
