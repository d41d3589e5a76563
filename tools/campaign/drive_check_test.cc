#include "tools/campaign/drive_check.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace pelk::campaign {
namespace {

constexpr const char* kFolder = "/tmp/served/stage/scratch/vqx2m0b0/";

std::string committed(const std::string& name, uint64_t size, const std::string& copy, uint64_t id) {
  return "1798785408 pelkos-daemon: work: committed /" + name + " (" + std::to_string(size) + " bytes) from " +
         kFolder + copy + " onto id " + std::to_string(id) + "\n";
}

TEST(InstallsByCopy, CountsEachSaveByItsCopyItsSizeAndItsFile) {
  struct Case {
    const char* what;
    std::string log;
    std::map<std::string, int> counted;
  };
  const Case cases[] = {
      {"one install", committed("save-2.bin", 1650, "9239-1.part", 2),
       {{install_key(std::string(kFolder) + "9239-1.part", 1650, 2), 1}}},
      {"a copy installed twice",
       committed("save-2.bin", 1650, "9239-1.part", 2) + committed("save-2.bin", 1650, "9239-1.part", 2),
       {{install_key("9239-1.part", 1650, 2), 2}}},
      // A later driver given the same process id names its copies the same way.
      {"a copy name a later run used again",
       committed("save-2.bin", 62136778, "9239-0.part", 2) + committed("save-4.bin", 7098, "9239-0.part", 4),
       {{install_key("9239-0.part", 62136778, 2), 1}, {install_key("9239-0.part", 7098, 4), 1}}},
      {"lines that are not installs",
       "pelkos-daemon: work: committed nothing\npelkos-daemon: REFUSED staged path \"" + std::string(kFolder) +
           "9239-5.part\"\n" + committed("save-3.bin", 14656, "9239-5.part", 3),
       {{install_key("9239-5.part", 14656, 3), 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(installs_by_copy(c.log), c.counted);
  }
}

}  // namespace
}  // namespace pelk::campaign
