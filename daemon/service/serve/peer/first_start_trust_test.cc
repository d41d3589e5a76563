// The first start of a person's own copy writes the person's trust file only where neither trust
// file is there, as the daemon will read it.
#include "daemon/service/serve/peer/first_start_trust.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::peer {
namespace {

// Permission bits of the path itself, not of a link's target; 0 stands for a path that cannot be
// looked at, which the tests read as "no file".
mode_t mode_of(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A folder that cannot be opened gives an empty list, the same as an empty folder.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

// Stages one copy under a temporary home; each program's bytes are its name and " of build 1", so
// its digest can be worked out in the test.
class FirstStartTrustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const CopyProgram& program : kCopyPrograms) {
      home_.write(".local/opt/pelkDrive/bin/" + std::string(program.name), std::string(program.name) + " of build 1");
    }
  }
  // The administrator's path also lies in the temporary home, so the machine's real one plays no
  // part, and the uid is the test's own.
  TrustPlaces places() const { return {home_.join("etc-trust"), home_.join(".config/pelkDrive/trust"), ::geteuid()}; }
  std::string copy() const { return home_.join(".local/opt/pelkDrive"); }

  testing::TempDir home_{"first-start-trust"};
};

TEST_F(FirstStartTrustTest, WritesThePersonsFileOnlyWhereNeitherFileIsThere) {
  enum class Before { Nothing, FolderOpen, Administrators, Persons, NoTrustNamed, CopyOutsideHome };
  struct Case {
    std::string name;
    Before before;
    FirstStartTrust answer;
  } cases[] = {
      {"nothing there", Before::Nothing, FirstStartTrust::Written},
      {"an open folder of the person's", Before::FolderOpen, FirstStartTrust::Written},
      {"the administrator's file", Before::Administrators, FirstStartTrust::AdministratorsThere},
      {"the person's file", Before::Persons, FirstStartTrust::PersonsThere},
      {"a build naming no trust file", Before::NoTrustNamed, FirstStartTrust::NoneNamed},
      {"a copy outside the home", Before::CopyOutsideHome, FirstStartTrust::NotPersonsCopy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one home, so what the last one left is removed; a file written by one case
    // would otherwise be met by the next.
    std::filesystem::remove_all(home_.join(".config"));
    std::filesystem::remove_all(home_.join("etc-trust"));
    TrustPlaces at = places();
    std::string home = home_.path();
    switch (c.before) {
      case Before::FolderOpen:
        ASSERT_EQ(::mkdir(home_.join(".config").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(home_.join(".config/pelkDrive").c_str(), 0755), 0);
        // mkdir's mode is cut by the umask; chmod makes it 0755 for certain, so the 0700 checked
        // below must come from narrowing.
        ASSERT_EQ(::chmod(home_.join(".config/pelkDrive").c_str(), 0755), 0);
        break;
      case Before::Administrators:
        home_.write("etc-trust", "");
        // An empty file is enough: its presence decides, not its contents.
        break;
      case Before::Persons:
        home_.write(".config/pelkDrive/trust", "the install's\n");
        break;
      case Before::NoTrustNamed:
        // One empty path of the two is enough for NoneNamed.
        at.administrator = "";
        break;
      case Before::CopyOutsideHome:
        home = home_.join(".config");  // the copy lies beside this "home", not in it
        ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
        break;
      case Before::Nothing:
        break;
    }

    auto answer = write_first_start_trust(copy(), home, at);
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(*answer, c.answer);
    if (c.answer == FirstStartTrust::Written) {
      // Reading through read_person_trust_file shows that the file passes the reader's own checks,
      // beyond having the right text.
      auto list = read_person_trust_file(at.person, ::geteuid());
      ASSERT_TRUE(list.ok()) << list.error();
      ASSERT_EQ(list->size(), std::size(kCopyPrograms));
      EXPECT_EQ((*list)[0].identifier, kAppIdentifier);
      EXPECT_EQ((*list)[0].path, copy() + "/bin/pelkDrive");
      EXPECT_EQ((*list)[0].sha256, platform::sha256(platform::as_bytes(std::string("pelkDrive of build 1"))));
      EXPECT_EQ(mode_of(at.person), 0600u);
      EXPECT_EQ(mode_of(home_.join(".config/pelkDrive")), 0700u);
      EXPECT_EQ(names_in(home_.join(".config/pelkDrive")), std::vector<std::string>{"trust"}) << "no temporary left";
    } else if (c.before == Before::Persons) {
      // The earlier file must survive byte for byte.
      EXPECT_EQ(platform::read_file(at.person).value_or(""), "the install's\n");
    } else {
      EXPECT_EQ(mode_of(at.person), 0u) << "nothing written";
    }
  }
}

TEST_F(FirstStartTrustTest, AFolderThatIsALinkOrACopyMissingAProgramWritesNothingAndSaysWhy) {
  // The person's folder is a link to a folder that would pass.
  ASSERT_EQ(::mkdir(home_.join(".config").c_str(), 0700), 0);
  // Mode and owner of the target are what the code asks for, so the link is the only reason left
  // to refuse.
  ASSERT_EQ(::mkdir(home_.join("real").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(home_.join("real").c_str(), home_.join(".config/pelkDrive").c_str()), 0);
  auto linked = write_first_start_trust(copy(), home_.path(), places());
  ASSERT_FALSE(linked.ok());
  EXPECT_NE(linked.error().find("the folder of the trust file"), std::string::npos) << linked.error();
  // The refusal comes before the temporary is created, so nothing lands behind the link either.
  EXPECT_TRUE(names_in(home_.join("real")).empty());

  ASSERT_EQ(::unlink(home_.join(".config/pelkDrive").c_str()), 0);
  // pelkos-smb is fourth in kCopyPrograms, so three programs are digested before the failure, and
  // still no partial text is written.
  ASSERT_EQ(::unlink(home_.join(".local/opt/pelkDrive/bin/pelkos-smb").c_str()), 0);
  auto half = write_first_start_trust(copy(), home_.path(), places());
  ASSERT_FALSE(half.ok());
  EXPECT_NE(half.error().find("the copy's pelkos-smb cannot be read"), std::string::npos) << half.error();
  EXPECT_EQ(mode_of(places().person), 0u);
}

}  // namespace
}  // namespace pelk::peer
