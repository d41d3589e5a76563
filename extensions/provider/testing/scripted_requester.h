// A daemon requester whose answers a test scripts per operation, recording every request (the
// operation and its body) in order; and a log sink that keeps the provider's lines.
// Thread-safety: requests and records under one lock; the script is set before requests start.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "platform/desktop/app_log.h"

namespace pelk::provider::testing {

class ScriptedRequester final : public app::DaemonRequesting {
 public:
  using Answer = std::function<Result<app::Bytes, app::DaemonError>(app::BodyView body)>;
  struct Sent {
    app::DaemonOp op;
    app::Bytes body;
  };

  void on(app::DaemonOp op, Answer answer) { script_[op] = std::move(answer); }

  Result<app::Bytes, app::DaemonError> request(app::DaemonOp op, app::BodyView payload) const override {
    {
      std::lock_guard<std::mutex> g(lock_);
      sent_.push_back({op, app::Bytes(payload.begin(), payload.end())});
    }
    auto it = script_.find(op);
    if (it == script_.end()) return Err(app::DaemonError{app::DaemonError::daemonError, "unscripted"});
    return it->second(payload);
  }

  std::vector<Sent> sent() const {
    std::lock_guard<std::mutex> g(lock_);
    return sent_;
  }
  std::vector<Sent> sent(app::DaemonOp op) const {
    std::vector<Sent> out;
    for (auto& s : sent()) {
      if (s.op == op) out.push_back(s);
    }
    return out;
  }

 private:
  std::map<app::DaemonOp, Answer> script_;
  mutable std::mutex lock_;
  mutable std::vector<Sent> sent_;
};

// Keeps every log line while it lives.
class LogLines {
 public:
  LogLines() {
    previous_ = desktop::setLogSink([this](std::string_view line) {
      std::lock_guard<std::mutex> g(lock_);
      lines_.emplace_back(line);
    });
  }
  ~LogLines() { desktop::setLogSink(previous_); }
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> g(lock_);
    return lines_;
  }
  // The lines of the provider's category without their prefix, e.g. "error: item(for:) 42 failed: ...".
  std::vector<std::string> provider() const {
    std::vector<std::string> out;
    const std::string prefix = "pelkDrive[provider] ";
    for (const auto& l : lines()) {
      if (l.starts_with(prefix)) out.push_back(l.substr(prefix.size()));
    }
    return out;
  }
  bool has(const std::string& line) const {
    for (const auto& l : provider()) {
      if (l == line) return true;
    }
    return false;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> lines_;
  desktop::LogSink previous_;
};

}  // namespace pelk::provider::testing
