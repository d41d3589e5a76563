// The round trip's refusals: what it will not commit, the roots it will not clear, the keys it
// will not take; and that without the key setting no key is built in.
#include "tools/pelkos-dev/roundtrip_inputs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::dev {
namespace {

// The folder "drive" stands for one in use: its single file must cause the refusal and still be
// there, unchanged, at the end.
TEST(RoundtripInputs, RefusesWhatItCannotCommitOrMustNotClear) {
  testing::TempDir dir("pelk-roundtrip");
  ASSERT_TRUE(platform::replace_file(dir.join("file.bin"), std::string(5, 'x')).ok());
  ASSERT_TRUE(platform::make_private_folder(dir.join("empty")).ok());
  ASSERT_TRUE(platform::make_private_folder(dir.join("drive")).ok());
  ASSERT_TRUE(platform::replace_file(dir.join("drive/index.sqlite"), std::string("in use")).ok());

  auto missing = file_to_commit(dir.join("absent.bin"));
  ASSERT_FALSE(missing.ok());
  // The whole sentence is compared, including the system's own text for ENOENT.
  EXPECT_EQ(missing.error(), dir.join("absent.bin") + " cannot be read: No such file or directory");
  auto folder = file_to_commit(dir.join("empty"));
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), dir.join("empty") + " is not a regular file");
  auto size = file_to_commit(dir.join("file.bin"));
  ASSERT_TRUE(size.ok()) << size.error();
  EXPECT_EQ(*size, 5u);

  struct Case {
    std::string root;
    std::string refusal;  // empty: taken
  } cases[] = {
      {dir.join("drive"), dir.join("drive") + " is not empty; the round trip evicts every block of the drive it "
                                              "opens, so it needs a fresh drive root"},
      {dir.join("file.bin"), dir.join("file.bin") + " is not a folder"},
      {dir.join("empty"), ""},
      {dir.join("new"), ""},
  };
  // Each root is tried once, in order. "empty" and "new" both succeed, the first because it has no
  // entries and the second because it is created on the way.
  for (const Case& c : cases) {
    auto r = fresh_root(c.root);
    if (c.refusal.empty()) {
      EXPECT_TRUE(r.ok()) << c.root << ": " << r.error();
    } else {
      ASSERT_FALSE(r.ok()) << c.root;
      EXPECT_EQ(r.error(), c.refusal);
    }
  }
  struct stat st {};
  ASSERT_EQ(::stat(dir.join("new").c_str(), &st), 0) << "a missing root is made";
  // The mask drops the file type bits from the mode and leaves the permissions, which must give
  // access to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  auto kept = platform::read_file(dir.join("drive/index.sqlite"));
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(*kept, "in use") << "a refused root is left as it was";
}

TEST(RoundtripInputs, TakesOnlyAWholeHexKeyAndBuildsNoneIn) {
  // Byte i of this key has the value i, so the loop below would notice a swapped, shifted or
  // dropped byte.
  const std::string hex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
  bool chosen = false;
  auto given = drive_key_from(hex.c_str(), &chosen);
  ASSERT_TRUE(given.ok()) << given.error();
  EXPECT_TRUE(chosen);
  for (size_t i = 0; i < given->size(); ++i) EXPECT_EQ((*given)[i], i);

  const std::string refusal = "PELKOS_DEV_DRIVE_KEY must be 64 hex digits (a 32-byte drive key)";
  // In turn: 62 digits (31 bytes), 66 digits (33 bytes), the right length with two characters that
  // are not hex, and a setting that is present but empty.
  for (const std::string& bad : {hex.substr(2), hex + "00", "zz" + hex.substr(2), std::string()}) {
    // The same sentence is expected for each, whether the decoding or the length check refused it.
    auto r = drive_key_from(bad.c_str(), &chosen);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error(), refusal);
  }

  // chosen is still true from the calls above, so the check below shows that an unset setting
  // really writes false.
  auto first = drive_key_from(nullptr, &chosen);
  EXPECT_FALSE(chosen);
  auto second = drive_key_from(nullptr, &chosen);
  ASSERT_TRUE(first.ok() && second.ok());
  // Two random 32-byte keys coincide with negligible chance, so equal ones would mean a fixed key.
  EXPECT_NE(*first, *second) << "without the setting each run makes its own key";
}

}  // namespace
}  // namespace pelk::dev
