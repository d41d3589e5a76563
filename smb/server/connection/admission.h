// Admission: what a frame touches, decided from its headers alone before it runs, and which
// admissions must not run side by side. The reader keeps effects on one open in arrival order by
// it while letting reads of one file run together. Thread-safe: values without shared state.
#pragma once

#include <cstdint>
#include <span>
#include <tuple>
#include <variant>
#include <vector>

#include "smb/protocol/messages/file_id.h"

namespace pelk::smb {

// A tree as requests name it: the SessionId and TreeId of a header.
struct TreeRef {
  uint64_t session_id = 0;
  uint32_t tree_id = 0;
  bool operator==(const TreeRef&) const = default;
  auto operator<=>(const TreeRef&) const = default;
};

// An open made by a read-only CREATE: its tree and FileId.
struct OpenRef {
  TreeRef tree;
  FileId file;
  auto operator<=>(const OpenRef& o) const {
    return std::tie(tree.session_id, tree.tree_id, file.persistent, file.volatile_) <=>
           std::tie(o.tree.session_id, o.tree.tree_id, o.file.persistent, o.file.volatile_);
  }
  bool operator==(const OpenRef&) const = default;
};

struct Admission {
  // A single READ or QUERY_INFO of one open.
  struct Read {
    FileId file;
  };
  enum class FilesKind : uint8_t {
    General = 0,
    Listing = 1,       // a single QUERY_DIRECTORY
    ReadOnlyOpen = 2,  // a single CREATE that opens an existing item for reading only
    Close = 3,         // a single CLOSE
  };
  // Every other frame whose commands carry FileIds or none.
  struct Files {
    std::vector<FileId> files;
    FilesKind kind = FilesKind::General;
    TreeRef tree;
    FileId file;  // the one FileId of a Listing or Close
  };
  // A single TREE_DISCONNECT or IOCTL: a barrier for its tree.
  struct Tree {
    TreeRef tree;
  };
  // Session-level commands, unparsable frames and compounds holding a tree barrier.
  struct Exclusive {};
  // A Files admission whose frame has started committing: it holds back only what shares its opens.
  struct Detached {
    std::vector<FileId> files;
    TreeRef tree;
  };

  std::variant<Read, Files, Tree, Exclusive, Detached> what;

  // Walks the frame's compound and classifies it.
  static Admission of_frame(std::span<const uint8_t> frame);

  // True when a frame admitted as *this must not run while one admitted as `b` runs or is queued
  // before it.
  bool waits_for(const Admission& b) const;

  template <class C>
  bool is() const { return std::holds_alternative<C>(what); }
  template <class C>
  const C* as() const { return std::get_if<C>(&what); }
  // The FileIds it names (one for Read, the list of Files and Detached, none otherwise).
  std::vector<FileId> file_ids() const;
};

// The SessionId and TreeId of a frame's first header (TreeId 0 when it is async or does not parse).
TreeRef first_tree_of(std::span<const uint8_t> frame);

}  // namespace pelk::smb
