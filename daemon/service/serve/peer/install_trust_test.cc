// The install's trust step on a copy staged under DESTDIR, and a person's install of their own copy
// writing the person's trust file, each read back through the daemon's own reader: what the step
// writes is what a daemon of that copy holds its peers to.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "daemon/service/serve/peer/first_start_trust.h"
#include "daemon/service/serve/peer/trust_file.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "testing/child_program.h"
#include "testing/temp_dir.h"

namespace pelk::peer {
namespace {

// Absolute, as the step is given it; the tests drop the leading slash to find the file under the
// staging folder.
constexpr const char* kTrust = "/etc/pelkDrive/trust";

std::string hex_of(const std::array<uint8_t, 32>& digest) {
  return platform::to_hex(digest);
}

std::string digest_of(const std::string& text) { return platform::to_hex(platform::sha256(platform::as_bytes(text))); }

// Runs the CMake trust step against a temporary DESTDIR and reads the result through
// read_trust_file. Steps run in one test share the staged file, which is how the tests see lines
// kept, replaced or dropped.
class InstallTrustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so nothing is staged or executed without
    // root.
    if (::geteuid() != 0) GTEST_SKIP() << "the daemon reads only a root-owned trust file";
  }

  // Lays the copy's five programs under DESTDIR, each with its own bytes.
  void stageCopy(const std::string& copy, const std::string& build) {
    for (const char* name : {"pelkDrive", "pelk-finder", "pelkos-daemon", "pelkos-smb", "pelk-provider-host"}) {
      root_.write(copy.substr(1) + "/bin/" + name, std::string(name) + " of build " + build);
    }
  }

  // DESTDIR goes in through the environment and the prefix stays the final path, as in a staged
  // install. Standard error is merged into the output so that a failing step's message can be
  // checked in run.out.
  testing::CommandRun runStep(const std::string& copy) {
    return testing::run_command("DESTDIR='" + root_.path() + "' '" + std::string(PELK_CMAKE) +
                                "' -DCMAKE_INSTALL_PREFIX='" + copy + "' -DPELK_TRUST_FILE_PATH=" + kTrust + " -P '" +
                                PELK_INSTALL_TRUST_SCRIPT + "' 2>&1");
  }

  // A list that does not read marks the test failed and comes back empty, so the caller's size
  // check stops it before any line is used.
  TrustList readBack() {
    auto list = read_trust_file(root_.join(std::string(kTrust).substr(1)));
    EXPECT_TRUE(list.ok()) << (list.ok() ? "" : list.error());
    return list.ok() ? *list : TrustList{};
  }

  testing::TempDir root_{"install-trust"};
};

TEST_F(InstallTrustTest, ListsTheCopysProgramsByIdentifierDigestAndPathAsTheDaemonReadsThem) {
  stageCopy("/opt/pelkDrive", "1");
  auto run = runStep("/opt/pelkDrive");
  ASSERT_TRUE(run.ok()) << run.out;

  const TrustList list = readBack();
  struct Expected {
    const char* identifier;
    const char* path;
    std::string bytes;
  } expected[] = {
      {kAppIdentifier, "/opt/pelkDrive/bin/pelkDrive", "pelkDrive of build 1"},
      {kFinderIdentifier, "/opt/pelkDrive/bin/pelk-finder", "pelk-finder of build 1"},
      {kDaemonIdentifier, "/opt/pelkDrive/bin/pelkos-daemon", "pelkos-daemon of build 1"},
      {kSmbIdentifier, "/opt/pelkDrive/bin/pelkos-smb", "pelkos-smb of build 1"},
      {kProviderIdentifier, "/opt/pelkDrive/bin/pelk-provider-host", "pelk-provider-host of build 1"},
  };
  // The loop indexes expected by the list's position, so the sizes must agree first; the order of
  // the lines is checked along with their contents.
  ASSERT_EQ(list.size(), std::size(expected));
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].identifier, expected[i].identifier);
    EXPECT_EQ(list[i].path, expected[i].path) << "the path the daemon sees, without the staging folder";
    EXPECT_EQ(hex_of(list[i].sha256), digest_of(expected[i].bytes)) << expected[i].path;
  }
  struct stat st {};
  ASSERT_EQ(::stat(root_.join(std::string(kTrust).substr(1)).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(InstallTrustTest, ASecondCopyKeepsTheFirstsLinesAndARebuildReplacesItsOwn) {
  stageCopy("/opt/pelkDrive", "1");
  stageCopy("/home/ana/.local/opt/pelkDrive", "1");
  ASSERT_TRUE(runStep("/opt/pelkDrive").ok());
  ASSERT_TRUE(runStep("/home/ana/.local/opt/pelkDrive").ok());
  // Ana rebuilds her copy and runs the step again; the administrator's copy is untouched.
  stageCopy("/home/ana/.local/opt/pelkDrive", "2");
  // This run must replace Ana's five lines: appending would give fifteen lines in all, and
  // dropping the other copy's would give five.
  ASSERT_TRUE(runStep("/home/ana/.local/opt/pelkDrive").ok());

  const TrustList list = readBack();
  ASSERT_EQ(list.size(), 10u);
  // Looks lines up by path, since this test does not fix the order in which the two copies are
  // listed.
  auto line_for = [&](const std::string& path) {
    return std::find_if(list.begin(), list.end(), [&](const TrustedProgram& p) { return p.path == path; });
  };
  auto admins = line_for("/opt/pelkDrive/bin/pelkos-daemon");
  ASSERT_NE(admins, list.end());
  EXPECT_EQ(hex_of(admins->sha256), digest_of("pelkos-daemon of build 1"));
  auto anas = line_for("/home/ana/.local/opt/pelkDrive/bin/pelkos-daemon");
  ASSERT_NE(anas, list.end());
  EXPECT_EQ(hex_of(anas->sha256), digest_of("pelkos-daemon of build 2"));
  EXPECT_EQ(std::count_if(list.begin(), list.end(),
                          [](const TrustedProgram& p) { return p.path.starts_with("/home/ana/"); }),
            5);
}

TEST_F(InstallTrustTest, LinesOfProgramsThatAreGoneAreDropped) {
  stageCopy("/opt/old", "1");
  ASSERT_TRUE(runStep("/opt/old").ok());
  // The programs go, but their lines stay in the trust file until the next step runs.
  ASSERT_EQ(::system(("rm -rf '" + root_.join("opt/old") + "'").c_str()), 0);
  stageCopy("/opt/pelkDrive", "1");
  ASSERT_TRUE(runStep("/opt/pelkDrive").ok());

  const TrustList list = readBack();
  // The second run added five lines and removed five; keeping the old ones would give ten.
  ASSERT_EQ(list.size(), 5u);
  for (const auto& p : list) EXPECT_TRUE(p.path.starts_with("/opt/pelkDrive/")) << p.path;
}

TEST_F(InstallTrustTest, ACopyMissingAProgramFailsAndLeavesTheFileAsItWas) {
  stageCopy("/opt/pelkDrive", "1");
  ASSERT_TRUE(runStep("/opt/pelkDrive").ok());
  const auto before = platform::read_file(root_.join(std::string(kTrust).substr(1)));
  ASSERT_TRUE(before.ok());

  // The first program is there, so the step gets past it and the message must name the next one,
  // pelk-finder.
  root_.write("opt/half/bin/pelkDrive", "only the program");
  auto run = runStep("/opt/half");
  EXPECT_FALSE(run.ok());
  // CMake wraps a message's lines; the sentence is read with its breaks as spaces.
  std::string said;
  // Runs of spaces and line breaks shrink to one space, so "missing:" and "install" on two lines
  // read "missing: install"; breaks before the first word vanish.
  for (char c : run.out) {
    if (c == ' ' || c == '\n') {
      if (!said.empty() && said.back() != ' ') said += ' ';
    } else {
      said += c;
    }
  }
  EXPECT_NE(said.find("bin/pelk-finder is missing: install the copy first, then its trust step"), std::string::npos)
      << run.out;
  const auto after = platform::read_file(root_.join(std::string(kTrust).substr(1)));
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(*after, *before);
}


// A person's own install: cmake --install with a prefix in their home, as they run it (no DESTDIR).
class PersonInstallTrustTest : public ::testing::Test {
 protected:
  // No root is needed here: the person's file is read against the test's own uid.
  void SetUp() override { stageCopy("1"); }

  std::string home() const { return root_.join("home/ana"); }
  std::string copy() const { return home() + "/.local/opt/pelkDrive"; }

  // The copy's five programs installed in place, each with its own bytes.
  void stageCopy(const std::string& build) const {
    for (const CopyProgram& program : kCopyPrograms) {
      root_.write("home/ana/.local/opt/pelkDrive/bin/" + std::string(program.name),
                  std::string(program.name) + " of build " + build);
    }
  }

  // HOME is a temporary folder, and both variables are cleared first so the tester's own settings
  // cannot decide the outcome; environment follows the clearing, so a case can set either one
  // again. The administrator's path is moved under root_ as well.
  testing::CommandRun install(const std::string& prefix, const std::string& environment = "") const {
    return testing::run_command("env -u DESTDIR -u XDG_CONFIG_HOME HOME='" + home() + "' " + environment + " '" +
                                std::string(PELK_CMAKE) + "' -DCMAKE_INSTALL_PREFIX='" + prefix +
                                "' -DPELK_TRUST_FILE_PATH='" + root_.join("etc/pelkDrive/trust") + "' -P '" +
                                PELK_INSTALL_PERSON_TRUST_SCRIPT + "' 2>&1");
  }

  testing::TempDir root_{"person-install-trust"};
};

TEST_F(PersonInstallTrustTest, ACopyInThePersonsHomeIsListedInTheirFileOnlyWhereTheAdministratorsIsNot) {
  const std::string person = home() + "/.config/pelkDrive/trust";
  struct Case {
    std::string name;
    std::string environment;
    std::string prefix;  // empty: the copy in the home
    bool administrators;
    std::string written;  // the file the install writes; empty: none
  } cases[] = {
      {"a copy in the home", "", "", false, person},
      {"a configuration home of its own", "XDG_CONFIG_HOME='" + root_.join("config") + "'", "", false,
       root_.join("config/pelkDrive/trust")},
      {"beside the administrator's file", "", "", true, ""},
      {"a staged install", "DESTDIR='" + root_.join("stage") + "'", "", false, ""},
      {"a copy outside the home", "", root_.join("opt/pelkDrive"), false, ""},
  };
  // Both extra copies are complete, so a case that writes nothing does so because of where the
  // copy lies, not for want of a program.
  for (const char* name : {"pelkDrive", "pelk-finder", "pelkos-daemon", "pelkos-smb", "pelk-provider-host"}) {
    root_.write("opt/pelkDrive/bin/" + std::string(name), name);
    // copy() is absolute, so appending it to "stage" gives the layout a DESTDIR install leaves.
    root_.write("stage" + copy() + "/bin/" + name, name);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, or a file from an earlier one would pass for this one's.
    std::filesystem::remove_all(home() + "/.config");
    std::filesystem::remove_all(root_.join("config"));
    std::filesystem::remove_all(root_.join("etc"));
    if (c.administrators) root_.write("etc/pelkDrive/trust", "");
    auto run = install(c.prefix.empty() ? copy() : c.prefix, c.environment);
    // An install with nothing to write still succeeds; only the absent file tells these cases from
    // the others.
    ASSERT_TRUE(run.ok()) << run.out;
    if (c.written.empty()) {
      // The default place and the XDG one are both checked, so a file written to the wrong one is
      // caught.
      EXPECT_FALSE(std::filesystem::exists(person));
      EXPECT_FALSE(std::filesystem::exists(root_.join("config/pelkDrive/trust")));
      continue;
    }
    auto list = read_person_trust_file(c.written, ::geteuid());
    ASSERT_TRUE(list.ok()) << list.error() << "\n" << run.out;
    // The first start, had it come first, would have written the very same file.
    auto first_start = copy_trust_text(copy());
    ASSERT_TRUE(first_start.ok()) << first_start.error();
    // Whole-text equality ties the install script to copy_trust_text: a change of order, spacing
    // or path in one needs the same change in the other.
    EXPECT_EQ(platform::read_file(c.written).value_or(""), *first_start);
    ASSERT_EQ(list->size(), 5u);
    EXPECT_EQ((*list)[2].identifier, kDaemonIdentifier);
    EXPECT_EQ((*list)[2].path, copy() + "/bin/pelkos-daemon");
    EXPECT_EQ(hex_of((*list)[2].sha256), digest_of("pelkos-daemon of build 1"));
  }
}

// An install replaces the person's file, while write_first_start_trust leaves an existing one
// alone and answers PersonsThere.
TEST_F(PersonInstallTrustTest, AReinstallAfterARebuildWritesTheNewDigestsOverTheOld) {
  ASSERT_TRUE(install(copy()).ok());
  stageCopy("2");
  auto run = install(copy());
  ASSERT_TRUE(run.ok()) << run.out;
  auto list = read_person_trust_file(home() + "/.config/pelkDrive/trust", ::geteuid());
  ASSERT_TRUE(list.ok()) << list.error();
  ASSERT_EQ(list->size(), 5u);
  // Pairs line i with kCopyPrograms[i], so this also holds the reinstall to the listing order.
  for (size_t i = 0; i < list->size(); ++i) {
    EXPECT_EQ(hex_of((*list)[i].sha256), digest_of(std::string(kCopyPrograms[i].name) + " of build 2"));
  }
}

}  // namespace
}  // namespace pelk::peer
