/*
 * Writes NDR integers and strings through a Writer, padding before each integer and after each
 * string.
 */
#include "smb/protocol/rpc/ndr_writer.h"

#include "smb/protocol/utf16.h"

namespace pelk::smb::dcerpc {

void NdrWriter::u32(uint32_t v) {
  w_.pad_to(4, w_.start());
  w_.u32(v);
}

void NdrWriter::wchar_string(std::string_view text) {
  const std::vector<uint8_t> units = utf16le(text);
  // The terminator is counted: "Work" gives 5, and its 12 + 8 + 2 bytes are padded to 24.
  const auto count = static_cast<uint32_t>(units.size() / 2 + 1);
  u32(count);  // maximum count
  u32(0);      // offset
  u32(count);  // actual count
  w_.bytes(units);
  w_.u16(0);
  w_.pad_to(4, w_.start());
}

}  // namespace pelk::smb::dcerpc
