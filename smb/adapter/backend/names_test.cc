// The name rules and the refusal record, without a daemon.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "smb/adapter/backend/name_refusals.h"
#include "smb/adapter/backend/names.h"
#include "smb/adapter/backend/writer_key.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter {
namespace {

// "Plan?.docx" with the question mark as the system's client writes it (U+F025).
const std::string kPlan = "Plan\xEF\x80\xA5.docx";

// Each name is tried against the same two siblings. Those that inherit must point at kPlan, since
// "other.txt" has no fault to pass on although it comes first.
TEST(Names, ASaveFileInheritsOnlyItsSiblingsFault) {
  const std::vector<std::string> siblings = {"other.txt", kPlan};
  struct Case {
    std::string name;
    bool inherits;
  };
  const Case cases[] = {
      {"~$" + kPlan, true},                     // an owner file of the same name
      {"~$an\xEF\x80\xA5.docx", true},          // an owner file without the first two letters
      {".~lock." + kPlan + "#", true},          // a lock file
      {"._" + kPlan, true},                     // its AppleDouble companion
      {"Plann\xEF\x80\xA5.docx", false},        // a letter added before the question mark
      {"Else\xEF\x80\xA5.txt", false},          // shares no part with any sibling
  };
  for (const Case& c : cases) {
    auto from = names::inherited_from(c.name, siblings);
    EXPECT_EQ(from.has_value(), c.inherits) << c.name;
    if (from) {
      EXPECT_EQ(*from, kPlan);
    }
  }
}

TEST(Names, DeletionNamesAndSaveFolders) {
  // The fourth name is long enough, but its third byte after the head is "1", below 0x41. The
  // third has letters that are not hexadecimal, and the fifth has nothing left once "4.4" is set
  // aside.
  const std::pair<const char*, bool> deletion[] = {
      {".smbdeleteAAA1f", true}, {".smbdeleteAAA1f4.4", true}, {".smbdeleteAAAxyz", false},
      {".smbdeleteAA1f", false}, {".smbdeleteAAA4.4", false},  {"report.docx", false},
  };
  for (const auto& [name, is] : deletion) EXPECT_EQ(names::is_deletion_name(name), is) << name;
  // Covers plain brackets, brackets behind a right-to-left mark, full-width brackets, and the
  // auto-save ending in another case. "autosave" fails for want of the hyphen.
  const std::pair<const char*, bool> folders[] = {
      {"(A Document Being Saved By Word)", true}, {"\xE2\x80\x8F(saving)", true},
      {"\xEF\xBC\x88saving\xEF\xBC\x89", true},   {"Project Auto-Save", true},
      {"autosave", false},                        {"Documents", false},
  };
  for (const auto& [name, is] : folders) EXPECT_EQ(names::saves_through(name), is) << name;
  EXPECT_TRUE(names::same_name("Report.DOCX", "report.docx"));
}

TEST(Names, KeysShowTheirVariantAndValues) {
  EXPECT_EQ(debug_form(Key{KeyId{42}}), "Id(42)");
  // The tab and the quotes come out escaped, so a key prints on one line with its end
  // unmistakable.
  EXPECT_EQ(debug_form(Key{KeyName{7, "a\t\"b\".txt"}}), "Name(7, \"a\\t\\\"b\\\".txt\")");
  auto registry = std::make_shared<WriterRegistry>();
  {
    // The reservation lasts as long as `held`. A second one for the same key fails with Sharing
    // inside the block and succeeds after it.
    auto held = reserve(registry, Key{KeyId{1}});
    ASSERT_TRUE(held.ok());
    EXPECT_EQ(reserve(registry, Key{KeyId{1}}).error().kind(), SmbError::Sharing);
  }
  EXPECT_TRUE(reserve(registry, Key{KeyId{1}}).ok());
}

// Runs NameRefusals on clocks the tests control. The record's folder "support" is not created
// here, so the first recorded refusal has to make it.
class Refusals : public ::testing::Test {
 protected:
  std::string file() const { return dir_.join("support/name-refusals"); }
  // NameRefusals holds a mutex and cannot be moved; returning it works because the object is built
  // directly in the caller's variable. The clock reads clock_ through `this`, so a test can
  // advance time after construction, while the wall clock stays at one value.
  NameRefusals make(int64_t wall = 1'000) {
    return NameRefusals({"drive-1", file(), [this] { return clock_; }, [wall] { return wall; }});
  }
  std::vector<std::string> lines() const {
    std::ifstream in(file());
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  pelk::testing::TempDir dir_{"refusals"};
  int64_t clock_ = 5'000'000'000'000;
};

TEST_F(Refusals, ARefusalIsPrintedAndRecordedOnceWithAStampOfItsOwn) {
  NameRefusals refusals = make();
  pelk::testing::StderrCapture err;
  auto path = SmbPath{{"Docs", "a\tb"}, std::nullopt};
  EXPECT_EQ(refusals.check("a\tb", path).error().kind(), SmbError::NameInvalid);
  EXPECT_EQ(refusals.check("a\tb", path).error().kind(), SmbError::NameInvalid);
  // Refused and printed like the others but not recorded, which is why three printed lines go with
  // two recorded ones.
  EXPECT_EQ(refusals.check("._a\tb", path).error().kind(), SmbError::NameInvalid);
  EXPECT_TRUE(refusals.check("fine.txt", path).ok());
  // The tab in the name is escaped in the line, so the line stays one line.
  EXPECT_EQ(err.count("pelkos-smb: refused the new name Docs\\a\\tb: character U+0009 (Windows cannot open it); "
                      "nothing was written"),
            3u);
  auto got = lines();
  ASSERT_EQ(got.size(), 2u);
  // The tab in the name is stored as U+F009, so the real tabs in the line are separators. The
  // literal is split because "b" would otherwise extend the hex escape.
  const std::string tail = "\tdrive-1\ta\xEF\x80\x89" "b";
  ASSERT_TRUE(got[0].ends_with(tail)) << got[0];
  const uint64_t first = std::stoull(got[0].substr(0, got[0].find('\t')));
  const uint64_t second = std::stoull(got[1].substr(0, got[1].find('\t')));
  // The wall clock does not move between the two calls, so the difference comes from the shared
  // counter. The first value is not fixed, as other tests in the process may already have advanced
  // that counter.
  EXPECT_EQ(second, first + 1);
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  // Both modes are checked because the record names a person's files: owner access alone for the
  // file and for the folder made to hold it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(dir_.join("support").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Refusals, TheFileStartsAgainOncePastItsLimit) {
  NameRefusals refusals = make();
  const std::string long_name = std::string(200, 'x') + "?";
  const SmbPath path{{"x"}, std::nullopt};
  pelk::testing::StderrCapture err;
  uint64_t size = 0;
  // Each pass adds one line until the file is just over the limit. Passing it does not empty the
  // file; the next refusal does, and its line is then the sole one left.
  while (size <= kRefusalsFileLimit) {
    (void)refusals.check(long_name, path);
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    size = static_cast<uint64_t>(st.st_size);
  }
  (void)refusals.check("after?", path);
  auto got = lines();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].ends_with("\tafter?"));
}

TEST_F(Refusals, ANameThatLeftCountsForTenMinutes) {
  NameRefusals refusals = make();
  // Has no fault, so it is not remembered, and the first check below finds nothing.
  refusals.left(9, "fine.txt");
  refusals.left(9, "a\xEF\x80\xA2" "b");  // "a:b"
  EXPECT_FALSE(refusals.left_lately(9, "fine.txt"));
  // Lookup goes by the folded key, so other letter case still matches, while the same name in
  // folder 8 does not.
  EXPECT_TRUE(refusals.left_lately(9, "A\xEF\x80\xA2" "B"));
  EXPECT_FALSE(refusals.left_lately(8, "a\xEF\x80\xA2" "b"));
  EXPECT_EQ(refusals.left_in(9), std::vector<std::string>{"a\xEF\x80\xA2" "b"});
  // An age equal to the limit already counts as expired, for both queries.
  clock_ += kLeftCountsNanos;
  EXPECT_FALSE(refusals.left_lately(9, "a\xEF\x80\xA2" "b"));
  EXPECT_TRUE(refusals.left_in(9).empty());
}

TEST_F(Refusals, PastItsCapTheMemoryForgetsTheOldestAndSaysSoOnce) {
  NameRefusals refusals = make();
  auto name = [](size_t i) { return "n" + std::to_string(i) + "?"; };
  const std::string line =
      "pelkos-smb: over 1024 names Windows cannot open left a folder through this mount in ten minutes; the oldest "
      "are forgotten first, and a save putting one of those back is refused as a new name";
  pelk::testing::StderrCapture err;
  for (size_t i = 0; i < kLeftCap; ++i) {
    refusals.left(1, name(i));
    // One nanosecond between entries gives each its own age, so which one is oldest is never a
    // tie.
    ++clock_;
  }
  EXPECT_EQ(err.count(line), 0u) << "1024 entries fit";
  // The map holds 1024 names, so each of these three pushes out the oldest: n0?, n1? and n2? go,
  // and n3? is the oldest survivor.
  for (size_t i = kLeftCap; i < kLeftCap + 3; ++i) {
    refusals.left(1, name(i));
    ++clock_;
  }
  // Three names were forgotten but the map never fell below its cap in between, so the warning is
  // not repeated.
  EXPECT_EQ(err.count(line), 1u);
  EXPECT_FALSE(refusals.left_lately(1, name(0)));
  EXPECT_FALSE(refusals.left_lately(1, name(2)));
  EXPECT_TRUE(refusals.left_lately(1, name(3)));
  EXPECT_TRUE(refusals.left_lately(1, name(kLeftCap + 2)));
  EXPECT_EQ(refusals.left_in(1).size(), kLeftCap);
}

}  // namespace
}  // namespace pelk::smb::adapter
