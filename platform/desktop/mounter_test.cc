/*
 * Checks which commands mounts and unmounts turn into and how the tools' output and status are
 * read back, without touching a real share. Most cases fill a Scripted with an outcome and a share
 * list, build a Mounter from its Tools, call it, and then inspect the recorded calls and the
 * answer. Cases that need a mount point to lead somewhere work with real symlinks in a temporary
 * folder. The unmountWithin case starts a harmless real program, and the final one parses sample
 * replies of the session bus.
 */
#include "platform/desktop/mounter.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::desktop {
namespace {

TEST(Mounter, TheRouteFollowsTheKernelsFileSystems) {
  EXPECT_EQ(routeOf("nodev\tsysfs\n\text4\nnodev\tfuse\n\tfuseblk\n"), MountRoute::desktop);
  EXPECT_EQ(routeOf("nodev\tsysfs\nnodev\tcifs\nnodev\tsmb3\n"), MountRoute::kernel);
  // A name that merely begins with cifs is no match, so the whole name has to be compared.
  EXPECT_EQ(routeOf("nodev\tcifsx\n"), MountRoute::desktop);
  EXPECT_EQ(routeOf(""), MountRoute::desktop);
}

TEST(Mounter, ToolOutputBecomesOneLineWithoutPrompts) {
  EXPECT_EQ(toolSummary("Authentication Required\r\nEnter password for share \xE2\x80\x9cs\xE2\x80\x9d on "
                        "\xE2\x80\x9c" "127.0.0.1\xE2\x80\x9d:\r\nPassword: \r\n"
                        "(gio mount:81): GVFS-RemoteVolumeMonitor-WARNING **: 04:30:56.009: not supported\n"
                        "gio: smb://WORKGROUP;bench@127.0.0.1:14459/s/: Failed to mount Windows share: Connection "
                        "refused\r\n"),
            "gio: smb://WORKGROUP;bench@127.0.0.1:14459/s/: Failed to mount Windows share: Connection refused");
  // The bytes E2 80 A8 are U+2028, the Unicode line separator, which ends a line just as a newline
  // does. Tabs, vertical tabs and form feeds around the words leave neither blanks nor empty
  // pieces between the semicolons.
  EXPECT_EQ(toolSummary("  one \t\n\v two\xE2\x80\xA8three\x0C\n"), "one; two; three");
  // Colour escapes sit inside the warning, so it has to be recognised in spite of them, and the
  // line that is kept loses its own.
  EXPECT_EQ(toolSummary("(gio mount:7): GVFS-RemoteVolumeMonitor-\x1b[1;33mWARNING\x1b[0m **: \x1b[34m04:53\x1b[0m: x\n"
                        "\x1b[31mgio: failed\x1b[0m\n"),
            "gio: failed");
  EXPECT_EQ(toolSummary("Password for bench@//127.0.0.1/Work:  \nmount error(111): could not connect\n"),
            "mount error(111): could not connect");
}

TEST(Mounter, LocationsAndOptions) {
  EXPECT_EQ(desktopLocation("bench", "127.0.0.1", 14459, "Design Files&Co"),
            "smb://WORKGROUP;bench@127.0.0.1:14459/Design%20Files%26Co");
  // The user and group ids differ here so that swapping the two would show.
  EXPECT_EQ(kernelOptions(14459, "bench", 1000, 1001), "port=14459,username=bench,soft,nosharesock,uid=1000,gid=1001");
}

// Replaces the outside world of a Mounter. The functions made by tools() hold a pointer to this
// object, so it must outlive the Mounter and stay where it is. They read `outcome` and `shares` at
// call time, which lets a case change either between calls or even during one. `opens` and
// `client` keep their live defaults unless the case sets them.
struct Scripted {
  std::vector<TerminalRun> runs;
  std::vector<std::vector<std::string>> processes;
  TerminalOutcome outcome;
  std::vector<MountedShare> shares;

  Mounter::Tools tools(bool root) {
    Mounter::Tools t;
    t.root = root;
    t.uid = 1000;
    t.gid = 1000;
    t.terminal = [this](const TerminalRun& r) {
      runs.push_back(r);
      return outcome;
    };
    t.process = [this](const std::string& path, const std::vector<std::string>& args) {
      std::vector<std::string> all{path};
      all.insert(all.end(), args.begin(), args.end());
      processes.push_back(all);
      // Success is the sole answer, so a failing status in a case comes from the Mounter itself
      // and not from a tool.
      return ProcessOutcome{0, ""};
    };
    t.shares = [this] { return shares; };
    // Returns at once, so a loop that looks for up to 2 s costs the test no time.
    t.sleep_ms = [](int) {};
    return t;
  }
};

// The mount point is the one the kernel route plans for this drive id under /run/user/1000/pelk,
// which lets the plan be compared with it. Cases that need a real link swap it through at().
const MountRequest kRequest{"127.0.0.1", 14459, "bench", "Work", "/run/user/1000/pelk/01hzx3q9k7abcdefghjkmnpqrs",
                            "s3cret-share-pass"};

// The request at the plan's mount point, in a mount root made as its preparation makes it.
MountRequest at(const MountPointPlan& plan) {
  ::mkdir(platform::folder_of(plan.root).c_str(), 0700);
  ::mkdir(plan.root.c_str(), 0700);
  MountRequest r = kRequest;
  r.mount_point = plan.mount_point;
  return r;
}

TEST(Mounter, TheDesktopRouteTypesThePasswordAndLinksTheSharesFolder) {
  pelk::testing::TempDir dir;
  const std::string folder = dir.path() + "/gvfs/smb-share:port=14459,server=127.0.0.1,share=Work,user=bench";
  // The folder must really exist: `opens` is still the live check here, and realpath below
  // resolves the whole chain.
  ASSERT_EQ(::mkdir((dir.path() + "/gvfs").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  Scripted s;
  s.outcome.code = 0;
  s.outcome.answered = true;
  // The desktop's client lists share names in lower case.
  s.shares = {{"/elsewhere", "127.0.0.1", 445, "bench", "work"}, {folder, "127.0.0.1", 14459, "bench", "work"}};
  Mounter m(MountRoute::desktop, s.tools(false));
  auto plan = m.plan("01hzx3q9k7abcdefghjkmnpqrs", dir.path() + "/run/pelk");
  ASSERT_TRUE(plan);
  // The last field is true for a link; the kernel route's plan has false there, for a folder.
  EXPECT_EQ(*plan, (MountPointPlan{dir.path() + "/run/pelk", dir.path() + "/run/pelk/01hzx3q9k7abcdefghjkmnpqrs", true}));

  MountAnswer a = m.mount(at(*plan));
  EXPECT_EQ(a.code, 0);
  EXPECT_EQ(a.text, "");
  ASSERT_EQ(s.runs.size(), 1u);
  EXPECT_EQ(s.runs[0].program, "/usr/bin/gio");
  EXPECT_EQ(s.runs[0].argv, (std::vector<std::string>{"gio", "mount", "smb://WORKGROUP;bench@127.0.0.1:14459/Work"}));
  EXPECT_EQ(s.runs[0].word, "Password: ");
  EXPECT_EQ(s.runs[0].answer, kRequest.password);
  char buf[PATH_MAX];
  ASSERT_TRUE(::realpath(plan->mount_point.c_str(), buf));
  // The two listed shares have the same host, user and name and differ in port, 445 against 14459,
  // so arriving here shows that the port was compared. It also shows that Work, as requested,
  // matched work, as listed.
  EXPECT_EQ(std::string(buf), folder);

  // Unmounting names the folder the mount point leads to.
  EXPECT_EQ(m.forceUnmount(plan->mount_point).status, 0);
  EXPECT_EQ(s.processes.back(), (std::vector<std::string>{"/usr/bin/gio", "mount", "-f", "-u", folder}));
  // A path that leads to no share gets status 1 from the Mounter, and the process count staying at
  // one shows that no tool was started for it.
  EXPECT_EQ(m.unmount(dir.path() + "/nowhere").status, 1);
  EXPECT_EQ(s.processes.size(), 1u);
}

// A share mounted again under the name of one just forced off shows at once but answers with
// errors for a moment: the link is pointed once the folder opens, or at the end of the 2 s anyway.
TEST(Mounter, TheLinkWaitsForTheSharesFolderToOpen) {
  pelk::testing::TempDir dir;
  const std::string folder = dir.path() + "/gvfs/smb-share:port=14459,server=127.0.0.1,share=work,user=bench";
  Scripted s;
  s.outcome.code = 0;
  s.outcome.answered = true;
  s.shares = {{folder, "127.0.0.1", 14459, "bench", "work"}};
  // Looks are 20 ms apart. Three refusals cost three sleeps, 60 ms, before the fourth look
  // succeeds; 1000 refusals outlast the limit, so the wait stops at 2000 ms and the mount still
  // answers 0 with the link in place.
  for (const int refusals : {3, 1000}) {
    Mounter::Tools t = s.tools(false);
    int looks = 0;
    int slept = 0;
    t.opens = [&](const std::string& f) {
      EXPECT_EQ(f, folder);
      return ++looks > refusals;
    };
    t.sleep_ms = [&](int ms) { slept += ms; };
    Mounter m(MountRoute::desktop, t);
    auto plan = m.plan("01hzx3q9k7abcdefghjkmnpqrs", dir.path() + "/run/pelk");
    ASSERT_TRUE(plan);
    EXPECT_EQ(m.mount(at(*plan)).code, 0);
    EXPECT_EQ(slept, refusals == 3 ? 60 : 2000) << refusals;
    char buf[PATH_MAX];
    // The share's folder is never created in this case, so the link dangles and realpath would
    // fail. readlink writes no terminating null, hence the explicit length.
    const ssize_t n = ::readlink(plan->mount_point.c_str(), buf, sizeof buf);
    EXPECT_EQ(n > 0 ? std::string(buf, size_t(n)) : "", folder) << refusals;
  }
}

TEST(Mounter, DeadlinesAndStartFailuresAreWorded) {
  Scripted s;
  Mounter m(MountRoute::desktop, s.tools(false));
  s.outcome = TerminalOutcome{};
  s.outcome.code = 137;
  s.outcome.timed_out = true;
  s.outcome.output = "Authentication Required\r\nPassword: ";
  MountAnswer hung = m.mount(kRequest);
  // The deadline outranks the exit status: 137, which is 128 plus signal 9, is reported as 60. The
  // output held nothing but prompts, and the 15s in the text matches the default deadline of 15000
  // ms.
  EXPECT_EQ(hung.code, 60);
  EXPECT_EQ(hung.text, "it did not finish in 15s");

  s.outcome = TerminalOutcome{};
  s.outcome.code = -1;
  s.outcome.start_error = "Out of pseudo-terminals";
  MountAnswer none = m.mount(kRequest);
  EXPECT_EQ(none.code, -1);
  EXPECT_EQ(none.text, "the connection could not be started: Out of pseudo-terminals");
}

// The desktop tool's complaint names the location it was given; the person reads only what went
// wrong, and the words the failure codes are read from stay.
TEST(Mounter, TheDesktopToolsComplaintLosesItsLocation) {
  Scripted s;
  Mounter m(MountRoute::desktop, s.tools(false));
  // The prefix is cut only when it names the very location that was requested, with or without a
  // closing slash. The last case names port 445 and the share Other, so its text stays whole.
  const std::pair<std::string, std::string> cases[] = {
      {"Password: \r\ngio: smb://WORKGROUP;bench@127.0.0.1:14459/Work/: Failed to mount Windows share: Connection "
       "refused\r\n",
       "Failed to mount Windows share: Connection refused"},
      {"gio: smb://WORKGROUP;bench@127.0.0.1:14459/Work: The specified location is not mounted\n",
       "The specified location is not mounted"},
      {"gio: smb://WORKGROUP;bench@127.0.0.1:445/Other/: Failed to mount Windows share: Connection refused\n",
       "gio: smb://WORKGROUP;bench@127.0.0.1:445/Other/: Failed to mount Windows share: Connection refused"},
  };
  for (const auto& [output, text] : cases) {
    s.outcome = TerminalOutcome{};
    s.outcome.code = 2;
    s.outcome.output = output;
    EXPECT_EQ(m.mount(kRequest).text, text) << output;
  }
}

TEST(Mounter, TheKernelRouteRunsMountCifsAsAdministratorUnlessRoot) {
  for (bool root : {true, false}) {
    Scripted s;
    Mounter m(MountRoute::kernel, s.tools(root));
    auto plan = m.plan("01hzx3q9k7abcdefghjkmnpqrs", "/run/user/1000/pelk");
    ASSERT_TRUE(plan);
    EXPECT_EQ(*plan, (MountPointPlan{"/run/user/1000/pelk", kRequest.mount_point, false}));
    m.mount(kRequest);
    ASSERT_EQ(s.runs.size(), 1u);
    const std::vector<std::string> tool{"//127.0.0.1/Work", kRequest.mount_point, "-o",
                                        "port=14459,username=bench,soft,nosharesock,uid=1000,gid=1000"};
    // Run directly, the tool gets its bare name as first argument; through pkexec that place is
    // pkexec's, and the tool follows by full path.
    std::vector<std::string> want = root ? std::vector<std::string>{"mount.cifs"}
                                         : std::vector<std::string>{"pkexec", "/sbin/mount.cifs"};
    want.insert(want.end(), tool.begin(), tool.end());
    EXPECT_EQ(s.runs[0].argv, want);
    EXPECT_EQ(s.runs[0].program, root ? "/sbin/mount.cifs" : "/usr/bin/pkexec");
    // Leaving out the first letter lets the prompt match with a capital or a small p.
    EXPECT_EQ(s.runs[0].word, "assword for");
    // Other users of the machine can commonly read a process's arguments, so the password must not
    // appear in any of them.
    for (const auto& a : s.runs[0].argv) EXPECT_EQ(a.find(kRequest.password), std::string::npos);

    m.forceUnmount(kRequest.mount_point);
    // Scripted records the program's path in front of the arguments, which is why a full path
    // leads here and not a bare name.
    const std::vector<std::string> forced =
        root ? std::vector<std::string>{"/bin/umount", "-f", kRequest.mount_point}
             : std::vector<std::string>{"/usr/bin/pkexec", "/bin/umount", "-f", kRequest.mount_point};
    EXPECT_EQ(s.processes.back(), forced);
  }
}

}  // namespace
}  // namespace pelk::desktop

namespace pelk::desktop {
namespace {

// The eject's unmount on the desktop route: done once the tool has ended, the share's folder has
// left the FUSE mount and the client behind it has exited, all within the deadline.
TEST(MounterUnmountWithin, WaitsForTheFolderAndTheClientToGo) {
  pelk::testing::TempDir dir;
  const std::string folder = dir.path() + "/gvfs/smb-share:port=14459,server=127.0.0.1,share=work,user=bench";
  const std::string point = dir.path() + "/point";
  ASSERT_EQ(::symlink(folder.c_str(), point.c_str()), 0);
  Scripted s;
  s.shares = {{folder, "127.0.0.1", 14459, "bench", "work"}};
  Mounter::Tools t = s.tools(false);
  // unmountWithin starts its tool through Bounded::run, past the scripted process runner, so this
  // has to be a real program. /bin/true ignores its arguments and exits with 0.
  t.gio = "/bin/true";
  int sleeps = 0;
  bool client_runs = true;
  t.client = [&](const std::string& f) -> std::optional<pid_t> {
    EXPECT_EQ(f, folder);
    return 4242;
  };
  t.running = [&](pid_t pid) { return pid == 4242 && client_runs; };
  t.sleep_ms = [&](int) {
    ++sleeps;
    if (sleeps == 3) s.shares.clear();
    if (sleeps == 5) client_runs = false;
  };
  const Mounter m(MountRoute::desktop, t);
  auto out = m.unmountWithin(point, {}, 15);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, (ProcessOutcome{0, ""}));
  // The share leaves the list at the third sleep and the client exits at the fifth. A wait that
  // ignored the client would have stopped at 3.
  EXPECT_EQ(sleeps, 5);
  // A client that outlives the deadline: past it, and nothing left running under the key.
  s.shares = {{folder, "127.0.0.1", 14459, "bench", "work"}};
  client_runs = true;
  // A Mounter keeps its own copy of the Tools, so this change reaches only one built afterwards.
  // The share now goes at the first sleep while the client never does.
  t.sleep_ms = [&](int) { s.shares.clear(); };
  const Mounter stuck(MountRoute::desktop, t);
  EXPECT_FALSE(stuck.unmountWithin(point, {}, 0.05).has_value());
  EXPECT_FALSE(Bounded::isRunning(point));
  // Not mounted at all: said, nothing run.
  EXPECT_EQ(stuck.unmountWithin(dir.path() + "/nowhere", {}, 15), (ProcessOutcome{1, dir.path() + "/nowhere is not mounted"}));
}

TEST(GvfsClient, TheTrackersAnswerNamesTheMountsBusNameAndTheBusItsPid) {
  const std::string answer =
      "([(':1.12', objectpath '/org/gtk/vfs/mount/1', 'design on 127.0.0.1', "
      "'smb-share:port=14459,server=127.0.0.1,share=design,user=bench', '', '. GThemedIcon folder-remote', '', '', "
      "true, b'/run/user/0/gvfs', ([], {'share': <b'design'>}), b'/'), (':1.15', objectpath '/org/gtk/vfs/mount/2', "
      "'work on 127.0.0.1', 'smb-share:port=14459,server=127.0.0.1,share=work,user=bench', '', '', '', '', true, "
      "b'/run/user/0/gvfs', ([], {}), b'/')],)";
  // The wanted mount is the second in the answer; taking the first bus name in the text would give
  // :1.12.
  EXPECT_EQ(busNameOfMount(answer, "smb-share:port=14459,server=127.0.0.1,share=work,user=bench"), ":1.15");
  EXPECT_EQ(busNameOfMount(answer, "smb-share:port=14459,server=127.0.0.1,share=design,user=bench"), ":1.12");
  // A beginning of a mount's name, share=wor against share=work, must not match.
  EXPECT_EQ(busNameOfMount(answer, "smb-share:port=14459,server=127.0.0.1,share=wor"), std::nullopt);
  EXPECT_EQ(pidOfAnswer("(uint32 31337,)\n"), 31337);
  EXPECT_EQ(pidOfAnswer("(uint32 0,)"), std::nullopt);
  EXPECT_EQ(pidOfAnswer("Error: GDBus.Error:org.freedesktop.DBus.Error.NameHasNoOwner"), std::nullopt);
  EXPECT_TRUE(processRuns(::getpid()));
  // To kill, pid 0 means the caller's own process group, so a plain signal probe would succeed;
  // zero has to count as not running.
  EXPECT_FALSE(processRuns(0));
}

}  // namespace
}  // namespace pelk::desktop
