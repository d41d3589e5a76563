// The byte layouts of directory entries as clients parse them: where each class puts its fields
// and its name, and what it claims about a file and a folder.
#include "smb/server/handlers/dir_entry_encoders.h"
#include "smb/server/handlers/testing/le_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>

namespace pelk::smb {
namespace {

using testing::u32_at;
using testing::u64_at;


// The four times all differ, so swapped fields show up, and file_id 77 matches none of the ids the
// tests pass, so an encoder that used the entry's own id would be caught.
DirEntry entry(std::string name, bool is_dir = false) {
  return DirEntry{.name = std::move(name), .size = 10, .alloc = 4096, .created = 0x1111, .accessed = 0x2222,
                  .written = 0x3333, .changed = 0x4444, .file_id = 77, .is_dir = is_dir};
}

TEST(DirEntryEncoders, EachClassPutsItsNameAndIdWhereClientsReadThem) {
  struct Case {
    uint8_t information_class;
    size_t name_at;
    std::optional<size_t> id_at;  // where the class carries the file id
  };
  // Each offset is the 64-byte prefix plus the class's extras: 64 + 4 = 68, 64 + 30 = 94, 94 + 2 +
  // 8 = 104, and 64 + 4 + 4 + 8 = 80.
  const Case cases[] = {
      {kFileDirectoryInformation, 64, {}},      {kFileFullDirectoryInformation, 68, {}},
      {kFileBothDirectoryInformation, 94, {}},  {kFileNamesInformation, 12, {}},
      {kFileIdBothDirectoryInformation, 104, 96}, {kFileIdFullDirectoryInformation, 80, 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.information_class));
    const Bytes b = encode_dir_entry(c.information_class, entry("ab"), 5);
    // "ab" takes 4 bytes. This must be an ASSERT, because the iterators and offsets below rely on
    // the size.
    ASSERT_EQ(b.size(), c.name_at + 4);
    EXPECT_EQ(Bytes(b.begin() + c.name_at, b.end()), (Bytes{'a', 0, 'b', 0}));
    EXPECT_EQ(u32_at(b, 0), 0u) << "NextEntryOffset is the listing's to set";
    // Everything between the fixed fields and the name is zero but the id: no EA size, no short name.
    const size_t fixed = c.information_class == kFileNamesInformation ? 12 : 64;
    // For class 37 this checks bytes 64 to 95 and skips the id in 96 to 103.
    for (size_t i = fixed; i < c.name_at; ++i) {
      if (c.id_at && i >= *c.id_at && i < *c.id_at + 8) continue;
      EXPECT_EQ(b[i], 0) << "byte " << i;
    }
    if (c.id_at) {
      EXPECT_EQ(u64_at(b, *c.id_at), 5u) << "the id given, not the entry's";
    }
  }
}

TEST(DirEntryEncoders, PrefixCarriesTheEntrysTimesSizesAndAttributes) {
  const Bytes file = encode_dir_entry(kFileDirectoryInformation, entry("a"), 0);
  // The 64-byte prefix and one two-byte unit for "a".
  ASSERT_EQ(file.size(), 66u);
  EXPECT_EQ(u32_at(file, 4), 0u);  // FileIndex
  EXPECT_EQ(u64_at(file, 8), 0x1111u);
  EXPECT_EQ(u64_at(file, 16), 0x2222u);
  EXPECT_EQ(u64_at(file, 24), 0x3333u);
  EXPECT_EQ(u64_at(file, 32), 0x4444u);
  EXPECT_EQ(u64_at(file, 40), 10u);
  EXPECT_EQ(u64_at(file, 48), 4096u);
  EXPECT_EQ(u32_at(file, 56), 0x80u);
  EXPECT_EQ(u32_at(file, 60), 2u);

  // Read through another class on purpose: the attributes stay at offset 56 because both classes
  // share the prefix.
  const Bytes folder = encode_dir_entry(kFileIdBothDirectoryInformation, entry("a", true), 0);
  EXPECT_EQ(u32_at(folder, 56), 0x10u);
}

TEST(DirEntryEncoders, NamesClassIsTheBareName) {
  // The id 9 must appear nowhere, as this class has no field for it.
  EXPECT_EQ(encode_dir_entry(kFileNamesInformation, entry("a"), 9),
            (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'a', 0}));
}

TEST(DirEntryEncoders, NamesOutsideTheBasicPlaneTakeTwoUnits) {
  const Bytes b = encode_dir_entry(kFileNamesInformation, entry("\xF0\x9F\x98\x80"), 0);  // U+1F600
  // 0x1F600 - 0x10000 = 0xF600, which splits into 0xD800 + 0x3D and 0xDC00 + 0x200: the units D83D
  // and DE00, low byte first, 4 bytes in all.
  EXPECT_EQ(u32_at(b, 8), 4u);
  EXPECT_EQ(Bytes(b.begin() + 12, b.end()), (Bytes{0x3D, 0xD8, 0x00, 0xDE}));
}

TEST(DirEntryEncoders, ClassesWithoutALayoutEncodeToNothing) {
  // 0, 4, 36 and 39 sit right beside supported classes, so a range check in place of the exact
  // list would fail here.
  for (uint8_t c : {0, 4, 18, 36, 39, 60}) {
    EXPECT_FALSE(is_dir_entry_class(c)) << int(c);
    EXPECT_TRUE(encode_dir_entry(c, entry("a"), 0).empty()) << int(c);
  }
}

}  // namespace
}  // namespace pelk::smb
