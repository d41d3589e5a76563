#include "smb/protocol/header.h"

#include "smb/protocol/writer.h"

namespace pelk::smb {
namespace {

constexpr std::array<uint8_t, 4> kMagic = {0xFE, 'S', 'M', 'B'};
constexpr uint16_t kCommandCount = 0x13;

constexpr std::string_view kNames[kCommandCount] = {
    "Negotiate", "SessionSetup", "Logoff",  "TreeConnect", "TreeDisconnect", "Create",         "Close",
    "Flush",     "Read",         "Write",   "Lock",        "Ioctl",          "Cancel",         "Echo",
    "QueryDirectory", "ChangeNotify", "QueryInfo", "SetInfo", "OplockBreak"};

struct RawHeader {
  std::array<uint8_t, 4> magic;
  uint16_t structure_size;
  uint16_t credit_charge;
  uint32_t status;
  uint16_t command;
  uint16_t credits;
  uint32_t flags;
  uint32_t next_command;
  uint64_t message_id;
  std::array<uint8_t, 8> tail_bytes;
  uint64_t session_id;
  std::array<uint8_t, 16> signature;
};

CodecResult<RawHeader> read_raw(std::span<const uint8_t> bytes) {
  Reader r(bytes, "RawHeader");
  RawHeader h;
  PELK_ASSIGN(h.magic, r.fixed<4>("protocol_id"));
  PELK_ASSIGN(h.structure_size, r.u16("structure_size"));
  PELK_ASSIGN(h.credit_charge, r.u16("credit_charge"));
  PELK_ASSIGN(h.status, r.u32("status"));
  PELK_ASSIGN(h.command, r.u16("command"));
  PELK_ASSIGN(h.credits, r.u16("credits"));
  PELK_ASSIGN(h.flags, r.u32("flags"));
  PELK_ASSIGN(h.next_command, r.u32("next_command"));
  PELK_ASSIGN(h.message_id, r.u64("message_id"));
  PELK_ASSIGN(h.tail_bytes, r.fixed<8>("tail_bytes"));
  PELK_ASSIGN(h.session_id, r.u64("session_id"));
  PELK_ASSIGN(h.signature, r.fixed<16>("signature"));
  return h;
}

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

std::string_view command_name(Command c) {
  const auto v = static_cast<uint16_t>(c);
  return v < kCommandCount ? kNames[v] : std::string_view("Unknown");
}

ProtoResult<Smb2Header::Parsed> Smb2Header::parse(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeaderSize) return Err(ProtoError::malformed("short SMB2 header"));
  PELK_ASSIGN(const RawHeader raw, read_raw(bytes));
  if (raw.magic != kMagic) return Err(ProtoError::malformed("bad SMB2 magic"));
  if (raw.structure_size != kHeaderSize) return Err(ProtoError::malformed("SMB2 header structure_size != 64"));
  if (raw.command >= kCommandCount) return Err(ProtoError::malformed("unknown SMB2 command opcode"));

  Parsed p;
  Smb2Header& h = p.header;
  h.credit_charge = raw.credit_charge;
  h.status = raw.status;
  h.command = static_cast<Command>(raw.command);
  h.credits = raw.credits;
  h.flags = raw.flags;
  h.next_command = raw.next_command;
  h.message_id = raw.message_id;
  const uint8_t* tail = raw.tail_bytes.data();
  if (raw.flags & kFlagAsyncCommand) {
    h.form = AsyncForm{uint64_t(le32(tail)) | uint64_t(le32(tail + 4)) << 32};
  } else {
    h.form = SyncForm{le32(tail), le32(tail + 4)};
  }
  h.session_id = raw.session_id;
  h.signature = raw.signature;
  p.body = bytes.subspan(kHeaderSize);
  return p;
}

ProtoResult<void> Smb2Header::write(Bytes& out) const {
  // No field can be refused, so the header goes straight onto the caller's buffer.
  Writer w(out);
  w.bytes(kMagic);
  w.u16(kHeaderSize);
  w.u16(credit_charge);
  w.u32(status);
  w.u16(static_cast<uint16_t>(command));
  w.u16(credits);
  w.u32(flags);
  w.u32(next_command);
  w.u64(message_id);
  if (const auto* a = std::get_if<AsyncForm>(&form)) {
    w.u64(a->async_id);
  } else {
    const auto& s = std::get<SyncForm>(form);
    w.u32(s.reserved);
    w.u32(s.tree_id);
  }
  w.u64(session_id);
  w.bytes(signature);
  return {};
}

}  // namespace pelk::smb
