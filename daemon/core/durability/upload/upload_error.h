// UploadError: how a pass of the upload buffer failed, each case with its one sentence. Callers put
// the sentence in their own line or reply; the failure classes sort it by case.
//
// Thread-safety: a plain value.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "daemon/core/index/error.h"
#include "platform/io_error.h"

namespace pelk::upload {

using Hash = std::array<uint8_t, 32>;

// The description of an I/O error's kind (its errno value): "not connected", "entity not found",
// "permission denied", ...; the system's own words for kinds without a short name.
std::string kind_description(int kind);

class UploadError {
 public:
  // "upload io: {error}"
  struct Io {
    IoError error;
  };
  // "upload index: {error}"
  struct Index {
    index::IndexError error;
  };
  // "upload sink: {text}": the sink could not put the pack.
  struct Sink {
    std::string text;
  };
  // "upload: a block of an unsent save could not be read ({kind})"
  struct Unreadable {
    int kind = 0;
    Hash hash{};
  };
  // "upload: dirty object {hex} on disk does not match its hash": the block's file opens as
  // other bytes than the block (or none), which is this Mac's disk's fault, not the store's.
  struct Mismatch {
    Hash hash{};
  };
  using Case = std::variant<Io, Index, Sink, Unreadable, Mismatch>;

  UploadError() : case_(Io{}) {}
  template <class C, class = std::enable_if_t<std::is_constructible_v<Case, C&&>>>
  UploadError(C&& c) : case_(std::forward<C>(c)) {}  // NOLINT(google-explicit-constructor): a case is its error

  const Case& which() const { return case_; }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&case_);
  }
  std::string text() const;

 private:
  Case case_;
};

}  // namespace pelk::upload
