// RebuildError: why a drive whose index was lost or broken is not served. Every case means the
// drive stays unserved; the caller shows the sentence with the failure class of_rebuild gives it.
//
// Thread-safety: a plain value.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "daemon/core/durability/ops/failure_class.h"
#include "daemon/core/durability/snapshot/snapshot_error.h"
#include "daemon/core/index/error.h"
#include "daemon/core/publication/manifest/error.h"
#include "platform/io_error.h"
#include "platform/result.h"

namespace pelk::rebuild {

struct RebuildError {
  struct Io { IoError error; };
  struct Snapshot { snapshot::SnapshotError error; };
  struct Manifest { manifest::ManifestError error; };
  struct NoBackend { uint64_t blocks = 0; };  // block files held
  struct NotPreserved { std::string path; IoError why; };
  struct Refused { index::IndexError error; };
  // Nothing is held here and the backend did not answer: its namespace may be all the drive has.
  struct Unreachable { snapshot::StoreError error; };

  using Case = std::variant<Io, Snapshot, Manifest, NoBackend, NotPreserved, Refused, Unreachable>;

  Case what;

  template <class C>
  bool is() const { return std::holds_alternative<C>(what); }
  template <class C>
  const C* as() const { return std::get_if<C>(&what); }

  // The exact display text.
  std::string display() const;
};

template <class T>
using RebuildResult = Result<T, RebuildError>;

// The failure class of a rebuild error: a wrapped error by its own type's rule, a drive with no
// backend configured Auth (what is missing is its credentials).
ops::FailureClass of_rebuild(const RebuildError& error);

}  // namespace pelk::rebuild
