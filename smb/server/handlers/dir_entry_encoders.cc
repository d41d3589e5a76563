/*
 * Builds a directory entry front to back in one buffer: fixed fields, then whatever the class
 * adds, then the UTF-16LE name. The Writers append to that buffer, so the order of calls is the
 * order of the bytes. FileNamesInformation takes a 12-byte head of its own in place of the shared
 * prefix.
 */
#include "smb/server/handlers/dir_entry_encoders.h"

#include "smb/protocol/messages/create.h"
#include "smb/protocol/utf16.h"
#include "smb/protocol/writer.h"

namespace pelk::smb {
namespace {

// EaSize 0, ShortNameLength 0, Reserved 0, ShortName: 24 zero bytes.
void write_no_short_name(Writer& w) {
  w.u32(0);
  w.u8(0);
  w.u8(0);
  w.zeros(24);
}

}  // namespace

bool is_dir_entry_class(uint8_t information_class) {
  switch (information_class) {
    case kFileDirectoryInformation:
    case kFileFullDirectoryInformation:
    case kFileBothDirectoryInformation:
    case kFileNamesInformation:
    case kFileIdBothDirectoryInformation:
    case kFileIdFullDirectoryInformation: return true;
    default: return false;
  }
}

void write_dir_entry_prefix(Bytes& out, const DirEntry& entry, uint32_t name_length) {
  Writer w(out);
  w.u32(0);  // NextEntryOffset
  w.u32(0);  // FileIndex
  w.u64(entry.created);
  w.u64(entry.accessed);
  w.u64(entry.written);
  w.u64(entry.changed);
  w.u64(entry.size);
  w.u64(entry.alloc);
  w.u32(file_attributes_for(entry.is_dir));
  w.u32(name_length);
}

Bytes encode_dir_entry(uint8_t information_class, const DirEntry& entry, uint64_t file_id) {
  if (!is_dir_entry_class(information_class)) return {};
  const Bytes name = utf16le(entry.name);
  // Counted in bytes, not characters: "ab" gives 4.
  const auto name_length = static_cast<uint32_t>(name.size());
  Bytes out;
  // 104 is the largest fixed part, that of FileIdBothDirectoryInformation: 64 prefix + 30 for the
  // absent short name + 2 reserved + 8 id.
  out.reserve(104 + name.size());
  if (information_class == kFileNamesInformation) {
    Writer w(out);
    w.u32(0);  // NextEntryOffset
    w.u32(0);  // FileIndex
    w.u32(name_length);
  } else {
    write_dir_entry_prefix(out, entry, name_length);
    Writer w(out);
    switch (information_class) {
      case kFileFullDirectoryInformation: w.u32(0); break;  // EaSize
      case kFileBothDirectoryInformation: write_no_short_name(w); break;
      case kFileIdBothDirectoryInformation:
        write_no_short_name(w);
        // Brings the offset from 94 to 96, so the id starts on a multiple of 8.
        w.u16(0);  // Reserved2
        w.u64(file_id);
        break;
      case kFileIdFullDirectoryInformation:
        w.u32(0);  // EaSize
        w.u32(0);  // Reserved
        w.u64(file_id);
        break;
      // Only FileDirectoryInformation gets here, since the check at the top has turned unknown
      // classes away; its name follows the prefix directly.
      default: break;
    }
  }
  out.insert(out.end(), name.begin(), name.end());
  return out;
}

}  // namespace pelk::smb
