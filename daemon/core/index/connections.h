// Connections: a drive's index connections kept open for the short writes of its saves (stamps,
// installs, records, releases), so that a save opens none of its own. Opening a connection runs
// every open step and prepares its statements again; a kept one has them cached.
//
// A lease hands one connection to one thread at a time and gives it back when dropped, with any
// transaction its user left open rolled back. A lease is taken from the idle connections, or opened
// when none is idle; at most `keep` idle connections are kept, the rest are closed when given back.
//
// Thread-safety: take and the give-back of a lease may run on any threads at once; a lease and its
// connection belong to the thread that holds it.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "daemon/core/index/index.h"

namespace pelk::index {

class Connections {
 public:
  explicit Connections(std::string path, size_t keep = 16);
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;

  class Lease {
   public:
    Lease(Lease&& o) noexcept : owner_(o.owner_), index_(std::move(o.index_)) { o.owner_ = nullptr; }
    Lease& operator=(Lease&& o) noexcept {
      if (this != &o) {
        if (owner_ != nullptr && index_) owner_->give_back(std::move(index_));
        owner_ = o.owner_;
        index_ = std::move(o.index_);
        o.owner_ = nullptr;
      }
      return *this;
    }
    Lease(const Lease&) = delete;
    ~Lease();
    Index& operator*() const { return *index_; }
    Index* operator->() const { return index_.get(); }

   private:
    friend class Connections;
    Lease(Connections* owner, std::unique_ptr<Index> index) : owner_(owner), index_(std::move(index)) {}
    Connections* owner_;
    std::unique_ptr<Index> index_;
  };

  // An idle connection, or a new one (its open error answered).
  IndexResult<Lease> take();
  const std::string& path() const { return path_; }
  // How many connections were opened so far (tests and status lines).
  size_t opened() const;

 private:
  void give_back(std::unique_ptr<Index> index);

  const std::string path_;
  const size_t keep_;
  mutable std::mutex mu_;
  std::vector<std::unique_ptr<Index>> idle_;
  size_t opened_ = 0;
};

}  // namespace pelk::index
