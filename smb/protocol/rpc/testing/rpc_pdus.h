// PDUs as a client writes them to the share-list pipe, and the reading back of what it answers,
// for the tests of the pipe and its fuzz target.
// Thread-safe: no state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "smb/protocol/reader.h"
#include "smb/protocol/rpc/syntax.h"

namespace pelk::smb::dcerpc::testing {

// One presentation context of a BIND: its abstract syntax and the transfer syntaxes offered.
struct Context {
  uint16_t id = 0;
  Uuid abstract = kSrvsvcInterface;
  std::vector<Uuid> transfers = {kNdrSyntax};
};

// 4 unrelated bytes as a foreign syntax, the rest zero.
inline constexpr Uuid kForeign = {0xde, 0xad, 0xbe, 0xef};

Bytes bind_pdu(uint32_t call_id, const std::vector<Context>& contexts);
Bytes request_pdu(uint32_t call_id, uint16_t context_id, uint16_t opnum, std::span<const uint8_t> stub = {});

// The stub the RESPONSE fragments carry joined, or none when they do not form one answer: each
// fragment a RESPONSE whose frag_length is its size, the first and only the first flagged first,
// the last and only the last flagged last, each alloc_hint the stub bytes left from it on.
std::optional<Bytes> joined_stub(const std::vector<Bytes>& fragments);

}  // namespace pelk::smb::dcerpc::testing
