// The size of a save as the share shows it, asked by the composed path the extension holds, over a
// folder whose names are saved composed, decomposed or a mix of both.
#include "extensions/finder/core/local_size.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/temp_dir.h"

namespace pelk::finder {
namespace {

// "é" composed and decomposed, and a Hangul syllable composed and as its letters.
const std::string kE = "\xC3\xA9", kEDecomposed = "e\xCC\x81";
const std::string kHan = "\xED\x95\x9C", kHanDecomposed = "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB";

TEST(LocalFileSize, FindsTheSaveWhateverFormItsNamesWereSavedIn) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, size_t>> saved;  // (name under the share, bytes)
    std::string asked;
    std::optional<uint64_t> size;
  };
  const std::vector<Case> cases = {
      {"composed, asked composed", {{"Caf" + kE + ".mov", 4096}}, "Caf" + kE + ".mov", 4096},
      {"decomposed, asked composed", {{"Caf" + kEDecomposed + ".mov", 4096}}, "Caf" + kE + ".mov", 4096},
      {"composed, asked decomposed", {{"Caf" + kE + ".mov", 4096}}, "Caf" + kEDecomposed + ".mov", 4096},
      {"one letter of each form", {{"R" + kE + "sum" + kEDecomposed + ".doc", 300}}, "R" + kE + "sum" + kE + ".doc",
       300},
      {"letters of a syllable", {{kHanDecomposed + ".txt", 17}}, kHan + ".txt", 17},
      {"a decomposed folder above", {{"Caf" + kEDecomposed + "/" + kHan + "/cut.mov", 900}},
       "Caf" + kE + "/" + kHan + "/cut.mov", 900},
      {"decomposed folder and file", {{"Caf" + kEDecomposed + "/R" + kEDecomposed + ".mov", 64}},
       "Caf" + kE + "/R" + kE + ".mov", 64},
      // Two files whose names are canonically equal: the one spelled as asked is the one meant.
      {"both forms saved, asked composed", {{"Caf" + kE + ".mov", 10}, {"Caf" + kEDecomposed + ".mov", 20}},
       "Caf" + kE + ".mov", 10},
      {"both forms saved, asked decomposed", {{"Caf" + kE + ".mov", 10}, {"Caf" + kEDecomposed + ".mov", 20}},
       "Caf" + kEDecomposed + ".mov", 20},
      {"another name", {{"Caf" + kEDecomposed + ".mov", 4096}}, "Cafe.mov", std::nullopt},
      {"under a folder that is not there", {{"Caf" + kEDecomposed + ".mov", 4096}},
       "Other/Caf" + kE + ".mov", std::nullopt},
  };
  for (const Case& c : cases) {
    testing::TempDir share("local-size");
    for (const auto& [name, bytes] : c.saved) share.write(name, std::string(bytes, 'x'));
    EXPECT_EQ(localFileSize(share.join(c.asked)), c.size) << c.what;
  }
}

}  // namespace
}  // namespace pelk::finder
