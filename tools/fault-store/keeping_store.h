// KeepingStore: the answers of an object store that keeps what is put, for a FaultStore's handler:
// a PUT is kept under its path, a ranged GET answers its slice and a whole GET the object, a HEAD
// of a kept object its length (as the gateway asks before it promotes a pack), a listing answers an
// empty page and anything else "NoSuchKey". Ranged reads can be answered late, and PUTs and reads
// can be held (not answered while the store runs), so a test sees uploads and downloads stay in
// flight. Counted gates let a held transfer go on one object at a time: while a gate is set, only
// that many more PUTs (or ranged reads) are answered, and the next ones wait in the store until the
// test lets more through or the store ends.
//
// Thread-safety: any thread; the fields a test sets are read under the store's lock.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
  std::optional<int> puts_to_pass;   // none: no gate
  std::optional<int> reads_to_pass;  // ranged reads only
  // Which PUTs the gate holds, by path; unset: every one.
  std::function<bool(const std::string& path)> put_gate_holds;
  std::condition_variable gates_moved;
  bool ending = false;
  std::unique_ptr<FaultStore> server;

  KeepingStore() = default;
  KeepingStore(const KeepingStore&) = delete;
  KeepingStore& operator=(const KeepingStore&) = delete;
  // Requests waiting at a gate are answered (as unavailable) before the server goes.
  ~KeepingStore() {
    {
      std::lock_guard hold(mu);
      ending = true;
    }
    gates_moved.notify_all();
    server.reset();
  }

  // Sets both gates (none opens one) and lets the requests waiting at them look again.
  void gate(std::optional<int> puts, std::optional<int> reads) {
    {
      std::lock_guard hold(mu);
      puts_to_pass = puts;
      reads_to_pass = reads;
    }
    gates_moved.notify_all();
  }

  Reply answer(const Request& req) {
    std::unique_lock hold(mu);
    Reply r;
    const std::string path = req.target.substr(0, req.target.find('?'));
    const bool put = req.method == "PUT";
    if ((put && (!put_gate_holds || put_gate_holds(path))) || (!put && !req.header("range").empty())) {
      std::optional<int>& gate = put ? puts_to_pass : reads_to_pass;
      gates_moved.wait(hold, [&] { return ending || !gate || *gate > 0; });
      if (ending) {
        r.status = 503;
        return r;
      }
      if (gate) --*gate;
    }
    if (put) {
      if (hold_puts) {
        r.delay_head_ms = kHeldMs;
        return r;
      }
      objects[path] = req.body;
      r.headers.push_back({"etag", "\"e\""});
      return r;
    }
    auto it = objects.find(path);
    if (req.method == "HEAD" && it != objects.end()) {
      r.body = it->second;  // the server sends its length, not the bytes
      return r;
    }
    const std::string range = req.header("range");
    if (req.method == "GET" && it != objects.end() && range.empty()) {
      // A whole read, as the gateway reads a pack it promotes or the daemon a snapshot it checks.
      r.body = it->second;
      return r;
    }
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
