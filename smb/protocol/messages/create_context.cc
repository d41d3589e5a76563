/*
 * Walks, builds and answers create-context chains, in which entries are linked by relative Next
 * values and offsets count from an entry's own start. The parser copies names and data out after
 * bounds checks, and the encoder writes the layout the parser reads. The AAPL reply is an ordinary
 * context, ready to be encoded in a chain.
 */
#include "smb/protocol/messages/create_context.h"

#include "platform/unicode.h"
#include "smb/protocol/utf16.h"
#include "smb/protocol/writer.h"

namespace pelk::smb {
namespace {

constexpr size_t kEntryHeader = 16;

// Little-endian read of up to four bytes, without a bounds check; callers compare the size first.
uint32_t le(std::span<const uint8_t> b, size_t at, size_t width) {
  uint32_t v = 0;
  for (size_t i = 0; i < width; ++i) v |= uint32_t(b[at + i]) << (8 * i);
  return v;
}

size_t round8(size_t n) { return (n + 7) / 8 * 8; }

}  // namespace

std::string CreateContext::name_text() const {
  return platform::utf16_to_utf8(platform::utf8_to_utf16(
      std::string_view(reinterpret_cast<const char*>(name.data()), name.size())));
}

ProtoResult<std::vector<CreateContext>> CreateContext::parse_chain(std::span<const uint8_t> b) {
  std::vector<CreateContext> out;
  size_t s = 0;
  while (!b.empty()) {
    const size_t left = b.size() - s;
    if (left < kEntryHeader) return Err(ProtoError::malformed("create context too short"));
    const auto entry = b.subspan(s);
    const uint32_t next = le(entry, 0, 4);
    const uint32_t name_offset = le(entry, 4, 2);
    const uint32_t name_length = le(entry, 6, 2);
    const uint32_t data_offset = le(entry, 10, 2);
    const uint32_t data_length = le(entry, 12, 4);
    // Name and data are bounded by what is left of the chain, not by Next.
    if (size_t(name_offset) + name_length > left) return Err(ProtoError::malformed("create context name out of range"));
    CreateContext c;
    c.name.assign(entry.begin() + name_offset, entry.begin() + name_offset + name_length);
    if (data_length != 0) {
      if (size_t(data_offset) + data_length > left) {
        return Err(ProtoError::malformed("create context data out of range"));
      }
      c.data.assign(entry.begin() + data_offset, entry.begin() + data_offset + data_length);
    }
    out.push_back(std::move(c));
    if (next == 0) break;
    // A Next equal to what is left passes here and fails the header check on the following round,
    // with no bytes left. As it is nonzero, s grows and the loop ends.
    if (size_t(next) > left) return Err(ProtoError::malformed("create context out of range"));
    s += next;
  }
  return out;
}

void CreateContext::encode_chain(std::span<const CreateContext> contexts, Bytes& out) {
  if (contexts.empty()) return;
  // A separate buffer makes alignment and Next count from the chain's start, whatever out already
  // holds.
  Bytes chain;
  Writer w(chain);
  size_t previous = 0;
  for (size_t i = 0; i < contexts.size(); ++i) {
    const CreateContext& c = contexts[i];
    if (i > 0) {
      // Padding comes before the patch so that the previous entry's Next includes it.
      w.pad_to(8, 0);
      w.patch_u32(previous, static_cast<uint32_t>(chain.size() - previous));
    }
    const size_t start = chain.size();
    w.u32(0);
    w.u16(static_cast<uint16_t>(kEntryHeader));
    w.u16(static_cast<uint16_t>(c.name.size()));
    w.u16(0);
    // Must agree with the pad_to below: a 4-byte name gives round8(20) = 24.
    w.u16(static_cast<uint16_t>(round8(kEntryHeader + c.name.size())));
    w.u32(static_cast<uint32_t>(c.data.size()));
    w.bytes(c.name);
    w.pad_to(8, start);
    w.bytes(c.data);
    previous = start;
  }
  out.insert(out.end(), chain.begin(), chain.end());
}

std::optional<CreateContext> CreateContext::aapl_server_query_reply(std::span<const uint8_t> request,
                                                                   std::string_view model, bool server_side_copy) {
  if (request.size() < 24 || le(request, 0, 4) != 1) return std::nullopt;
  const uint64_t bitmap = uint64_t(le(request, 8, 4)) | uint64_t(le(request, 12, 4)) << 32;
  // Bits above the lowest three are dropped, and the fields below follow in bit order; a query for
  // 0x8 alone gets a 16-byte reply with bitmap 0.
  const uint64_t reply = bitmap & 0x7;
  CreateContext c;
  c.name.assign(kAaplName.begin(), kAaplName.end());
  Writer w(c.data);
  w.u32(1);
  w.u32(0);
  w.u64(reply);
  if (reply & 0x1) w.u64(server_side_copy ? 0x2 : 0);
  if (reply & 0x2) w.u64(0);
  if (reply & 0x4) {
    const Bytes text = utf16le(model);
    w.u32(0);
    w.u32(static_cast<uint32_t>(text.size()));
    w.bytes(text);
  }
  return c;
}

}  // namespace pelk::smb
