/*
 * Checks the mounting rules against literal inputs: tables of cases give the text, shares or exit
 * codes that go in and the exact answer that must come out. The rules that read a file get a
 * temporary home, and the rules that follow links get a small lambda as their resolver, so neither
 * needs a real mount. The later suites cover the helpers that act on the machine: the record of
 * soft mounts on temporary files, the icon wait on a hand-driven clock, and the server probe on
 * real loopback sockets. The tests share no state, as each builds its own folders, shares and
 * sockets.
 */
#include "app/spine/mounting/mount_rules.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "app/spine/mounting/adapter_probe.h"
#include "app/spine/mounting/soft_record.h"
#include "app/spine/mounting/volume_icon_wait.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::mounting {
namespace {

using desktop::MountedShare;

TEST(MountRules, LastCharacters) {
  // The id has 26 characters, and its last eight are what the soft record test further down
  // expects at the end of a drive's record file name.
  const std::string id = "01hzx3q9k7abcdefghjkmnpqrs";
  EXPECT_EQ(lastCharacters(8, "ABCD"), "ABCD");
  EXPECT_EQ(lastCharacters(8, id), "jkmnpqrs");
  EXPECT_EQ(lastCharacters(0, "abc"), "");
  EXPECT_EQ(lastCharacters(3, ""), "");
  // Whole characters, not bytes.
  EXPECT_EQ(lastCharacters(2, "ab\xC3\xA9\xE6\x97\xA5"), "\xC3\xA9\xE6\x97\xA5");
  // One scalar of four bytes: counting bytes instead would return only the last of them, which is
  // not valid UTF-8.
  EXPECT_EQ(lastCharacters(1, "x\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
}

TEST(MountRules, ShareListLookup) {
  using namespace std::string_literals;
  // The s suffix makes a std::string that keeps the inner NULs. Built from a plain literal, the
  // string would end at the first NUL and hold just "A1".
  const std::string list = "A1\0Alpha\0B2\0Beta\0"s;
  struct Case {
    std::string id;
    std::string text;
    std::optional<std::string> want;
  };
  // A lookup has to step through the list in pairs, since "Beta" and "Alpha" occur in it as share
  // names and must not match as ids. The end of the text matters too: "B2" without its NUL is no
  // entry, while "B2" with its NUL and nothing after gives an empty share name, not none.
  const Case cases[] = {
      {"B2", list, "Beta"},
      {"A1", list, "Alpha"},
      {"Beta", list, std::nullopt},
      {"Alpha", list, std::nullopt},
      {"B2", "", std::nullopt},
      {"B2", "B2"s, std::nullopt},
      {"B2", "B2\0"s, ""},
      {"C3", list, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(shareNameForDrive(c.id, c.text), c.want) << c.id;
}

TEST(MountRules, SharePassword) {
  pelk::testing::TempDir home;
  auto places = desktop::AppPlaces::forHome(home.path());
  // The smb folder does not exist yet, so a missing file must read as no password and not as an
  // error.
  EXPECT_EQ(readSharePassword(places), std::nullopt);
  ASSERT_TRUE(platform::make_private_folder(places.smbFolder()));
  // Trimming takes the ends only, so the space inside "pass word" stays. Text that is all white
  // space trims to nothing and counts as no password.
  for (const auto& [text, want] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {" \n\t", std::nullopt}, {"0123456789abcdef0123456789abcdef\n", "0123456789abcdef0123456789abcdef"},
           {"  pass word \r\n", "pass word"}}) {
    ASSERT_TRUE(platform::replace_file(places.smbPass(), text));
    EXPECT_EQ(readSharePassword(places), want) << text;
  }
}

TEST(MountRules, MountAddress) {
  EXPECT_EQ(smbMountURL("bench", "127.0.0.1", 14459, "Work"), "//bench@127.0.0.1:14459/Work");
  EXPECT_EQ(smbMountURL("bench", "localhost", 14459, "R&D Files"), "//bench@localhost:14459/R%26D%20Files");
  // An "@" left bare in the user would end the user part early and shift where the host begins.
  // The "~" is unreserved and stays as it is.
  EXPECT_EQ(smbMountURL("be@ch", "0x7f000001", 1, "two words~9"), "//be%40ch@0x7f000001:1/two%20words~9");
  // Encoding goes byte by byte over the UTF-8 text, so the accented letter becomes two escapes.
  // The slash is escaped as well, or "x" would read as a further path part after the share.
  EXPECT_EQ(smbMountURL("bench", "127.1", 14459, "Caf\xC3\xA9/x"), "//bench@127.1:14459/Caf%C3%A9%2Fx");
}

TEST(MountRules, LoopbackHostsAndTheFormAMountTakes) {
  for (auto form : kLoopbackHostNames) EXPECT_TRUE(isLoopbackHost(form)) << form;
  // Octal 0177 is 127 and 01 is 1, so both numeric forms come to 127.0.0.1.
  for (const char* yes : {"LocalHost", "0177.0.0.1", "127.0.0.01"}) EXPECT_TRUE(isLoopbackHost(yes)) << yes;
  for (const char* no : {"127.0.0.2", "128.0.0.1", "localhost.", "::1", "", "nas", "127.0.0.1.1"}) {
    EXPECT_FALSE(isLoopbackHost(no)) << no;
  }
  EXPECT_EQ(kLoopbackHostNames.size(), 7u);

  // The suite's own mounts (user bench on 14459) never take a form.
  const std::vector<MountedShare> shares{
      {"/run/user/1000/pelk/a", "localhost", 14459, "bench", "Work"},
      {"/mnt/x", "localhost", 445, "ann", "Media"},
      {"/mnt/y", "127.0.0.1", 14459, "ann", "Other"},
  };
  // A share is the suite's own only when both user and port match. The second share differs in
  // both and the third in its user alone, so their two hosts are foreign, while the first share's
  // "localhost" would not have counted.
  const auto foreign = foreignSmbHosts(shares, 14459);
  EXPECT_EQ(foreign, (std::set<std::string>{"localhost", "127.0.0.1"}));
  // The first two forms are held by foreign shares, so the third in the list is taken.
  EXPECT_EQ(chooseHost(foreign), "127.1");
  EXPECT_EQ(chooseHost({}), "localhost");
  std::set<std::string> all(kLoopbackHostNames.begin(), kLoopbackHostNames.end());
  EXPECT_EQ(chooseHost(all), std::nullopt);
}

TEST(MountRules, TheSuitesMountsAmongRecordedLines) {
  const std::string fuse = "/run/user/1000/gvfs/smb-share:domain=WORKGROUP,port=14459,server=127.0.0.1,share=Beta,user=bench";
  const std::string a = "/run/user/1000/pelk/aaaaaaaaaaaaaaaaaaaaaaaaaa";
  const std::string b = "/run/user/1000/pelk/bbbbbbbbbbbbbbbbbbbbbbbbbb";
  const std::string c = "/run/user/1000/pelk/cccccccccccccccccccccccccc";
  // The first and third shares are the suite's. "/mnt/home" has the right user but port 445, and
  // "/mnt/nas" has the right port but a host that is not loopback.
  const std::vector<MountedShare> shares{
      {a, "127.1", 14459, "bench", "Alpha"},
      {"/mnt/home", "localhost", 445, "bench", "Home"},
      {fuse, "127.0.0.1", 14459, "bench", "Beta"},
      {"/mnt/nas", "nas", 14459, "bench", "Far"},
  };
  // b leads to the FUSE share, c to a folder that is no share.
  auto resolve = [&](const std::string& p, const std::vector<std::string>& ends) -> std::optional<std::string> {
    // Follows the PathResolver contract: a path is answered only when its target is among the
    // share paths handed in, so c, which leads to "/srv/c", gives none.
    const std::string target = p == b ? fuse : p == c ? "/srv/c" : p;
    if (std::find(ends.begin(), ends.end(), target) == ends.end()) return std::nullopt;
    return target;
  };
  auto paths = suiteMountPaths(shares, 14459, {a, b, c}, resolve);
  // The two mounted shares come first in their listed order, then b, which leads to the FUSE
  // share. Point a is a share and a mount point at once, yet it appears a single time.
  EXPECT_EQ(paths, (std::vector<std::string>{a, fuse, b}));
  // The link b counts as a mounted path in its own right although no share is listed under it,
  // because suiteMountPaths added it.
  EXPECT_EQ(mountedVolumePath(b, paths), b);
  EXPECT_EQ(mountedVolumePath(c, paths), std::nullopt);
  EXPECT_EQ(mountedVolumePath("/mnt/home", paths), std::nullopt);
}

// The server records the port it took; another person's (or another home's) server on the same
// computer records its own, and each application finds only its own server's mounts.
TEST(MountRules, TheServersPortIsTheOneItRecorded) {
  pelk::testing::TempDir home("smb-port");
  const desktop::AppPlaces places = desktop::AppPlaces::forHome(home.path());
  EXPECT_EQ(smbPort(places), 14459);  // no record: a server that records none listens there
  ASSERT_TRUE(platform::make_private_folder(places.smbFolder()));
  const std::string record = platform::join(places.smbFolder(), "port");
  // The numbers 1023 and 65536 lie just outside the accepted range. White space is trimmed at the
  // ends but not inside, so "401 23" is refused as a whole and not read as 401. Every refused text
  // falls back to 14459.
  const std::vector<std::pair<std::string, int>> cases{
      {"40123", 40123}, {"40123\n", 40123}, {" 14460 ", 14460}, {"", 14459},          {"port", 14459},
      {"1023", 14459},  {"65536", 14459},    {"401 23", 14459},  {"-40123", 14459},
  };
  // The same places object is used throughout while the file changes under it, so a port
  // remembered from an earlier call would fail the next case.
  for (const auto& [text, want] : cases) {
    ASSERT_TRUE(platform::replace_file(record, text));
    EXPECT_EQ(smbPort(places), want) << text;
  }

  const std::vector<MountedShare> shares{
      {"/mnt/mine", "127.1", 40123, "bench", "Work"},
      {"/mnt/theirs", "127.0.0.1", 14459, "bench", "Work"},
  };
  // No mount points are passed below, so this resolver has nothing to find and the answers rest on
  // host and port alone.
  const auto none = [](const std::string&, const std::vector<std::string>&) { return std::optional<std::string>(); };
  EXPECT_EQ(suiteMountPaths(shares, 40123, {}, none), std::vector<std::string>{"/mnt/mine"});
  EXPECT_EQ(suiteMountPaths(shares, 14459, {}, none), std::vector<std::string>{"/mnt/theirs"});
  // The other server's mounts are foreign to ours, so ours takes another loopback form.
  EXPECT_EQ(chooseHost(foreignSmbHosts(shares, 40123)), "localhost");
  EXPECT_EQ(foreignSmbHosts(shares, 40123), std::set<std::string>{"127.0.0.1"});
}

// A server that came back on another port leaves our mount points holding its old share: each
// point that is, or leads to, a loopback share on a port other than the recorded one, and no
// other (another person's mount on that port, a far host, a share on the recorded port).
TEST(MountRules, TheMountsLeftByAServerOnAnotherPort) {
  const std::string root = "/run/user/1000/pelk/";
  const std::string kernel = root + "aaaaaaaaaaaaaaaaaaaaaaaaaa";  // the old share mounted on the point
  const std::string linked = root + "bbbbbbbbbbbbbbbbbbbbbbbbbb";  // a link to the old share's FUSE folder
  const std::string current = root + "cccccccccccccccccccccccccc";  // mounted from the recorded port
  const std::string far = root + "dddddddddddddddddddddddddd";  // a link to a share of another host
  const std::string old_fuse =
      "/run/user/1000/gvfs/smb-share:domain=WORKGROUP,port=40123,server=127.0.0.1,share=Beta,user=bench";
  // The share under "/run/user/1001" is on loopback and the old port, just like ours. It is left
  // out because its path is not among the mount points passed in.
  const std::vector<MountedShare> shares{
      {kernel, "127.1", 40123, "bench", "Alpha"},
      {old_fuse, "127.0.0.1", 40123, "bench", "Beta"},
      {current, "localhost", 14460, "bench", "Gamma"},
      {"/run/user/1001/pelk/eeeeeeeeeeeeeeeeeeeeeeeeee", "127.0.0.1", 40123, "bench", "Theirs"},
      {"/mnt/nas", "nas", 40123, "bench", "Far"},
  };
  auto resolve = [&](const std::string& p, const std::vector<std::string>& ends) -> std::optional<std::string> {
    const std::string target = p == linked ? old_fuse : p == far ? "/mnt/nas" : p;
    if (std::find(ends.begin(), ends.end(), target) == ends.end()) return std::nullopt;
    return target;
  };
  struct Case {
    int port;
    std::vector<std::string> want;
  };
  // With 14460 recorded, the two points on 40123 are left over; with 40123 recorded, it is the one
  // on 14460; with 445, all three. The point named far never appears, since the share it leads to
  // has host "nas".
  const std::vector<Case> cases{
      {14460, {kernel, linked}},
      {40123, {current}},
      {445, {kernel, linked, current}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(suiteMountsOnOtherPorts(shares, c.port, {kernel, linked, current, far}, resolve), c.want) << c.port;
  }
  // With no share mounted there is nothing for a point to be or lead to, so leftover empty folders
  // are not reported.
  EXPECT_TRUE(suiteMountsOnOtherPorts({}, 14460, {kernel, linked}, resolve).empty());
}

TEST(MountRules, FailureCodes) {
  struct Case {
    int32_t code;
    const char* text;
    int32_t want;
  };
  // The tool's text outranks its exit status: status 2 with "Connection refused" gives 61, not 2.
  // "it did not finish in 15s" matches no phrase and keeps its own 60. A status of 0 becomes 5, so
  // a missing share never carries the code of success. The last text speaks of a connection but
  // holds none of the phrases, so -1 passes through.
  const Case cases[] = {
      {2, "gio: smb://x/: Failed to mount Windows share: Connection refused", 61},
      {32, "mount error(111): could not connect to 127.0.0.1", 61},
      {1, "Connection timed out", 60},
      {60, "it did not finish in 15s", 60},
      {2, "Failed to mount Windows share: No such file or directory", 2},
      {2, "the share does not exist", 2},
      {64, "usage: something else", 64},
      {0, "", 5},
      {-1, "the connection could not be started: Out of pseudo-terminals", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(mountFailureCode(c.code, c.text), c.want) << c.text;
}

// Each failure the person reads says what went wrong, and where the tool's own words would not,
// what to do about it.
TEST(MountRules, FailureReasons) {
  using desktop::MountRoute;
  const std::string busy = "The SMB server may be busy; press Mount to try again in a moment.";
  struct Case {
    MountRoute route;
    int32_t code;
    const char* text;
    std::string want;
  };
  // The advice to wait follows a time-out however it shows itself: by code 60, or by the words
  // "timed out" beside status 32. A text that already ends in a full stop gets no second one
  // before the advice. A refused connection keeps the tool's words alone.
  const Case cases[] = {
      {MountRoute::desktop, 0, "",
       "the drive's folder did not appear. Press Mount to try again; if it still does not, check that gvfs-fuse is "
       "installed."},
      {MountRoute::kernel, 0, "",
       "the drive did not appear at its mount point. Press Mount to try again."},
      {MountRoute::desktop, 60, "it did not finish in 15s", "it did not finish in 15s. " + busy},
      {MountRoute::kernel, 32, "mount error(110): Connection timed out", "mount error(110): Connection timed out. " + busy},
      {MountRoute::desktop, 60, "", "gio mount exit 60. " + busy},
      {MountRoute::desktop, 60, "the request timed out.", "the request timed out. " + busy},
      {MountRoute::desktop, 2, "Failed to mount Windows share: Connection refused",
       "Failed to mount Windows share: Connection refused"},
      {MountRoute::kernel, 64, "", "mount.cifs exit 64"},
      {MountRoute::desktop, 1, "", "gio mount exit 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(mountFailureReason(c.route, c.code, c.text), c.want) << c.code << " " << c.text;
}

TEST(MountRules, StatusLine) {
  // While work is under way the stored status is ignored, and the mounted flag tells the
  // direction: a mounted drive is being ejected, an unmounted one mounted. Once idle, the status
  // text passes through unchanged.
  EXPECT_EQ(statusText(true, true, "Mounted"), (StatusLine{"Ejecting\u2026", 2}));
  EXPECT_EQ(statusText(true, false, "Mounting"), (StatusLine{"Mounting\u2026", 2}));
  EXPECT_EQ(statusText(false, true, "Mounted"), (StatusLine{"Mounted", 1}));
  EXPECT_EQ(statusText(false, false, "Mount failed: x"), (StatusLine{"Mount failed: x", 0}));
}

TEST(MountRules, WhatARefreshChanges) {
  const std::string path = "/run/user/1000/pelk/01hzx3q9k7abcdefghjkmnpqrs";
  const MountFailureMemo ejectFailed{"Eject failed: busy", true, true};
  const MountFailureMemo mountFailed{"Mount failed: refused", false, true};
  struct Case {
    const char* what;
    RefreshInput in;
    RefreshResult want;
  };
  // The initialisers go by position. The input is path, memo, working, colour ends on mount, row
  // ensured; the result is status, memo, end colour change, clear liveness, ensure row, row
  // ensured. A memo survives as long as the mount state it was written in lasts: the eject failure
  // goes once unmounted, though its whileMounted stays true, and the mount failure stays while
  // unmounted.
  const Case cases[] = {
      {"mounted by an earlier run: row ensured once",
       {path, {}, false, false, std::nullopt},
       {"Mounted", {}, false, false, true, path}},
      {"the same path again: no second row", {path, {}, false, false, path}, {"Mounted", {}, false, false, false, path}},
      {"unmounted", {std::nullopt, {}, false, false, path}, {"Not mounted", {}, false, true, false, std::nullopt}},
      {"a memo written while mounted survives while mounted",
       {path, ejectFailed, false, false, path},
       {"Eject failed: busy", ejectFailed, false, false, false, path}},
      {"and is cleared once unmounted",
       {std::nullopt, ejectFailed, false, false, path},
       {"Not mounted", {std::nullopt, true, false}, false, true, false, std::nullopt}},
      {"a mount's failure stays while unmounted",
       {std::nullopt, mountFailed, false, false, std::nullopt},
       {"Refused", mountFailed, false, true, false, std::nullopt}},
      {"a colour change waiting for the mount ends",
       {path, {}, false, true, path},
       {"Mounted", {}, true, false, false, path}},
      {"while working the row is left to the mount",
       {path, {}, true, false, std::nullopt},
       {"Mounted", {}, false, false, false, std::nullopt}},
  };
  for (auto c : cases) {
    // "Refused" is a short mark in the table for the full failure text. The loop takes each case
    // by copy so that it can be swapped here.
    if (c.want.status == "Refused") c.want.status = *mountFailed.failure;
    EXPECT_EQ(refreshRules(c.in), c.want) << c.what;
  }
}

TEST(SoftRecord, WrittenForTheDriveAndReadFromEitherRecord) {
  pelk::testing::TempDir home;
  auto places = desktop::AppPlaces::forHome(home.path());
  const std::string id = "01hzx3q9k7abcdefghjkmnpqrs";
  const std::string path = "/run/user/1000/pelk/" + id;
  EXPECT_FALSE(isRecordedSoft(places, id, path));
  EXPECT_EQ(recordSoftMount(places, id, path), std::nullopt);
  // The file is named by the id's last eight characters and holds the bare path with no line end.
  EXPECT_EQ(*platform::read_file(places.smbFolder() + "/mounted-soft-jkmnpqrs"), path);
  EXPECT_TRUE(isRecordedSoft(places, id, path));
  // This id differs in its last character alone, so it leads to another file name, which has no
  // record.
  EXPECT_FALSE(isRecordedSoft(places, "01hzx3q9k7abcdefghjkmnpqrt", path));
  // A record with a line end still matches; the shared record of an earlier version counts too.
  ASSERT_TRUE(platform::replace_file(places.mountedSoftRecord(id), path + "\n"));
  EXPECT_TRUE(isRecordedSoft(places, id, path));
  ASSERT_TRUE(platform::replace_file(places.mountedSoftShared(), "/run/user/1000/pelk/other\r\n"));
  // This drive has no record of its own, so the match can come only from the shared one, whose
  // "\r\n" is trimmed.
  EXPECT_TRUE(isRecordedSoft(places, "zzzzzzzzzzzzzzzzzzzzzzzzzz", "/run/user/1000/pelk/other"));
}

TEST(VolumeIconWait, ThreeSecondsOnTheGivenClock) {
  pelk::testing::TempDir dir;
  int64_t now = 0;
  int sleeps = 0;
  // Sleeping just moves the clock on, so the test takes no real time. The fifth sleep fills the
  // icon file.
  IconWaitClock clock{[&] { return now; }, [&](int ms) {
                        now += ms;
                        if (++sleeps == 5) (void)dir.write(".VolumeIcon.icns", "icns");
                      }};
  // The file exists but is empty at first, which must not count as an icon: the wait goes on until
  // it has content, 500 ms later.
  ASSERT_TRUE(platform::replace_file(dir.path() + "/.VolumeIcon.icns", ""));
  EXPECT_TRUE(waitForVolumeIcon(dir.path(), clock));
  EXPECT_EQ(now, 500);
  ::unlink((dir.path() + "/.VolumeIcon.icns").c_str());
  now = 0;
  // Starting far below zero keeps the count from reaching 5, so the icon is never written and the
  // wait runs its full three seconds.
  sleeps = -1000;
  EXPECT_FALSE(waitForVolumeIcon(dir.path(), clock));
  EXPECT_EQ(now, 3000);
}

TEST(AdapterProbe, ClosedPortAndSilentListenerAnswerFalse) {
  // A port nothing listens on: bind one, note it, close it.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves the port at 0, which asks the kernel for a free one; getsockname
  // then tells which it chose.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  const int closed = ntohs(addr.sin_port);
  ::close(fd);
  EXPECT_FALSE(adapterAnswersSmb("127.0.0.1", closed));

  // A listener that accepts (the kernel's backlog does) and never answers.
  int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  // getsockname wrote the first port into addr, so it is set back to 0 to get a fresh one for the
  // listener.
  addr.sin_port = 0;
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(silent, 4), 0);
  ::getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(adapterAnswersSmb("127.0.0.1", ntohs(addr.sin_port)));
  // The lower bound shows that the probe connected and waited for an answer. A false that came at
  // once, as from a refused connection, would fail here.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
  ::close(silent);
}

}  // namespace
}  // namespace pelk::mounting
