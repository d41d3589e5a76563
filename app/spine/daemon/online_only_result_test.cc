// Operation 5's freeing reply as the window and the file manager's extension read it, and the
// window's sentence of it, as tables.
#include "app/spine/daemon/online_only_result.h"

#include <gtest/gtest.h>

#include "daemon/service/serve/wire/put.h"

namespace pelk::app {
namespace {

// Writes the figures as consecutive u64s and then the disk byte if one is given, so the arguments
// set the reply's length: five figures make 40 bytes, six and a disk byte make 49.
Bytes onlineOnlyReply(std::initializer_list<uint64_t> figures, std::optional<uint8_t> disk) {
  Bytes out;
  for (uint64_t f : figures) wire::put_u64(out, f);
  if (disk) wire::put_u8(out, *disk);
  return out;
}

TEST(OnlineOnly, ReadAndLine) {
  // One byte short of the five required figures.
  EXPECT_FALSE(OnlineOnlyResult::read(Bytes(39, 0)));
  // 48 bytes end just before the disk byte, so the flag has to stay false.
  auto noDisk = OnlineOnlyResult::read(Bytes(48, 0));
  ASSERT_TRUE(noDisk);
  EXPECT_FALSE(noDisk->storageDiskReadOnly);
  // A different value in each figure makes a swapped offset show.
  EXPECT_EQ(OnlineOnlyResult::read(onlineOnlyReply({1, 2, 3, 4, 5}, std::nullopt)),
            (OnlineOnlyResult{1, 2, 3, 4, 5, 0, false}));
  EXPECT_TRUE(OnlineOnlyResult::read(onlineOnlyReply({0, 0, 0, 0, 0, 9}, 2))->storageDiskReadOnly);
  // Length and figure match the check above, so only the byte's value decides.
  EXPECT_FALSE(OnlineOnlyResult::read(onlineOnlyReply({0, 0, 0, 0, 0, 9}, 1))->storageDiskReadOnly);

  struct Case {
    OnlineOnlyResult r;
    bool kept;
    std::string line;
  };
  // The row with all six figures set pins the order of the reasons and their commas; its 1 freed
  // byte pins the singular.
  const Case cases[] = {
      {{}, false, "Nothing of a.mov was on this device. It stays on the drive."},
      {{0, 0, 0, 0, 3000, 0, false}, false, "Nothing of a.mov could be cleared. Kept 3 KB in Trash."},
      {{5'000'000, 0, 0, 0, 0, 0, false}, true,
       "Freed 5 MB of a.mov on this device. It stays on the drive. It\u2019s no longer kept offline."},
      {{1, 2000, 3000, 4000, 5000, 6000, false}, false,
       "Freed 1 byte of a.mov on this device. It stays on the drive. Kept 2 KB waiting to upload, 3 KB in a save still "
       "running, 4 KB used by a file kept offline, 5 KB in Trash, 6 KB on your storage disk, which isn\u2019t "
       "connected."},
      {{0, 0, 0, 0, 0, 6000, true}, false,
       "Nothing of a.mov could be cleared. Kept 6 KB on your storage disk, which is read-only."},
  };
  for (const Case& c : cases) EXPECT_EQ(onlineOnlyLine("a.mov", c.r, c.kept), c.line);
}

}  // namespace
}  // namespace pelk::app
