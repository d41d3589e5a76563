// Two accounts of one machine, each with its own copy, each with its file manager running the module
// as installed: account A has a copy of its own in its home (~/.local/opt/pelkDrive, A's all the
// way), account B uses the administrator's copy (a root-owned opt/pelkDrive). Both copies hold the
// real pelk-finder. The machine's file naming the module's program (in this test's private /etc)
// names one copy or the other, and each account's file manager (fm-host-first-file, which becomes
// the account: two throwaway uids, no passwd entries needed) meets its first file with or without a
// drive of its own mounted. Each must start only a program it may run, and the pelk-finder it starts
// must run as that account, from that copy, while it runs; a copy of one account must never run in
// the other's file manager. Root only.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "extensions/finder/testing/private_etc.h"
#include "platform/files.h"
#include "testing/child_program.h"
#include "testing/temp_dir.h"

namespace {

constexpr const char* kDrive = "0123456789abcdefghjkmnpqrs";
const std::string kNamingFile = PELK_FINDER_PROGRAM_FILE;

const pelk::finder::testing::PrivateEtc& privateEtc() {
  static pelk::finder::testing::PrivateEtc etc(kNamingFile.substr(0, kNamingFile.rfind('/')));
  return etc;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A folder of the machine laid as the copies' install lays it: owned by `uid`, writable by it alone.
void lay(const std::string& path, uid_t uid, mode_t mode) {
  ASSERT_TRUE(::mkdir(path.c_str(), mode) == 0 || errno == EEXIST) << path;
  ASSERT_EQ(::chown(path.c_str(), uid, uid), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void copyAs(const std::string& from, const std::string& to, uid_t uid, mode_t mode) {
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  ASSERT_FALSE(error) << from << " -> " << to << ": " << error.message();
  ASSERT_EQ(::chown(to.c_str(), uid, uid), 0) << to;
  ASSERT_EQ(::chmod(to.c_str(), mode), 0) << to;
}

struct Account {
  const char* name;
  uid_t uid;
};
const Account kA{"A", 61001};
const Account kB{"B", 61002};

// The machine: the two copies, the module and the file manager's stand-in where every account may
// read them (the build tree may lie in a folder only root can enter), and each account's home and
// runtime folder with its mount root. Whether a drive of an account is mounted is a case's.
struct Machine {
  pelk::testing::TempDir top{"two-accounts"};
  std::string module = top.join("lib/libpelkdrive-nautilus.so");
  std::string host = top.join("lib/fm-host-first-file");
  std::string machineCopy = top.join("opt/pelkDrive");
  std::string homeA = top.join("home/a");
  std::string homeB = top.join("home/b");
  std::string ownCopyA = homeA + "/.local/opt/pelkDrive";
  std::string ownCopyB = homeB + "/.local/opt/pelkDrive";

  void build() {
    ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);
    lay(top.join("lib"), 0, 0755);
    copyAs(PELK_INSTALLED_MODULE, module, 0, 0755);
    copyAs(PELK_FIRST_FILE, host, 0, 0755);
    // The administrator's copy, root's all the way.
    for (const char* part : {"opt", "opt/pelkDrive", "opt/pelkDrive/bin"}) lay(top.join(part), 0, 0755);
    copyAs(PELK_FINDER, machineCopy + "/bin/pelk-finder", 0, 0755);
    // A's own copy, in A's home as the person's install puts it.
    lay(top.join("home"), 0, 0755);
    lay(homeA, kA.uid, 0755);
    for (const char* part : {"/.local", "/.local/opt", "/.local/opt/pelkDrive", "/.local/opt/pelkDrive/bin"})
      lay(homeA + part, kA.uid, 0755);
    copyAs(PELK_FINDER, ownCopyA + "/bin/pelk-finder", kA.uid, 0755);
    // B uses the administrator's copy, yet keeps a copy of its own too, for the crossing.
    lay(homeB, kB.uid, 0755);
    for (const char* part : {"/.local", "/.local/opt", "/.local/opt/pelkDrive", "/.local/opt/pelkDrive/bin"})
      lay(homeB + part, kB.uid, 0755);
    copyAs(PELK_FINDER, ownCopyB + "/bin/pelk-finder", kB.uid, 0755);
    for (const Account& a : {kA, kB}) {
      lay(runtime(a), a.uid, 0700);
      lay(runtime(a) + "/pelk", a.uid, 0700);
      lay(runtime(a) + "/gvfs", a.uid, 0700);
      lay(share(a), a.uid, 0700);
    }
  }
  std::string home(const Account& a) const { return a.uid == kA.uid ? homeA : homeB; }
  std::string runtime(const Account& a) const { return top.join(std::string("run-") + a.name); }
  std::string share(const Account& a) const {
    return runtime(a) + "/gvfs/smb-share:port=14459,server=127.0.0.1,share=work";
  }
  std::string driveLink(const Account& a) const { return runtime(a) + "/pelk/" + kDrive; }
  // A drive of the account's mounted the way the application's desktop route does: its link in
  // the mount root to the share's folder.
  void mountDrive(const Account& a, bool mounted) const {
    ::unlink(driveLink(a).c_str());
    if (mounted) {
      ASSERT_EQ(::symlink(share(a).c_str(), driveLink(a).c_str()), 0);
      ASSERT_EQ(::lchown(driveLink(a).c_str(), a.uid, a.uid), 0);
    }
  }
};

void name(const std::string& program) {
  std::ofstream(kNamingFile) << program << "\n";
  ASSERT_EQ(::chmod(kNamingFile.c_str(), 0644), 0);
}

// What the account's file manager logged at its first file, with what it saw of the program it
// started while that ran.
std::string firstFile(const Machine& m, const Account& a) {
  const std::string command = "env -i PATH=/usr/bin:/bin HOME=" + m.home(a) + " XDG_RUNTIME_DIR=" + m.runtime(a) +
                              " " + m.host + " " + m.module + " " +
                              std::to_string(a.uid) + " 2>&1";
  return pelk::testing::run_command(command).out;
}

struct Expected {
  enum Kind { Started, Refused, NotYet } kind;
  std::string program;  // the copy's pelk-finder started, or the one named
  std::string refusal;  // the module's reason, for Refused
};

void check(const Machine& m, const std::string& said, const Account& a, const Expected& e) {
  SCOPED_TRACE(std::string("account ") + a.name + "'s file manager said:\n" + said);
  const std::string ranAs = "program: uid=" + std::to_string(a.uid) + " euid=" + std::to_string(a.uid) + " exe=";
  switch (e.kind) {
    case Expected::Started:
      EXPECT_TRUE(has(said, "log: started " + e.program + " (")) << "the module did not start " << e.program;
      // It runs as this account and no other, from the copy named.
      EXPECT_TRUE(has(said, ranAs + e.program + "\n")) << "the started program is not " << e.program << " as uid "
                                                       << a.uid;
      break;
    case Expected::Refused:
      EXPECT_TRUE(has(said, "log: pelk-finder not started: " + e.refusal + "\n")) << "no refusal said";
      EXPECT_FALSE(has(said, "log: started")) << "a program was started";
      EXPECT_FALSE(has(said, "program: ")) << "a program ran";
      break;
    case Expected::NotYet:
      EXPECT_TRUE(has(said, "log: pelk-finder not started yet: " + e.program +
                                " is this account's own, and no drive is mounted in " + m.runtime(a) + "/pelk\n"))
          << "the module did not say it waits for a drive";
      EXPECT_FALSE(has(said, "log: started")) << "a program was started";
      EXPECT_FALSE(has(said, "program: ")) << "a program ran";
      break;
  }
}

TEST(FileManagerTwoAccounts, EachAccountsFileManagerRunsOnlyAProgramItMayAsItself) {
  if (::geteuid() != 0) GTEST_SKIP() << "two accounts' file managers need root";
  if (!privateEtc().failure.empty()) GTEST_SKIP() << privateEtc().failure;
  Machine m;
  ASSERT_NO_FATAL_FAILURE(m.build());
  const std::string aProgram = m.ownCopyA + "/bin/pelk-finder";
  const std::string machineProgram = m.machineCopy + "/bin/pelk-finder";
  const std::string bProgram = m.ownCopyB + "/bin/pelk-finder";
  const std::string aRefusedByB = m.homeA + " belongs to uid 61001, not to root or uid 61002";
  const std::string bRefusedByA = m.homeB + " belongs to uid 61002, not to root or uid 61001";

  struct Case {
    const char* name;
    std::string named;
    bool driveA, driveB;  // a drive of the account's mounted
    Expected forA, forB;
  };
  const std::vector<Case> cases = {
      {"A's own copy named, each with a drive: A runs it as A, B's file manager runs nothing", aProgram, true, true,
       {Expected::Started, aProgram, ""}, {Expected::Refused, aProgram, aRefusedByB}},
      {"A's own copy named before A has a drive: A waits, B still runs nothing", aProgram, false, true,
       {Expected::NotYet, aProgram, ""}, {Expected::Refused, aProgram, aRefusedByB}},
      {"B's own copy named: B runs it as B, A's file manager runs nothing", bProgram, true, true,
       {Expected::Refused, bProgram, bRefusedByA}, {Expected::Started, bProgram, ""}},
      {"the administrator's copy named: each runs it as itself", machineProgram, true, true,
       {Expected::Started, machineProgram, ""}, {Expected::Started, machineProgram, ""}},
      {"the administrator's copy named, no drive mounted: it starts at the first file all the same", machineProgram,
       false, false, {Expected::Started, machineProgram, ""}, {Expected::Started, machineProgram, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(name(c.named));
    ASSERT_NO_FATAL_FAILURE(m.mountDrive(kA, c.driveA));
    ASSERT_NO_FATAL_FAILURE(m.mountDrive(kB, c.driveB));
    // Both accounts' file managers meet their first file while both drives stand as the case has them.
    const std::string saidA = firstFile(m, kA);
    const std::string saidB = firstFile(m, kB);
    check(m, saidA, kA, c.forA);
    check(m, saidB, kB, c.forB);
  }
}

}  // namespace
