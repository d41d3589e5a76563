/*
 * Builds each answer by appending fields in wire order through a Writer onto a new Bytes, which is
 * returned. The order of the calls is the layout: moving or resizing one field shifts everything
 * after it. Fields that several classes share come from the write_ helpers, so the combined class
 * cannot drift from the single ones. Names are converted to UTF-16LE first, because their length
 * in bytes goes out ahead of them.
 */
#include "smb/server/handlers/info_encoders.h"

#include <array>
#include <string>
#include <vector>

#include "smb/protocol/messages/create.h"
#include "smb/protocol/utf16.h"
#include "smb/protocol/writer.h"

namespace pelk::smb {
namespace {

constexpr uint32_t kVolumeSerialNumber = 0xCAFEBABE;
constexpr std::string_view kVolumeLabel = "smb-server";
constexpr std::string_view kFileSystemName = "NTFS";
constexpr uint32_t kMaximumComponentNameLength = 255;
constexpr uint32_t kFileDeviceDisk = 7;
constexpr uint32_t kFileRemoteDevice = 0x10;
// The fixed part of one FILE_STREAM_INFORMATION entry, before its name.
constexpr size_t kStreamEntryHead = 24;

// Creation, last access, last write and change time, in that order.
void write_times(Writer& w, const DirEntry& e) {
  w.u64(e.created);
  w.u64(e.accessed);
  w.u64(e.written);
  w.u64(e.changed);
}

// The closing zero word fills the class up to 40 bytes, which is where the standard class starts
// when both are written in a row.
void write_basic(Writer& w, const DirEntry& e) {
  write_times(w, e);
  w.u32(file_attributes_for(e.is_dir));
  w.u32(0);
}

// Allocation comes before size. The last two zero bytes take the 22 written so far to 24, so that
// a 64-bit field after this class stays aligned.
void write_standard(Writer& w, const DirEntry& e) {
  w.u64(e.alloc);
  w.u64(e.size);
  w.u32(1);  // NumberOfLinks
  w.u8(0);   // DeletePending
  w.u8(e.is_dir ? 1 : 0);
  w.u16(0);
}

// One row of the stream list under its full wire name, so that the unnamed stream and the named
// ones go through the same loop.
struct Stream {
  std::string name;
  uint64_t size = 0;
  uint64_t alloc = 0;
};

Bytes u64_information(uint64_t value) {
  Bytes out;
  Writer(out).u64(value);
  return out;
}

}  // namespace

Bytes encode_file_basic_information(const DirEntry& entry) {
  Bytes out;
  Writer w(out);
  write_basic(w, entry);
  return out;
}

Bytes encode_file_standard_information(const DirEntry& entry) {
  Bytes out;
  Writer w(out);
  write_standard(w, entry);
  return out;
}

Bytes encode_file_internal_information(uint64_t index_number) { return u64_information(index_number); }

Bytes encode_u32_information(uint32_t value) {
  Bytes out;
  Writer(out).u32(value);
  return out;
}

Bytes encode_zero_u32_information() { return encode_u32_information(0); }

// The length counts bytes, not characters: "ab" gives 4, then four bytes of name.
Bytes encode_file_name_information(std::string_view name) {
  const Bytes units = utf16le(name);
  Bytes out;
  Writer w(out);
  w.u32(static_cast<uint32_t>(units.size()));
  w.bytes(units);
  return out;
}

Bytes encode_file_position_information() { return u64_information(0); }

// The parts follow each other without gaps: basic from 0, standard from 40, the index number at
// 64, the access flags at 76 and the name's length at 96.
Bytes encode_file_all_information(const DirEntry& entry, uint64_t index_number, uint32_t access_flags) {
  const Bytes name = utf16le(entry.name);
  Bytes out;
  Writer w(out);
  write_basic(w, entry);
  write_standard(w, entry);
  w.u64(index_number);
  w.u32(0);  // EaSize
  w.u32(access_flags);
  w.u64(0);  // CurrentByteOffset
  w.u32(0);  // Mode
  w.u32(0);  // AlignmentRequirement
  w.u32(static_cast<uint32_t>(name.size()));
  w.bytes(name);
  // Clients read at least one byte of name; an empty one still carries it.
  if (name.empty()) w.u8(0);
  return out;
}

Bytes encode_file_stream_information(const DirEntry& entry, std::span<const StreamInfo> streams) {
  std::vector<Stream> all;
  if (!entry.is_dir) all.push_back({"::$DATA", entry.size, entry.alloc});
  // A backend name "s" goes out as ":s:$DATA". Named streams report their size as their allocation
  // too.
  for (const StreamInfo& s : streams) all.push_back({":" + s.name + ":$DATA", s.size, s.size});

  Bytes out;
  Writer w(out);
  for (size_t i = 0; i < all.size(); ++i) {
    const Bytes name = utf16le(all[i].name);
    const bool last = i + 1 == all.size();
    // Rounds up to a multiple of 8. For "::$DATA", 24 + 14 is 38, and (38 + 7) & ~7 is 40.
    const size_t entry_size = (kStreamEntryHead + name.size() + 7) & ~size_t{7};
    const size_t start = out.size();
    // The offset is relative to this entry's own start, and 0 ends the chain.
    w.u32(last ? 0 : static_cast<uint32_t>(entry_size));
    w.u32(static_cast<uint32_t>(name.size()));
    w.u64(all[i].size);
    w.u64(all[i].alloc);
    w.bytes(name);
    // Cannot underflow, since entry_size is at least the head plus the name and exactly that much
    // has been written since start.
    if (!last) w.zeros(start + entry_size - out.size());
  }
  return out;
}

Bytes encode_file_network_open_information(const DirEntry& entry) {
  Bytes out;
  Writer w(out);
  write_times(w, entry);
  w.u64(entry.alloc);
  w.u64(entry.size);
  w.u32(file_attributes_for(entry.is_dir));
  w.u32(0);
  return out;
}

Bytes encode_fs_volume_information(uint64_t creation_time) {
  const Bytes label = utf16le(kVolumeLabel);
  Bytes out;
  Writer w(out);
  w.u64(creation_time);
  w.u32(kVolumeSerialNumber);
  w.u32(static_cast<uint32_t>(label.size()));
  w.u8(0);  // SupportsObjects
  w.u8(0);
  w.bytes(label);
  return out;
}

Bytes encode_fs_size_information(uint64_t total_units, uint64_t available_units) {
  Bytes out;
  Writer w(out);
  w.u64(total_units);
  w.u64(available_units);
  // With one sector per unit, the sector size below must be the whole unit: 2 units come to 2 * 1
  // * 4096 = 8192 bytes.
  w.u32(1);  // SectorsPerAllocationUnit
  w.u32(static_cast<uint32_t>(kAllocationUnitBytes));
  return out;
}

Bytes encode_fs_full_size_information(uint64_t total_units, uint64_t available_units) {
  Bytes out;
  Writer w(out);
  w.u64(total_units);
  w.u64(available_units);  // the caller's
  w.u64(available_units);  // the volume's
  w.u32(1);
  w.u32(static_cast<uint32_t>(kAllocationUnitBytes));
  return out;
}

Bytes encode_fs_device_information() {
  Bytes out;
  Writer w(out);
  w.u32(kFileDeviceDisk);
  w.u32(kFileRemoteDevice);
  return out;
}

Bytes encode_fs_attribute_information(uint32_t attributes) {
  const Bytes name = utf16le(kFileSystemName);
  Bytes out;
  Writer w(out);
  w.u32(attributes);
  w.u32(kMaximumComponentNameLength);
  w.u32(static_cast<uint32_t>(name.size()));
  w.bytes(name);
  return out;
}

Bytes encode_minimal_security_descriptor() {
  // The offsets count from the descriptor's first byte: the 12-byte owner at 20 ends at 32, and
  // the 28-byte DACL there ends at 60. A change to the length of either part must be carried into
  // the offsets, the ACL and ACE sizes and the array length.
  static constexpr std::array<uint8_t, 60> kDescriptor = {
      0x01, 0x00, 0x04, 0x80,  // revision 1; self-relative, DACL present
      0x14, 0x00, 0x00, 0x00,  // owner at 20
      0x00, 0x00, 0x00, 0x00,  // no group
      0x00, 0x00, 0x00, 0x00,  // no SACL
      0x20, 0x00, 0x00, 0x00,  // DACL at 32
      0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,  // S-1-1-0
      0x02, 0x00, 0x1C, 0x00, 0x01, 0x00, 0x00, 0x00,                          // ACL of 28 bytes, one ACE
      0x00, 0x00, 0x14, 0x00, 0xFF, 0x01, 0x1F, 0x00,                          // allow, all file access
      0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,  // to S-1-1-0
  };
  return Bytes(kDescriptor.begin(), kDescriptor.end());
}

}  // namespace pelk::smb
