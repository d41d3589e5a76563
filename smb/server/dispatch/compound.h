// The requests of one frame. The whole compound is checked before any of its requests runs: a
// frame whose structure is broken anywhere (a tail under 64 bytes, a bad magic or structure size,
// a NextCommand outside the frame) runs nothing, because running its valid prefix would act on
// requests of a frame the server then refuses to answer. A header whose only fault is an unknown
// command is kept; dispatch answers it alone with STATUS_INVALID_PARAMETER.
//
// Thread-safety: pure functions and value types.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "smb/protocol/header.h"

namespace pelk::smb {

// Why a frame cannot run; `message()` is the WARN line, with `remaining`, `next` or `error` as
// its fields.
struct CompoundFault {
  enum Kind : uint8_t { TailTooShort, BadHeader, BadNextCommand };
  Kind kind = TailTooShort;
  size_t remaining = 0;
  uint32_t next = 0;
  std::string error;

  // "compound tail too short", "failed to parse compound sub-header", "invalid compound NextCommand".
  std::string_view message() const;
};

struct CompoundRequest {
  // The request exactly as received, its padding included: what its signature covers.
  std::span<const uint8_t> bytes;
  // Its header as received. An unknown command keeps its code in `command`.
  Smb2Header header;
  bool known_command = true;
};

// Every request of the frame in order, or the first structural fault.
Result<std::vector<CompoundRequest>, CompoundFault> split_compound(std::span<const uint8_t> frame);

// The ids a related request (flag RELATED_OPERATIONS) takes from the requests before it in its
// frame: an all-0xFF SessionId, TreeId or FileId stands for the one named before. One per frame.
class RelatedIds {
 public:
  using FileIdBytes = std::array<uint8_t, 16>;

  // Fills in the header's inherited SessionId and TreeId, then remembers this request's own. The
  // request's bytes are not touched: its signature is checked over them as received.
  void inherit(Smb2Header& header);
  // The request as its handler reads it: a copy of `received` with the header's ids written in
  // and an inherited FileId put in place; `received` itself when nothing changes.
  std::span<const uint8_t> rewritten(const Smb2Header& header, std::span<const uint8_t> received,
                                     std::vector<uint8_t>& storage) const;
  // A request as its handler read it: one that names a FileId (its own or one it inherited)
  // hands that FileId on to the related requests after it, as a FLUSH does to a related CLOSE.
  void saw_request(Command command, std::span<const uint8_t> request);
  // A CREATE's response: one that succeeded gives the FileId later requests may inherit; any
  // other leaves none known.
  void saw_create_response(std::span<const uint8_t> response);

 private:
  uint64_t session_id_ = 0;
  uint32_t tree_id_ = 0;
  std::optional<FileIdBytes> file_id_;
};

// Where a command's FileId sits in its request (header included), or none for commands that
// carry none.
std::optional<size_t> file_id_offset(Command command);

}  // namespace pelk::smb
