// IndexError: the error of every index operation. Twenty cases with fixed display texts; every SQL
// failure is Db. Other subsystems that work on the index raise the cases they own.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "daemon/core/index/sql/sql.h"
#include "platform/result.h"
#include "platform/text.h"

namespace pelk::index {

// The schema version this build reads and stamps.
inline constexpr int64_t kSchemaVersion = 7;

struct IndexError {
  struct Db { sql::SqlError error; };
  struct NewerSchema { int64_t found = 0; int64_t floor = 0; };
  struct DirtyMap { std::string path; int64_t dirty = 0; };
  struct BadMap { std::string path; const char* reason = ""; };
  struct LenChanged { int64_t file_id = 0; uint32_t idx = 0; uint32_t was = 0; uint32_t now = 0; };
  struct NoBlock { int64_t file_id = 0; uint32_t idx = 0; };
  struct BadLocation { std::string okey; int64_t offset = 0; int64_t sealed_len = 0; };
  struct PayloadLive { std::string key; int64_t live = 0; };
  struct InUse { std::string path; std::string reason; };
  struct SnapshotHold { std::string text; };
  struct BadPath { std::string path; const char* reason = ""; };
  struct NotADirectory { std::string path; };
  struct IsADirectory { std::string path; };
  struct NotEmpty { std::string path; };
  struct Stale { int64_t id = 0; const char* reason = ""; };
  struct Conflicted { std::string public_id; uint64_t version = 0; };
  struct NotPending { std::string public_id; };
  struct ExpectedMoved { std::string public_id; uint64_t expected = 0; uint64_t now = 0; };
  struct InstallUnknown { int64_t id = 0; std::string why; };
  struct OpUnknown { const char* what = ""; std::string why; uint64_t newly = 0; };

  using Case = std::variant<Db, NewerSchema, DirtyMap, BadMap, LenChanged, NoBlock, BadLocation, PayloadLive, InUse,
                            SnapshotHold, BadPath, NotADirectory, IsADirectory, NotEmpty, Stale, Conflicted,
                            NotPending, ExpectedMoved, InstallUnknown, OpUnknown>;

  Case what;

  IndexError() = default;
  IndexError(sql::SqlError e) : what(Db{std::move(e)}) {}  // every SQL failure is Db
  template <class C, class = std::enable_if_t<std::is_constructible_v<Case, C&&> &&
                                              !std::is_same_v<std::decay_t<C>, IndexError>>>
  IndexError(C&& c) : what(std::forward<C>(c)) {}

  template <class C>
  bool is() const { return std::holds_alternative<C>(what); }
  template <class C>
  const C* as() const { return std::get_if<C>(&what); }

  // The exact display text.
  std::string display() const;
  // Variant and field names, texts quoted: for logs of programmers, never for people.
  std::string debug() const;
};

template <class T>
using IndexResult = Result<T, IndexError>;

// A text in double quotes with escapes, as debug forms show texts.
using platform::quoted;

}  // namespace pelk::index
