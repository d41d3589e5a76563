// CompactError: why compacting a pack failed, one case per way, each shown by its fixed sentence.
// The first six are problems with that one pack (it is left as it is and the pass goes on); the
// store, index and authority cases stop the pass.
//
// Thread-safety: a plain value.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "daemon/core/durability/snapshot/store_error.h"
#include "daemon/core/index/error.h"
#include "platform/result.h"

namespace pelk::compact {

// How many relocations a reader follows from where a manifest names a block.
inline constexpr int kMaxHops = 16;

struct CompactError {
  struct TwoPlacements { std::string pack; uint64_t offset; };
  struct Unopenable { std::string pack; uint64_t offset; };
  struct ManifestUnreadable { std::string detail; };
  struct NothingLive { std::string pack; };
  struct Foreign { std::string pack; };
  struct Chain { std::string pack; uint64_t offset; };
  struct Storage { snapshot::StoreError error; };
  struct Index { index::IndexError error; };
  struct Authority { std::string text; };

  using Case = std::variant<TwoPlacements, Unopenable, ManifestUnreadable, NothingLive, Foreign, Chain, Storage,
                            Index, Authority>;

  Case what;

  template <class C>
  bool is() const { return std::holds_alternative<C>(what); }
  template <class C>
  const C* as() const { return std::get_if<C>(&what); }

  // A problem with the pack itself, which leaves it as it is, rather than with the store, the
  // index or the authority, which stops the pass.
  bool about_the_pack() const;

  // The exact display text.
  std::string display() const;
};

template <class T>
using CompactResult = Result<T, CompactError>;

inline Failure<CompactError> index_failure(index::IndexError e) {
  return Err(CompactError{CompactError::Index{std::move(e)}});
}
inline Failure<CompactError> authority_failure(std::string text) {
  return Err(CompactError{CompactError::Authority{std::move(text)}});
}

}  // namespace pelk::compact
