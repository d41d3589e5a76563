#include "daemon/core/index/connections.h"

#include <utility>

namespace pelk::index {

Connections::Connections(std::string path, size_t keep) : path_(std::move(path)), keep_(keep) {}

Connections::Lease::~Lease() {
  if (owner_ != nullptr && index_) owner_->give_back(std::move(index_));
}

IndexResult<Connections::Lease> Connections::take() {
  {
    std::lock_guard hold(mu_);
    if (!idle_.empty()) {
      std::unique_ptr<Index> index = std::move(idle_.back());
      idle_.pop_back();
      return Lease(this, std::move(index));
    }
  }
  PELK_ASSIGN(Index opened, Index::open(path_));
  // A save's transactions keep their statement journals in memory, not in a temporary file made
  // and removed on the disk for each of them.
  PELK_TRY(opened.conn().pragma("temp_store", "MEMORY"));
  {
    std::lock_guard hold(mu_);
    ++opened_;
  }
  return Lease(this, std::make_unique<Index>(std::move(opened)));
}

size_t Connections::opened() const {
  std::lock_guard hold(mu_);
  return opened_;
}

void Connections::give_back(std::unique_ptr<Index> index) {
  // A user that returned early inside a transaction must not hand the next one its writes.
  index->conn().rollback();
  std::unique_ptr<Index> closing;  // closed with the lock let go
  std::lock_guard hold(mu_);
  if (idle_.size() < keep_) {
    idle_.push_back(std::move(index));
  } else {
    closing = std::move(index);
  }
}

}  // namespace pelk::index
