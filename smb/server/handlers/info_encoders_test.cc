// The information classes byte for byte: the sizes clients size their buffers by and the fields
// they read at fixed offsets.
#include "smb/server/handlers/info_encoders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smb/protocol/utf16.h"
#include "smb/server/dispatch/message_fields.h"

namespace pelk::smb {
namespace {

using message_fields::le32;
using message_fields::le64;

// Every number differs from the others, so two swapped fields cannot pass for each other.
DirEntry file_entry(std::string name) {
  return DirEntry{.name = std::move(name), .size = 10, .alloc = 4096, .created = 0x1111, .accessed = 0x2222,
                  .written = 0x3333, .changed = 0x4444, .file_id = 77, .is_dir = false};
}

// Keeps the file's allocation of 4096 and its times; only the flag and the size change.
DirEntry folder_entry(std::string name) {
  DirEntry e = file_entry(std::move(name));
  e.is_dir = true;
  e.size = 0;
  return e;
}

// Reads two digits per byte and skips spaces, which must therefore fall between whole bytes: "6100
// 6200" gives four bytes. A single digit left at the end is dropped, and a pair that does not
// start as a number makes std::stoi throw.
Bytes hex(std::string_view text) {
  Bytes out;
  for (size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return out;
}

// Checks total sizes and, for the classes that carry them, the attributes. The combined class
// starts with the basic one, so its attributes are at 32 as well, while the network-open class has
// two sizes in between and carries them at 48.
TEST(InfoEncoders, EachClassHasItsSizeAndFieldsAtTheirOffsets) {
  const DirEntry file = file_entry("ab");
  const DirEntry folder = folder_entry("ab");
  struct Case {
    const char* name;
    Bytes bytes;
    size_t size;
    size_t attributes_at = 0;  // where FileAttributes is, 0: none
    uint32_t attributes = 0;
  };
  // The name sets the combined class's size: 96 bytes of fields, 4 of length and 4 for "ab" make
  // 104. An empty name gives 100 and one filler byte.
  const Case cases[] = {
      {"basic of a file", encode_file_basic_information(file), 40, 32, 0x80},
      {"basic of a folder", encode_file_basic_information(folder), 40, 32, 0x10},
      {"standard", encode_file_standard_information(file), 24},
      {"internal", encode_file_internal_information(5), 8},
      {"ea", encode_file_ea_information(), 4},
      {"access", encode_file_access_information(0x12019F), 4},
      {"name", encode_file_name_information("ab"), 8},
      {"position", encode_file_position_information(), 8},
      {"mode", encode_file_mode_information(0), 4},
      {"alignment", encode_file_alignment_information(), 4},
      {"all with a 4-byte name", encode_file_all_information(file, 5, 0x12019F), 104, 32, 0x80},
      {"all with an empty name", encode_file_all_information(file_entry(""), 5, 0x12019F), 101, 32, 0x80},
      {"network open of a file", encode_file_network_open_information(file), 56, 48, 0x80},
      {"network open of a folder", encode_file_network_open_information(folder), 56, 48, 0x10},
      {"fs volume", encode_fs_volume_information(0x1111), 38},
      {"fs size", encode_fs_size_information(2, 1), 24},
      {"fs device", encode_fs_device_information(), 8},
      {"fs attribute", encode_fs_attribute_information(kFsAttributes), 20},
      {"fs full size", encode_fs_full_size_information(2, 1), 32},
      {"security descriptor", encode_minimal_security_descriptor(), 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.bytes.size(), c.size);
    // A wrong size above does not stop the test, so this check keeps the read inside a buffer that
    // came out too short.
    if (c.attributes_at != 0 && c.bytes.size() >= c.attributes_at + 4) {
      EXPECT_EQ(le32(&c.bytes[c.attributes_at]), c.attributes);
    }
  }
}

// Reads single fields at fixed offsets, which catches two fields of equal width in the wrong
// order; the size checks would miss that.
TEST(InfoEncoders, TimesSizesAndIdsLandWhereClientsReadThem) {
  const DirEntry file = file_entry("ab");
  const Bytes basic = encode_file_basic_information(file);
  EXPECT_EQ(le64(&basic[0]), 0x1111u);
  EXPECT_EQ(le64(&basic[8]), 0x2222u);
  EXPECT_EQ(le64(&basic[16]), 0x3333u);
  EXPECT_EQ(le64(&basic[24]), 0x4444u);

  const Bytes standard = encode_file_standard_information(file);
  EXPECT_EQ(le64(&standard[0]), 4096u);  // AllocationSize
  EXPECT_EQ(le64(&standard[8]), 10u);    // EndOfFile
  EXPECT_EQ(le32(&standard[16]), 1u);    // NumberOfLinks
  EXPECT_EQ(standard[20], 0);            // DeletePending
  EXPECT_EQ(standard[21], 0);
  EXPECT_EQ(encode_file_standard_information(folder_entry("d"))[21], 1);  // Directory

  // The change time at 24 is the last of the four times. Allocation at 32 comes before the file
  // size at 40, the same order as in the standard class.
  const Bytes open = encode_file_network_open_information(file);
  EXPECT_EQ(le64(&open[24]), 0x4444u);
  EXPECT_EQ(le64(&open[32]), 4096u);
  EXPECT_EQ(le64(&open[40]), 10u);

  EXPECT_EQ(encode_file_name_information("ab"), hex("04000000 6100 6200"));
  // Least significant byte first: 0x0012019F goes out as 9F 01 12 00.
  EXPECT_EQ(encode_file_access_information(0x12019F), hex("9F011200"));
}

TEST(InfoEncoders, AllInformationChainsItsPartsAndEndsWithTheName) {
  const Bytes all = encode_file_all_information(file_entry("ab"), 5, 0x12019F);
  const DirEntry e = file_entry("ab");
  // Its first 64 bytes are the basic and standard classes themselves.
  Bytes front = encode_file_basic_information(e);
  const Bytes standard = encode_file_standard_information(e);
  front.insert(front.end(), standard.begin(), standard.end());
  // 40 bytes of basic and 24 of standard make the 64 compared here.
  EXPECT_EQ(Bytes(all.begin(), all.begin() + 64), front);
  EXPECT_EQ(le64(&all[64]), 5u);         // IndexNumber
  EXPECT_EQ(le32(&all[72]), 0u);         // EaSize
  EXPECT_EQ(le32(&all[76]), 0x12019Fu);  // AccessFlags
  // Eight bytes of position, four of mode and four of alignment.
  EXPECT_EQ(Bytes(all.begin() + 80, all.begin() + 96), Bytes(16, 0));  // position, mode, alignment
  EXPECT_EQ(le32(&all[96]), 4u);
  EXPECT_EQ(Bytes(all.begin() + 100, all.end()), utf16le("ab"));

  // The length says 0 although a byte follows, so the filler is not counted as part of the name.
  const Bytes unnamed = encode_file_all_information(file_entry(""), 5, 0);
  EXPECT_EQ(le32(&unnamed[96]), 0u);
  EXPECT_EQ(unnamed[100], 0);
}

// Lists a file with a 10-byte data stream and a 3-byte stream "s". The second name, ":s:$DATA", is
// 16 bytes long, so its entry is 24 + 16 = 40 without padding, and both entries together make 80.
// The first entry's offset of 0x28 is 40, where the second one begins.
TEST(InfoEncoders, StreamsListTheDataStreamFirstAndChainTheRestPadded) {
  const std::vector<StreamInfo> named = {{"s", 3}};
  // "::$DATA" is 14 bytes: entry of 24 + 14 rounded to 40, two bytes of padding.
  const Bytes expected = hex(
      "28000000 0E000000 0A00000000000000 0010000000000000 3A003A002400440041005400 4100 0000"
      "00000000 10000000 0300000000000000 0300000000000000 3A0073003A00240044004100540041 00");
  EXPECT_EQ(encode_file_stream_information(file_entry("f"), named), expected);
  EXPECT_EQ(expected.size(), 80u);

  EXPECT_EQ(encode_file_stream_information(file_entry("f"), {}).size(), 24u + 14u);  // the last: no padding
  EXPECT_TRUE(encode_file_stream_information(folder_entry("d"), {}).empty());
  // A folder has no data stream, so the named one is first and last at once: offset 0, and its
  // name runs to the end of the buffer.
  const Bytes folder_stream = encode_file_stream_information(folder_entry("d"), named);
  EXPECT_EQ(le32(&folder_stream[0]), 0u);
  EXPECT_EQ(Bytes(folder_stream.begin() + 24, folder_stream.end()), utf16le(":s:$DATA"));
}

// Spells out the constants as wire bytes. The lengths 0x14 and 0x08 are the 20 bytes of
// "smb-server" and the 8 of "NTFS"; 0xFF is the 255-unit name limit, and 00100000 is 4096 with its
// low byte first.
TEST(InfoEncoders, FileSystemClassesCarryTheServersFixedClaims) {
  EXPECT_EQ(encode_fs_volume_information(0x0102030405060708),
            [] {
              Bytes b = hex("0807060504030201 BEBAFECA 14000000 00 00");
              const Bytes label = utf16le("smb-server");
              b.insert(b.end(), label.begin(), label.end());
              return b;
            }());
  // Adding the named-streams bit turns 0x00C0001F into 0x00C4001F, and nothing else in the answer
  // changes.
  EXPECT_EQ(encode_fs_attribute_information(kFsAttributes | kFsAttributeNamedStreams),
            hex("1F00C400 FF000000 08000000 4E00540046005300"));
  EXPECT_EQ(encode_fs_size_information(2, 1), hex("0200000000000000 0100000000000000 01000000 00100000"));
  EXPECT_EQ(encode_fs_full_size_information(2, 1),
            hex("0200000000000000 0100000000000000 0100000000000000 01000000 00100000"));
  EXPECT_EQ(encode_fs_device_information(), hex("07000000 10000000"));
}

// Written out again instead of reusing the encoder's table, so an accidental edit there shows up.
// The rows are the 20-byte header, the owner, the ACL header, the ACE header and the ACE's SID.
TEST(InfoEncoders, TheSecurityDescriptorGrantsEveryoneFullAccess) {
  EXPECT_EQ(encode_minimal_security_descriptor(),
            hex("01000480 14000000 00000000 00000000 20000000"
                "010100000000000100000000"
                "02001C0001000000"
                "00001400FF011F00"
                "010100000000000100000000"));
}

}  // namespace
}  // namespace pelk::smb
