// CacheError: the error of the block cache, which the block stores and the mover answer too. It
// carries an index error as it is, an I/O error, or one of the cache's own cases, each with its
// fixed sentence.
//
// Thread-safety: a plain value.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "platform/io_error.h"

namespace pelk::index {
struct IndexError;
}

namespace pelk::cache {

// An index error carried unchanged. The index library builds on this one, so the error is held
// behind a forward declaration; the sentence it displays and whether it is the database engine's
// disk-full failure are taken when it is wrapped (carry_index, in carried_index.h).
struct CarriedIndexError {
  std::shared_ptr<const index::IndexError> error;
  std::string text;
  bool disk_full = false;
};

class CacheError {
 public:
  struct Io {
    IoError error;
  };
  struct Index {
    CarriedIndexError error;
  };
  struct NoBlock {
    int64_t file_id = 0;
    uint64_t offset = 0;
  };
  struct Corrupt {
    std::array<uint8_t, 32> expected{};
    uint64_t len = 0;
  };
  struct Backend {
    std::string key;
    std::string reason;
  };
  struct Full {
    uint64_t needed = 0;
    uint64_t headroom = 0;
    uint64_t shortfall = 0;
  };
  struct DiskFull {
    uint64_t needed = 0;
    uint64_t free = 0;
    uint64_t reserved = 0;
    uint64_t floor = 0;
    bool mac = true;
  };
  struct EmptyIndex {
    uint64_t blocks = 0;
  };
  struct Names {
    std::string why;
  };
  using Case = std::variant<Io, Index, NoBlock, Corrupt, Backend, Full, DiskFull, EmptyIndex, Names>;

  CacheError() : case_(Io{}) {}
  CacheError(IoError e) : case_(Io{std::move(e)}) {}  // NOLINT: an I/O failure is the Io case
  CacheError(Case c) : case_(std::move(c)) {}         // NOLINT

  const Case& which() const { return case_; }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&case_);
  }

  // The case's fixed sentence, e.g. "cache io: {}".
  std::string text() const;
  // DiskFull, a carried disk-full index error, or an I/O error with ENOSPC.
  bool is_out_of_space() const;
  // For log and status lines: "out of space: " or "over budget: " before the text where they apply.
  std::string described() const;

 private:
  Case case_;
};

}  // namespace pelk::cache
