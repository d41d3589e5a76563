// Which program the installed module starts, and as whom: the module as it is installed, loaded by
// fm-host-first-file as the file manager of one account or another (root drops to that account),
// the file naming the program in a private /etc of this test's own mount namespace. A program no
// other account can change starts, from the descriptor that was judged (the program, a witness,
// tells the name it was executed by); one another account could change is refused and the module
// says why; an account's own copy waits until that account has a drive mounted. The install step
// names only a program the module would start, and says why not otherwise.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "extensions/finder/testing/private_etc.h"
#include "platform/files.h"
#include "testing/child_program.h"
#include "testing/temp_dir.h"

namespace {

constexpr uid_t kPerson = 1000;
constexpr uid_t kOther = 65534;
constexpr const char* kDrive = "0123456789abcdefghjkmnpqrs";
const std::string kNamingFile = PELK_FINDER_PROGRAM_FILE;

// Made once per process; the helpers started later inherit it.
const pelk::finder::testing::PrivateEtc& privateEtc() {
  static pelk::finder::testing::PrivateEtc etc(kNamingFile.substr(0, kNamingFile.rfind('/')));
  return etc;
}

// The module and the file manager's stand-in where every account may read them: the build tree
// may lie in a folder only root can enter.
struct Programs {
  pelk::testing::TempDir folder{"fm-trust-programs"};
  std::string module = folder.join("libpelkdrive-nautilus.so");
  std::string host = folder.join("fm-host-first-file");
  Programs() {
    ::chmod(folder.path().c_str(), 0755);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{PELK_INSTALLED_MODULE, module}, {PELK_FIRST_FILE, host}}) {
      const auto bytes = pelk::platform::read_file(from);
      if (!bytes) continue;
      std::ofstream(to, std::ios::binary) << *bytes;
      ::chmod(to.c_str(), 0755);
    }
  }
};
const Programs& programs() {
  static Programs one;
  return one;
}

#define NEEDS_ROOT_AND_A_PRIVATE_ETC()                                           \
  if (::geteuid() != 0) GTEST_SKIP() << "other accounts' file managers need root"; \
  if (!privateEtc().failure.empty()) GTEST_SKIP() << privateEtc().failure

void lay(const std::string& path, uid_t uid, mode_t mode) {
  ASSERT_TRUE(::mkdir(path.c_str(), mode) == 0 || errno == EEXIST) << path;
  ASSERT_EQ(::chown(path.c_str(), uid, uid), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void putProgram(const std::string& path, uid_t uid, mode_t mode) {
  const auto bytes = pelk::platform::read_file(PELK_WITNESS_PROGRAM);
  ASSERT_TRUE(bytes.ok());
  std::ofstream(path, std::ios::binary) << *bytes;
  ASSERT_EQ(::chown(path.c_str(), uid, uid), 0);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

struct Part {
  std::string name;
  uid_t uid;
  mode_t mode;
};
// The administrator's copy and a person's own, as the folders below a case's folder.
const std::vector<Part> kMachineCopy = {{"opt", 0, 0755}, {"pelkDrive", 0, 0755}, {"bin", 0, 0755}};
const std::vector<Part> kPersonsCopy = {{"home", 0, 0755},          {"person", kPerson, 0755},
                                        {".local", kPerson, 0755},  {"opt", kPerson, 0755},
                                        {"pelkDrive", kPerson, 0755}, {"bin", kPerson, 0755}};

// One case's folder: the copy's folders and its pelk-finder, and the account's runtime folder with
// its mount root, a drive mounted there (a link to a share's folder) when asked.
struct Laid {
  pelk::testing::TempDir top{"fm-trust"};
  std::string program, runtime, share, link, witness;
  Laid(const std::vector<Part>& folders, Part finder, uid_t account, bool drive) {
    ::chmod(top.path().c_str(), 0755);
    std::string at = top.path();
    for (const Part& p : folders) {
      at += "/" + p.name;
      lay(at, p.uid, p.mode);
    }
    program = at + "/" + finder.name;
    putProgram(program, finder.uid, finder.mode);
    runtime = top.join("run");
    lay(runtime, account, 0700);
    lay(runtime + "/pelk", account, 0700);
    lay(runtime + "/gvfs", account, 0700);
    share = runtime + "/gvfs/smb-share:port=14459,server=127.0.0.1,share=work";
    link = runtime + "/pelk/" + kDrive;
    if (drive) {
      lay(share, account, 0700);
      EXPECT_EQ(::symlink(share.c_str(), link.c_str()), 0);
    }
    lay(top.join("out"), account, 0755);
    witness = top.join("out/witness");
  }
};

void name(const std::string& program) {
  std::ofstream(kNamingFile) << program << "\n";
  ASSERT_EQ(::chmod(kNamingFile.c_str(), 0644), 0);
}

// What the account's file manager logged at its first file, with the witness's line when the
// program ran.
std::string firstFile(const Laid& laid, uid_t account, const std::string& mountLater = "") {
  std::string command = "env -i PATH=/usr/bin:/bin HOME=/ XDG_RUNTIME_DIR=" + laid.runtime +
                        " PELK_WITNESS=" + laid.witness + " " + programs().host + " " + programs().module + " " +
                        std::to_string(account) + mountLater + " 2>&1";
  return pelk::testing::run_command(command).out;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

enum class Outcome { Started, Refused, NotYet };

TEST(FileManagerModuleTrust, StartsOnlyAProgramNoOtherAccountCanChange) {
  NEEDS_ROOT_AND_A_PRIVATE_ETC();
  struct Case {
    const char* name;
    std::vector<Part> folders;
    Part finder;
    uid_t account;  // whose file manager
    bool drive;     // a drive of the account's mounted
    Outcome expected;
    std::string said;  // in the module's line, after the folder of the case
    std::function<std::string(const Laid&)> named = [](const Laid& l) { return l.program; };
    mode_t namingFolderMode = 0755;
  };
  auto with = [](std::vector<Part> parts, size_t at, Part changed) {
    parts[at] = std::move(changed);
    return parts;
  };
  const Part finder{"pelk-finder", 0, 0755};
  const Part personsFinder{"pelk-finder", kPerson, 0755};
  const std::vector<Case> cases = {
      {"the administrator's copy, root's all the way, starts for any account at its first file", kMachineCopy, finder,
       kOther, false, Outcome::Started, ""},
      {"the administrator's copy starts for root's own file manager too", kMachineCopy, finder, 0, false,
       Outcome::Started, ""},
      {"a program of another account is refused", kMachineCopy, personsFinder, kOther, false, Outcome::Refused,
       "/opt/pelkDrive/bin/pelk-finder belongs to uid 1000, not to root or uid 65534"},
      {"a program its group may write is refused", kMachineCopy, {"pelk-finder", 0, 0775}, kOther, false,
       Outcome::Refused, "/opt/pelkDrive/bin/pelk-finder may be written by others than its owner"},
      {"a program anyone may write is refused", kMachineCopy, {"pelk-finder", 0, 0757}, kOther, false,
       Outcome::Refused, "/opt/pelkDrive/bin/pelk-finder may be written by others than its owner"},
      {"a root-owned program in a folder anyone may write is refused", with(kMachineCopy, 2, {"bin", 0, 0777}),
       finder, kOther, false, Outcome::Refused, "/opt/pelkDrive/bin may be written by others than its owner"},
      {"a root-owned program in a folder of another account is refused", with(kMachineCopy, 1, {"pelkDrive", kPerson, 0755}),
       finder, kOther, false, Outcome::Refused, "/opt/pelkDrive belongs to uid 1000, not to root or uid 65534"},
      {"a program that is not executable is refused", kMachineCopy, {"pelk-finder", 0, 0644}, kOther, false,
       Outcome::Refused, "/opt/pelkDrive/bin/pelk-finder is not executable"},
      {"the account's own copy starts once a drive of it is mounted", kPersonsCopy, personsFinder, kPerson, true,
       Outcome::Started, ""},
      {"the account's own copy waits while no drive is mounted", kPersonsCopy, personsFinder, kPerson, false,
       Outcome::NotYet, ""},
      {"a person's copy never starts in another account's file manager", kPersonsCopy, personsFinder, kOther, true,
       Outcome::Refused, "/home/person belongs to uid 1000, not to root or uid 65534"},
      {"a link named as the program is refused, whatever it points at", kMachineCopy, finder, kOther, false,
       Outcome::Refused, "/opt/pelkDrive/bin/finder-link is a symbolic link",
       [](const Laid& l) {
         const std::string link = l.program.substr(0, l.program.rfind('/')) + "/finder-link";
         EXPECT_EQ(::symlink(l.program.c_str(), link.c_str()), 0);
         return link;
       }},
      {"a link among the folders above the program is refused", kMachineCopy, finder, kOther, false, Outcome::Refused,
       "/opt/elsewhere is a symbolic link",
       [](const Laid& l) {
         EXPECT_EQ(::symlink("pelkDrive", l.top.join("opt/elsewhere").c_str()), 0);
         return l.top.join("opt/elsewhere/bin/pelk-finder");
       }},
      {"a naming file in a folder others may write counts for nothing", kMachineCopy, finder, kOther, false,
       Outcome::Refused, "", [](const Laid& l) { return l.program; }, 0777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Laid laid(c.folders, c.finder, c.account, c.drive);
    name(c.named(laid));
    const std::string namingFolder = kNamingFile.substr(0, kNamingFile.rfind('/'));
    ASSERT_EQ(::chmod(namingFolder.c_str(), c.namingFolderMode), 0);
    const std::string said = firstFile(laid, c.account);
    ::chmod(namingFolder.c_str(), 0755);
    SCOPED_TRACE(said);
    switch (c.expected) {
      case Outcome::Started:
        EXPECT_TRUE(has(said, "log: started " + laid.program + " ("));
        // It ran as the account, executed from the descriptor the module judged.
        EXPECT_TRUE(has(said, "witness: uid=" + std::to_string(c.account) + " execfn=/dev/fd/4\n"));
        break;
      case Outcome::Refused:
        if (c.namingFolderMode != 0755) {
          EXPECT_TRUE(has(said, "log: pelk-finder not started: " + kNamingFile + " is not root's alone: " +
                                    namingFolder + " may be written by others than its owner"));
        } else {
          EXPECT_TRUE(has(said, "log: pelk-finder not started: " + laid.top.path() + c.said + "\n"));
        }
        EXPECT_FALSE(has(said, "log: started"));
        EXPECT_NE(::access(laid.witness.c_str(), F_OK), 0);
        break;
      case Outcome::NotYet:
        EXPECT_TRUE(has(said, "log: pelk-finder not started yet: " + laid.program +
                                  " is this account's own, and no drive is mounted in " + laid.runtime + "/pelk\n"));
        EXPECT_FALSE(has(said, "log: started"));
        EXPECT_NE(::access(laid.witness.c_str(), F_OK), 0);
        break;
    }
  }
}

TEST(FileManagerModuleTrust, TheAccountsOwnCopyStartsOnceItsDriveIsMounted) {
  NEEDS_ROOT_AND_A_PRIVATE_ETC();
  const Part finder{"pelk-finder", kPerson, 0755};
  Laid laid(kPersonsCopy, finder, kPerson, false);
  name(laid.program);
  // A drive left behind by a share that has gone is no drive.
  const std::string gone = laid.runtime + "/pelk/zyxwvtsrqpnmkjhgfedcba9876";
  ASSERT_EQ(::symlink((laid.runtime + "/gvfs/smb-share:port=14459,server=127.0.0.1,share=old").c_str(), gone.c_str()), 0);
  lay(laid.share, kPerson, 0700);
  const std::string said = firstFile(laid, kPerson, " " + laid.link + " " + laid.share);
  SCOPED_TRACE(said);
  const size_t waits = said.find("log: pelk-finder not started yet: ");
  const size_t starts = said.find("log: started " + laid.program);
  ASSERT_NE(waits, std::string::npos);
  ASSERT_NE(starts, std::string::npos);
  EXPECT_LT(waits, starts);
  // Said once, however often the file manager asked meanwhile.
  EXPECT_EQ(said.find("log: pelk-finder not started yet: ", waits + 1), std::string::npos);
  EXPECT_TRUE(has(said, "witness: uid=1000 execfn=/dev/fd/4\n"));
}

// The install step run as the administrator runs it, over each copy: it names a program the
// module would start and says for whom, and refuses any other, leaving the file as it was.
TEST(FileManagerModuleTrust, TheInstallStepNamesOnlyAProgramTheModuleWouldStart) {
  NEEDS_ROOT_AND_A_PRIVATE_ETC();
  struct Case {
    const char* name;
    std::vector<Part> folders;
    Part finder;
    bool named;
    std::string said;  // after the case's folder where it names one
  };
  const std::vector<Case> cases = {
      {"the administrator's copy, for every account", kMachineCopy, {"pelk-finder", 0, 0755}, true,
       "/opt/pelkDrive/bin/pelk-finder\n"},
      {"a person's own copy, for that account alone", kPersonsCopy, {"pelk-finder", kPerson, 0755}, true,
       "/home/person/.local/opt/pelkDrive/bin/pelk-finder only for uid 1000, once a drive of it is mounted\n"},
      {"a copy whose folder its group may write", [] {
         auto parts = kMachineCopy;
         parts[2].mode = 0775;
         return parts;
       }(),
       {"pelk-finder", 0, 0755}, false, "/opt/pelkDrive/bin may be written by others than its owner"},
      {"a person's copy holding a program of another account", kPersonsCopy, {"pelk-finder", kOther, 0755}, false,
       "/home/person belongs to uid 1000, not to root or uid 65534"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Laid laid(c.folders, c.finder, 0, false);
    name("/before\n");
    const std::string copy = laid.program.substr(0, laid.program.rfind("/bin/"));
    const auto run = pelk::testing::run_command(
        std::string("env -u DESTDIR ") + PELK_CMAKE + " -DCMAKE_INSTALL_PREFIX=" + copy +
        " -DPELK_FINDER_PROGRAM_FILE=" + kNamingFile + " -DPELK_SYSTEM_HICOLOR=" + laid.top.join("no-icons") +
        " -DPELK_FINDER_PROGRAM_CHECK=" + PELK_PROGRAM_CHECK + " -P " + PELK_INSTALL_STEP + " 2>&1");
    SCOPED_TRACE(run.out);
    if (c.named) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(pelk::platform::read_file(kNamingFile).value_or(""), laid.program + "\n");
      EXPECT_TRUE(has(run.out, "The file manager starts " + laid.top.path() + c.said));
    } else {
      EXPECT_NE(run.status, 0);
      EXPECT_EQ(pelk::platform::read_file(kNamingFile).value_or(""), "/before\n\n");
      // CMake folds a long message over lines: its words are what counts.
      std::string words;
      for (char ch : run.out) {
        if (ch == '\n' || ch == ' ') {
          if (!words.empty() && words.back() != ' ') words += ' ';
        } else {
          words += ch;
        }
      }
      EXPECT_TRUE(has(words, "The file manager would not start " + laid.program + ", so it is not named: " +
                                 laid.top.path() + c.said));
    }
  }
}

}  // namespace
