// The 64-byte SMB2 packet header and the command codes. Parsing checks the magic, the structure
// size and the command, in that order, and takes every other field as it stands (signatures are
// checked by dispatch). Thread-safe: no state.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "smb/protocol/proto_error.h"
#include "smb/protocol/reader.h"

namespace pelk::smb {

enum class Command : uint16_t {
  Negotiate = 0x00,
  SessionSetup = 0x01,
  Logoff = 0x02,
  TreeConnect = 0x03,
  TreeDisconnect = 0x04,
  Create = 0x05,
  Close = 0x06,
  Flush = 0x07,
  Read = 0x08,
  Write = 0x09,
  Lock = 0x0A,
  Ioctl = 0x0B,
  Cancel = 0x0C,
  Echo = 0x0D,
  QueryDirectory = 0x0E,
  ChangeNotify = 0x0F,
  QueryInfo = 0x10,
  SetInfo = 0x11,
  OplockBreak = 0x12,
};

// The variant's name as logs show it ("QueryDirectory").
std::string_view command_name(Command c);

inline constexpr size_t kHeaderSize = 64;
inline constexpr uint32_t kFlagServerToRedir = 0x00000001;
inline constexpr uint32_t kFlagAsyncCommand = 0x00000002;
inline constexpr uint32_t kFlagRelatedOperations = 0x00000004;
inline constexpr uint32_t kFlagSigned = 0x00000008;

struct SyncForm {
  uint32_t reserved = 0;
  uint32_t tree_id = 0;
  bool operator==(const SyncForm&) const = default;
};
struct AsyncForm {
  uint64_t async_id = 0;
  bool operator==(const AsyncForm&) const = default;
};

struct Smb2Header {
  uint16_t credit_charge = 0;
  uint32_t status = 0;
  Command command = Command::Negotiate;
  uint16_t credits = 0;
  uint32_t flags = 0;
  uint32_t next_command = 0;
  uint64_t message_id = 0;
  // Async when flag 0x2 is set. The writer follows the form and leaves the flags as they are, so
  // the caller keeps the two consistent.
  std::variant<SyncForm, AsyncForm> form;
  uint64_t session_id = 0;
  std::array<uint8_t, 16> signature{};

  struct Parsed;
  // The header of a message and its body (every byte after the 64th, later compound messages
  // included). Fails with Malformed: "short SMB2 header", "bad SMB2 magic",
  // "SMB2 header structure_size != 64" or "unknown SMB2 command opcode".
  static ProtoResult<Parsed> parse(std::span<const uint8_t> bytes);
  // Appends exactly 64 bytes to `out`, whatever it already holds staying in front.
  ProtoResult<void> write(Bytes& out) const;

  bool operator==(const Smb2Header&) const = default;
};

struct Smb2Header::Parsed {
  Smb2Header header;
  std::span<const uint8_t> body;
};

}  // namespace pelk::smb
