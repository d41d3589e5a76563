// The byte layouts a QUERY_INFO answers with: the file classes (times, sizes, names, streams), the
// file-system classes and the security descriptor, built from what the backend reports. Each
// encoder gives a fresh buffer and never fails; none looks at the client's output length, so the
// handler decides what fits. What the server claims about itself (file system "NTFS", names of up
// to 255 units, the volume's serial number and label, the device type, a descriptor granting
// everyone full access) is fixed here. Thread-safe: no state.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "smb/protocol/reader.h"
#include "smb/server/backend/records.h"

namespace pelk::smb {

// The file-system attributes a share reports: case-sensitive search, case-preserved names, Unicode
// on disk, persistent ACLs, file compression, hard links and extended attributes; named streams
// added where the share has them.
inline constexpr uint32_t kFsAttributes = 0x00C0001F;
inline constexpr uint32_t kFsAttributeNamedStreams = 0x00040000;
// Allocation units of the file-system size classes, in bytes (also their sector size).
inline constexpr uint64_t kAllocationUnitBytes = 4096;

// File classes.
// 40 bytes: the four times, FileAttributes, 4 reserved.
Bytes encode_file_basic_information(const DirEntry& entry);
// 24 bytes: AllocationSize, EndOfFile, one link, never delete-pending, Directory.
Bytes encode_file_standard_information(const DirEntry& entry);
// 8 bytes: the IndexNumber.
Bytes encode_file_internal_information(uint64_t index_number);
// One 32-bit value; the access and mode classes are both this.
Bytes encode_u32_information(uint32_t value);
inline Bytes encode_file_access_information(uint32_t access_flags) { return encode_u32_information(access_flags); }
inline Bytes encode_file_mode_information(uint32_t mode) { return encode_u32_information(mode); }
// Four zero bytes: EaSize 0, AlignmentRequirement 0 (byte alignment).
Bytes encode_zero_u32_information();
inline Bytes encode_file_ea_information() { return encode_zero_u32_information(); }
inline Bytes encode_file_alignment_information() { return encode_zero_u32_information(); }
// FileNameLength, then the UTF-16LE name.
Bytes encode_file_name_information(std::string_view name);
// 8 zero bytes: this server keeps no file position.
Bytes encode_file_position_information();
// Basic, standard, internal, EA, access, position, mode and alignment, then the name's length and
// the name at 96: 100 bytes and the name, or 101 with one zero byte when the name is empty.
Bytes encode_file_all_information(const DirEntry& entry, uint64_t index_number, uint32_t access_flags);
// The unnamed data stream "::$DATA" (not for a folder), then each named stream in order, each
// entry but the last padded to 8 bytes and chained by NextEntryOffset. Empty for a folder without
// named streams.
Bytes encode_file_stream_information(const DirEntry& entry, std::span<const StreamInfo> streams);
// 56 bytes: the four times, AllocationSize, EndOfFile, FileAttributes, 4 reserved.
Bytes encode_file_network_open_information(const DirEntry& entry);

// File-system classes; the size classes count allocation units of kAllocationUnitBytes.
// 38 bytes: the creation time given, serial 0xCAFEBABE, the label "smb-server".
Bytes encode_fs_volume_information(uint64_t creation_time);
// 24 bytes.
Bytes encode_fs_size_information(uint64_t total_units, uint64_t available_units);
// 32 bytes: the caller's and the actual available units are the same.
Bytes encode_fs_full_size_information(uint64_t total_units, uint64_t available_units);
// 8 bytes: a disk on a remote device.
Bytes encode_fs_device_information();
// 20 bytes: the attributes given, names of up to 255 units, "NTFS".
Bytes encode_fs_attribute_information(uint32_t attributes);

// The same 60-byte self-relative descriptor for every object: owner Everyone, no group, no SACL,
// and a DACL of one ACE allowing Everyone all file access.
Bytes encode_minimal_security_descriptor();

}  // namespace pelk::smb
