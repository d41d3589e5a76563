// The default cache budget written into real `config` files: what is kept, what is left alone,
// and how the file is written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <dirent.h>

#include "app/models/default_budget.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::app::models {
namespace {

constexpr uint64_t GB = 1'000'000'000;
// A disk on which the automatic budget works out at 25 GB, and one at 4 GB.
const std::optional<std::pair<uint64_t, uint64_t>> k25GB = std::pair{100 * GB, 500 * GB};
const std::optional<std::pair<uint64_t, uint64_t>> k4GB = std::pair{36 * GB, 500 * GB};

// A temporary folder with a config path in it and the log lines collected. The logger captures
// this object's address, so it must not outlive the object.
struct Written {
  testing::TempDir dir;
  std::string path = dir.join("config");
  std::vector<std::string> log;
  BudgetLog logger() {
    return [this](const std::string& line) { log.push_back(line); };
  }
  std::string text() const { return platform::read_file(path).value_or("(unreadable)"); }
  // Skipping names that start with a dot drops the "." and ".." entries.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    DIR* d = ::opendir(dir.path().c_str());
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] != '.') out.emplace_back(e->d_name);
    }
    ::closedir(d);
    return out;
  }
};

TEST(WriteDefaultBudget, OtherLinesKeepTheirPlace) {
  Written w;
  w.dir.write("config", "# the store\nPELKOS_R2_ENDPOINT=127.0.0.1:9\n\nPELK_GATEWAY_TOKEN=tok\n");
  ::chmod(w.path.c_str(), 0644);
  writeDefaultBudget(w.path, k4GB, w.logger());
  // 4 GB is 4,000,000,000 / 1,048,576 = 3814.7, rounded down to 3814. The old text's final line
  // feed leaves no blank line before the budget.
  EXPECT_EQ(w.text(),
            "# the store\nPELKOS_R2_ENDPOINT=127.0.0.1:9\n\nPELK_GATEWAY_TOKEN=tok\nPELKOS_BUDGET_MB=3814\n"
            "PELKOS_BUDGET_AUTO_MB=3814\n");
  EXPECT_TRUE(w.log.empty());
  struct stat st {};
  ASSERT_EQ(::stat(w.path.c_str(), &st), 0);
  // The file started as 0644, so this shows that the rewrite sets the mode itself.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(w.names(), std::vector<std::string>{"config"});

  // A later start on a roomier disk raises the marked budget in place of the old lines.
  writeDefaultBudget(w.path, k25GB, w.logger());
  // 25 GB rounds down to 23841, and the PELKOS_BUDGET_AUTO_MB line goes. That line marks a budget
  // that may still be raised.
  EXPECT_EQ(w.text(), "# the store\nPELKOS_R2_ENDPOINT=127.0.0.1:9\n\nPELK_GATEWAY_TOKEN=tok\nPELKOS_BUDGET_MB=23841\n");
  // And from then on it stays, like a budget the person chose.
  writeDefaultBudget(w.path, std::pair{900 * GB, 4000 * GB}, w.logger());
  // Without the marker even 900 GB free changes nothing.
  EXPECT_EQ(w.text(), "# the store\nPELKOS_R2_ENDPOINT=127.0.0.1:9\n\nPELK_GATEWAY_TOKEN=tok\nPELKOS_BUDGET_MB=23841\n");
  EXPECT_TRUE(w.log.empty());
}

TEST(WriteDefaultBudget, AMissingFileIsWrittenAndTheFreeSpaceOfItsDisk) {
  Written w;
  // This overload measures the real disk under the temporary folder, so the figure varies by
  // machine and only the shape of the text is checked.
  writeDefaultBudget(w.path, w.logger());
  const std::string text = w.text();
  EXPECT_TRUE(text.starts_with("PELKOS_BUDGET_MB=")) << text;
  EXPECT_TRUE(text.ends_with("\n")) << text;
  EXPECT_TRUE(w.log.empty());

  Written blind;
  writeDefaultBudget(blind.path, std::nullopt, blind.logger());
  // The fallback of 10 GB is 10,000,000,000 / 1,048,576, rounded down to 9536, and it is written
  // without the marker.
  EXPECT_EQ(blind.text(), "PELKOS_BUDGET_MB=9536\n");
  EXPECT_EQ(blind.log, std::vector<std::string>{"could not read free space; default cache budget is 10 GB"});
}

TEST(WriteDefaultBudget, AFileThatCannotBeReadIsLeftAsItWas) {
  Written notText;
  // These two bytes never occur in UTF-8, so the read succeeds and the text check is what stops
  // the rewrite.
  const std::string bytes = "PELKOS_R2_SECRET_ACCESS_KEY=\xFF\xFE\n";
  notText.dir.write("config", bytes);
  writeDefaultBudget(notText.path, k25GB, notText.logger());
  EXPECT_EQ(notText.text(), bytes);
  EXPECT_EQ(notText.log, std::vector<std::string>{"default cache budget not written: " + notText.path +
                                                  " is not UTF-8 text"});

  Written folder;
  // A directory at the config path makes the read fail with an error other than ENOENT, so it is
  // not taken for an empty file and no replacement is tried.
  ASSERT_EQ(::mkdir(folder.path.c_str(), 0700), 0);
  writeDefaultBudget(folder.path, k25GB, folder.logger());
  struct stat st {};
  ASSERT_EQ(::stat(folder.path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  ASSERT_EQ(folder.log.size(), 1u);
  EXPECT_TRUE(folder.log[0].starts_with("default cache budget not written: read " + folder.path)) << folder.log[0];
  EXPECT_EQ(folder.names(), std::vector<std::string>{"config"});
}

TEST(WriteDefaultBudget, AChosenBudgetIsNotTouched) {
  Written w;
  // The missing final line feed matters: any rewrite would add one, and would also turn 0640 into
  // 0600. The text and the mode together show that the file was left alone.
  w.dir.write("config", "PELKOS_BUDGET_MB=5000");
  ::chmod(w.path.c_str(), 0640);
  writeDefaultBudget(w.path, k25GB, w.logger());
  EXPECT_EQ(w.text(), "PELKOS_BUDGET_MB=5000");
  struct stat st {};
  ASSERT_EQ(::stat(w.path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // not rewritten at all
}

TEST(WriteDefaultBudget, AFolderThatCannotTakeTheFileSaysSo) {
  Written w;
  // With the parent folder absent the read gives ENOENT, which counts as an empty file. The edit
  // therefore runs, and it is the replacement that fails and is logged.
  const std::string inside = w.dir.join("missing/config");
  writeDefaultBudget(inside, k25GB, w.logger());
  ASSERT_EQ(w.log.size(), 1u);
  EXPECT_TRUE(w.log[0].starts_with("default cache budget not written: ")) << w.log[0];
}

}  // namespace
}  // namespace pelk::app::models
