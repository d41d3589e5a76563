#include "app/updates/updater/copy_exchange.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>

#include "app/updates/updater/testing/loopback_feed.h"
#include "platform/desktop/process_run.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::app::updates {
namespace {

spine::SigningKey testKey() {
  auto pem = platform::read_file(PELK_COPY_TEST_PRIVATE_KEY);
  EXPECT_TRUE(pem.ok());
  auto key = spine::privateKeyOfPem(*pem);
  EXPECT_TRUE(key.ok());
  return *key;
}

std::set<std::string> entriesOf(const std::string& folder) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

std::string programOf(const std::string& copy) { return platform::read_file(copy + "/bin/pelkDrive").value_or(""); }

TEST(ExchangeFoldersTest, TwoFoldersTradePlacesInOneStepOrNothingChanges) {
  pelk::testing::TempDir dir("exchange");
  dir.write("opt/pelkDrive/bin/pelkDrive", "old");
  auto missing = exchangeFolders(dir.join("opt/.pelkDrive.staged"), dir.join("opt/pelkDrive"));
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("No such file or directory"), std::string::npos) << missing.error();
  EXPECT_EQ(programOf(dir.join("opt/pelkDrive")), "old");
  dir.write("opt/.pelkDrive.staged/bin/pelkDrive", "new");
  ASSERT_TRUE(exchangeFolders(dir.join("opt/.pelkDrive.staged"), dir.join("opt/pelkDrive")).ok());
  EXPECT_EQ(programOf(dir.join("opt/pelkDrive")), "new");
  EXPECT_EQ(programOf(dir.join("opt/.pelkDrive.staged")), "old");
}

class CopyExchangeTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(testing::signedCopy(installed(), testKey(), "1", "1.4"));
    ASSERT_TRUE(testing::signedCopy(staged(), testKey(), "2", "1.5"));
  }
  std::string installed() const { return dir.join("opt/pelkDrive"); }
  std::string staged() const { return dir.join("opt/.pelkDrive.staged"); }

  pelk::testing::TempDir dir{"copy-exchange"};
};

TEST_F(CopyExchangeTest, TheCheckedBuildTakesThePlaceAndTheOldOneIsKeptAsPrevious) {
  ASSERT_TRUE(testing::signedCopy(dir.join("opt/pelkDrive.previous"), testKey(), "0", "1.3"));
  auto done = exchangeCopies(staged(), installed(), PELK_COPY_TEST_KEY);
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(programOf(installed()), "#!/bin/sh\necho build 2\n");
  EXPECT_EQ(programOf(dir.join("opt/pelkDrive.previous")), "#!/bin/sh\necho build 1\n");
  EXPECT_EQ(entriesOf(dir.join("opt")), (std::set<std::string>{"pelkDrive", "pelkDrive.previous"}));
}

TEST_F(CopyExchangeTest, ABuildThatNoLongerChecksOutOrIsNotNewerChangesNothing) {
  const struct {
    const char* name;
    std::function<void(CopyExchangeTest&)> spoil;
    std::string sentence;
  } cases[] = {
      {"changed after it was staged",
       [](CopyExchangeTest& t) { ASSERT_TRUE(platform::replace_file(t.staged() + "/bin/pelkDrive", "evil", 0755).ok()); },
       "the staged copy does not check out: its signature does not check out (bin/pelkDrive)"},
      {"the same build as installed",
       [](CopyExchangeTest& t) { ASSERT_TRUE(testing::signedCopy(t.staged(), testKey(), "1", "1.4")); },
       "the staged build 1 is not newer than the installed 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(staged());
    ASSERT_TRUE(testing::signedCopy(staged(), testKey(), "2", "1.5"));
    c.spoil(*this);
    auto done = exchangeCopies(staged(), installed(), PELK_COPY_TEST_KEY);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error(), c.sentence);
    EXPECT_EQ(programOf(installed()), "#!/bin/sh\necho build 1\n");
    EXPECT_EQ(entriesOf(dir.join("opt")), (std::set<std::string>{"pelkDrive", ".pelkDrive.staged"}));
  }
}

// The administrator's copy as root, in a child with a mount namespace of its own whose /opt is a
// fresh tmpfs: the machine's /opt is never touched. The child answers through its exit status the
// number of the first check that failed.
TEST(SystemCopyExchangeTest, TheRootHelperChecksItsOwnCopyAndKeepsThePrevious) {
  if (::geteuid() != 0) GTEST_SKIP() << "the administrator's copy in /opt needs root";
  pelk::testing::TempDir home{"home"};
  const std::string staged = home.join(".local/share/pelkDrive/.pelkDrive.staged");
  ASSERT_TRUE(testing::signedCopy(staged, testKey(), "2", "1.5"));
  // Modes a person could leave on their build: none of them may reach the root-owned copy.
  ASSERT_EQ(::chmod((staged + "/share/pelkDrive/notes.txt").c_str(), 0666), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0) ::_exit(100);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(100);
    if (::mount("tmpfs", "/opt", "tmpfs", 0, "mode=0755") != 0) ::_exit(100);
    if (!testing::signedCopy("/opt/pelkDrive", testKey(), "1", "1.4")) ::_exit(1);
    // A leftover of an earlier run that stopped half-way is cleared first.
    if (::mkdir("/opt/.pelkDrive.staged", 0700) != 0) ::_exit(2);
    if (!exchangeSystemCopy(staged, "/opt/pelkDrive", PELK_COPY_TEST_KEY).ok()) ::_exit(3);
    if (programOf("/opt/pelkDrive") != "#!/bin/sh\necho build 2\n") ::_exit(4);
    if (programOf("/opt/pelkDrive.previous") != "#!/bin/sh\necho build 1\n") ::_exit(5);
    if (entriesOf("/opt") != std::set<std::string>{"pelkDrive", "pelkDrive.previous"}) ::_exit(6);
    struct stat st {};
    if (::stat("/opt/pelkDrive/share/pelkDrive/notes.txt", &st) != 0 || st.st_uid != 0 || (st.st_mode & 07777) != 0644) {
      ::_exit(7);
    }
    // A link in the person's build is never followed into the copy: the build is refused, the
    // installed copy stays and nothing is left beside it.
    if (!testing::signedCopy(staged, testKey(), "3", "1.6")) ::_exit(8);
    if (::symlink("/etc/shadow", (staged + "/share/pelkDrive/shadow").c_str()) != 0) ::_exit(9);
    auto linked = exchangeSystemCopy(staged, "/opt/pelkDrive", PELK_COPY_TEST_KEY);
    if (linked.ok() || linked.error() != "could not copy the staged build: share/pelkDrive/shadow is neither a folder "
                                         "nor a regular file") {
      ::_exit(10);
    }
    if (programOf("/opt/pelkDrive") != "#!/bin/sh\necho build 2\n") ::_exit(11);
    if (entriesOf("/opt") != std::set<std::string>{"pelkDrive", "pelkDrive.previous"}) ::_exit(12);
    // The helper itself checks under the key built into it, which in a build trusting the release
    // key never signed these test copies, and exchanges no other folder than the administrator's.
    ::unlink((staged + "/share/pelkDrive/shadow").c_str());
    if (spine::builtInSigningKey() != PELK_COPY_TEST_KEY) {
      const auto refused = desktop::runProcess(PELK_UPDATE_SWAP_PROGRAM, {staged, "/opt/pelkDrive"});
      if (refused.status != 1 || refused.text.find("pelk-update-swap: the staged copy does not check out") != 0) {
        ::_exit(13);
      }
      if (programOf("/opt/pelkDrive") != "#!/bin/sh\necho build 2\n") ::_exit(14);
      if (entriesOf("/opt") != std::set<std::string>{"pelkDrive", "pelkDrive.previous"}) ::_exit(15);
    }
    const auto elsewhere = desktop::runProcess(PELK_UPDATE_SWAP_PROGRAM, {staged, "/opt/pelkDrive.previous"});
    if (elsewhere.status != 2 || elsewhere.text != "pelk-update-swap: only /opt/pelkDrive is exchanged here") ::_exit(16);
    // Asked through pkexec by an account that does not own the folder named (root's here).
    ::setenv("PKEXEC_UID", "65534", 1);
    const auto notTheirs = desktop::runProcess(PELK_UPDATE_SWAP_PROGRAM, {staged, "/opt/pelkDrive"});
    ::unsetenv("PKEXEC_UID");
    if (notTheirs.status != 2 ||
        notTheirs.text != "pelk-update-swap: the staged build is not a folder of the account that asked") {
      ::_exit(17);
    }
    if (entriesOf("/opt") != std::set<std::string>{"pelkDrive", "pelkDrive.previous"}) ::_exit(18);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  struct stat st {};
  EXPECT_NE(::lstat("/opt/pelkDrive.previous", &st), 0);  // the machine's /opt saw none of it
}

// The helper asked through pkexec by a person whose staged build lies in folders of their own:
// the folder it judged to be theirs is the folder it copies, however the path is turned once
// it has looked. The person's build is no signed copy, so a helper that copies theirs refuses it
// for its signature; one that followed the path to root's folder meets the link planted there.
TEST(SystemCopyExchangeTest, TheHelperCopiesTheFolderItJudgedNotWhatThePathNamesLater) {
  if (::geteuid() != 0) GTEST_SKIP() << "the administrator's copy in /opt needs root";
  struct Case {
    const char* name;
    bool swapAfterTheLook;  // otherwise the link is there from the start
    int status;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"a folder on the path turned into a link once the helper looked", true, 1,
       "pelk-update-swap: the staged copy does not check out"},
      {"a link on the path from the start", false, 2,
       "pelk-update-swap: the staged build is not a folder of the account that asked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pelk::testing::TempDir top{"swap-race"};
    ::chmod(top.path().c_str(), 0755);
    const std::string person = top.join("home"), folder = top.join("home/updates");
    const std::string staged = folder + "/staged", roots = top.join("roots");
    for (const std::string& f : {person, folder, staged}) {
      ASSERT_EQ(::mkdir(f.c_str(), 0755), 0);
      ASSERT_EQ(::chown(f.c_str(), 1000, 1000), 0);
    }
    ASSERT_TRUE(platform::replace_file(staged + "/whose", "the person's\n", 0644).ok());
    ASSERT_EQ(::mkdir(roots.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((roots + "/staged").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("/etc/shadow", (roots + "/staged/planted").c_str()), 0);
    if (!c.swapAfterTheLook) {
      ASSERT_EQ(::rename(folder.c_str(), (folder + ".before").c_str()), 0);
      ASSERT_EQ(::symlink(roots.c_str(), folder.c_str()), 0);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::unshare(CLONE_NEWNS) != 0) ::_exit(100);
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(100);
      if (::mount("tmpfs", "/opt", "tmpfs", 0, "mode=0755") != 0) ::_exit(100);
      ::setenv("PKEXEC_UID", "1000", 1);
      if (c.swapAfterTheLook) {
        ::setenv("LD_PRELOAD", PELK_SWAP_AFTER_LOOK, 1);
        const char* asan = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
        ::setenv("PELK_SWAP_WATCH", staged.c_str(), 1);
        ::setenv("PELK_SWAP_FOLDER", folder.c_str(), 1);
        ::setenv("PELK_SWAP_TARGET", roots.c_str(), 1);
      }
      const auto run = desktop::runProcess(PELK_UPDATE_SWAP_PROGRAM, {staged, "/opt/pelkDrive"});
      std::fprintf(stderr, "the helper exited %d: %s\n", run.status, run.text.c_str());
      if (run.text.find("planted") != std::string::npos) ::_exit(1);  // it read root's folder
      if (run.status != c.status || run.text.find(c.said) != 0) ::_exit(2);
      if (entriesOf("/opt") != std::set<std::string>{}) ::_exit(3);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The path was turned, so the helper had its chance to follow it.
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  }
}

// As root the helper runs straight through; what it says on a refusal is the sentence, and one that
// does not end in time is ended, so it can do nothing after the caller has put the drives back.
TEST(AdministratorRunTest, TheHelpersOutcomeOrNoAnswerInTime) {
  if (::geteuid() != 0) GTEST_SKIP() << "without root the run goes through pkexec's prompt";
  pelk::testing::TempDir dir{"admin-run"};
  const std::string late = dir.join("late");
  const struct {
    const char* name;
    std::vector<std::string> argv;
    double seconds;
    std::optional<std::string> refusal;
  } cases[] = {
      {"done", {"/bin/true"}, 30, std::nullopt},
      {"refused", {"/bin/sh", "-c", "echo 'pelk-update-swap: the staged copy does not check out' >&2; exit 1"}, 30,
       "pelk-update-swap: the staged copy does not check out"},
      {"silent failure", {"/bin/false"}, 30, "/bin/false exited 1"},
      {"no answer", {"/bin/sh", "-c", "exec /bin/sleep 600"}, 1, "no administrator answered within 1 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ran = runAsAdministratorWithin(c.argv, c.seconds);
    if (!c.refusal) {
      EXPECT_TRUE(ran.ok()) << ran.error();
    } else {
      ASSERT_FALSE(ran.ok());
      EXPECT_EQ(ran.error(), *c.refusal);
    }
  }
}

// Without root the helper goes through pkexec; where no one can be asked for the password (no
// authority or agent, as on a machine without a desktop), that is the sentence, and nothing ran.
TEST(AdministratorRunTest, WithoutRootPkexecAsksAndItsRefusalIsSaid) {
  if (::geteuid() != 0) GTEST_SKIP() << "the child drops root to run as another account";
  if (::access("/usr/bin/pkexec", X_OK) != 0) GTEST_SKIP() << "no pkexec here";
  pelk::testing::TempDir dir{"admin-run"};
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string ran = dir.join("ran");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
    auto done = runAsAdministratorWithin({"/usr/bin/touch", ran}, 30);
    if (done.ok()) ::_exit(1);
    // One sentence, one line: what pkexec adds under its reason is left out.
    if (done.error().find("the administrator's ") != 0 || done.error().find("(pkexec exited 12") == std::string::npos ||
        done.error().find('\n') != std::string::npos) {
      std::fprintf(stderr, "%s\n", done.error().c_str());
      ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot drop root here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(::access(ran.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace pelk::app::updates
