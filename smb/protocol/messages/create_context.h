// The create-context chain of CREATE (each entry: Next, NameOffset, NameLength, Reserved,
// DataOffset, DataLength, then its name and data at offsets from the entry's start) and the
// reply to a macOS client's AAPL server query. Thread-safe: no state.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "smb/protocol/proto_error.h"
#include "smb/protocol/reader.h"

namespace pelk::smb {

struct CreateContext {
  Bytes name;
  Bytes data;

  // The name as text for logs, invalid UTF-8 replaced.
  std::string name_text() const;

  // The entries in order (duplicates kept), or Malformed: "create context too short",
  // "create context name out of range", "create context data out of range",
  // "create context out of range".
  static ProtoResult<std::vector<CreateContext>> parse_chain(std::span<const uint8_t> bytes);
  // Appends the chain, every entry 8-aligned from the chain's start; nothing for no contexts.
  static void encode_chain(std::span<const CreateContext> contexts, Bytes& out);
  // The reply to an AAPL server query (CommandCode 1, at least 24 bytes of request), or none.
  static std::optional<CreateContext> aapl_server_query_reply(std::span<const uint8_t> request,
                                                             std::string_view model, bool server_side_copy);

  bool operator==(const CreateContext&) const = default;
};

inline constexpr std::string_view kAaplName = "AAPL";
inline constexpr std::string_view kModel = "pelkOS";

}  // namespace pelk::smb
