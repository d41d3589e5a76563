// The entries of a QUERY_DIRECTORY listing in the byte layouts clients ask for by information
// class: one backend `DirEntry` in, its bytes out, unaligned and with NextEntryOffset 0 (the
// listing chains them). No short (8.3) name and no extended attributes are ever claimed; a
// folder is FILE_ATTRIBUTE_DIRECTORY, anything else FILE_ATTRIBUTE_NORMAL. Thread-safe: no state.
#pragma once

#include <cstdint>

#include "smb/protocol/reader.h"
#include "smb/server/backend/records.h"

namespace pelk::smb {

inline constexpr uint8_t kFileDirectoryInformation = 1;
inline constexpr uint8_t kFileFullDirectoryInformation = 2;
inline constexpr uint8_t kFileBothDirectoryInformation = 3;
inline constexpr uint8_t kFileNamesInformation = 12;
inline constexpr uint8_t kFileIdBothDirectoryInformation = 37;
inline constexpr uint8_t kFileIdFullDirectoryInformation = 38;

// Whether `encode_dir_entry` has a layout for the class.
bool is_dir_entry_class(uint8_t information_class);

// The entry's bytes in the class's layout, `file_id` in the classes that carry one; empty for a
// class without a layout.
Bytes encode_dir_entry(uint8_t information_class, const DirEntry& entry, uint64_t file_id);

// Appends the 64 bytes every class but FileNamesInformation starts with: NextEntryOffset and
// FileIndex 0, the four times, end of file, allocation size, the attributes, the name's length.
void write_dir_entry_prefix(Bytes& out, const DirEntry& entry, uint32_t name_length);

}  // namespace pelk::smb
