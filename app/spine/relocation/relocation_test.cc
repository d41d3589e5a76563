// Running from the right copy: the build numbers and versions the manifests name, installing on
// one volume and across two (a tmpfs of the test's own), the checks that leave nothing behind,
// the desktop entries registered and forgotten, the move offer over recorded services, the
// administrator's copy into a private /opt, and the install's signing program.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/relocation/administrator_copy.h"
#include "app/spine/relocation/copy_manifest.h"
#include "app/spine/relocation/install_copy.h"
#include "app/spine/relocation/installed_copies.h"
#include "app/spine/relocation/launch_services.h"
#include "app/spine/relocation/move_offer.h"
#include "app/spine/relocation/relaunch.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/process_run.h"
#include "platform/paths.h"
#include "testing/temp_dir.h"

namespace pelk::spine::AppMove {
namespace {

namespace fs = std::filesystem;

// Captures the host lines while it lives.
class HostLines {
 public:
  // The sink in force before is kept so the destructor can put it back. Two of these may therefore
  // be alive at once: the later one takes the lines, and because locals go in reverse order each
  // restores the sink it found. The sink captures this, so the object has to stay where it was
  // made.
  HostLines() {
    previous_ = desktop::setLogSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~HostLines() { desktop::setLogSink(std::move(previous_)); }
  // Compares whole lines, with the "pelkDrive[host] default: " or "error: " prefix; a line that
  // merely contains the text does not count.
  size_t count(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }
  std::vector<std::string> lines;

 private:
  desktop::LogSink previous_;
};

// The private half of the pair whose other half, PELK_COPY_TEST_KEY, is used by testCheck. The two
// must belong together, or copies signed by makeCopy would fail their check.
SigningKey testKey() {
  auto pem = platform::read_file(PELK_COPY_TEST_PRIVATE_KEY);
  EXPECT_TRUE(pem.ok());
  auto key = privateKeyOfPem(*pem);
  EXPECT_TRUE(key.ok());
  return *key;
}

// A copy of the program: a few files in folders, signed under the test key.
void makeCopy(const pelk::testing::TempDir& dir, const std::string& name, const std::string& build = "120",
              const std::string& version = "1.2") {
  // The files are written before signCopy runs because the signature covers their content: a file
  // changed afterwards is reported by name, which the tampering tests rely on. An ASSERT that
  // fails in here leaves makeCopy alone; the calling test is marked failed but runs on.
  dir.write(name + "/bin/pelkDrive", "#!/bin/sh\n");
  dir.write(name + "/share/applications/pelkdrive.desktop", "[Desktop Entry]\n");
  dir.write(name + "/Resources/collect-diagnostics.sh", "#!/bin/sh\n");
  // The mode is set explicitly because the test across volumes later expects exactly 0755 on the
  // copied program.
  ASSERT_EQ(::chmod(dir.join(name + "/bin/pelkDrive").c_str(), 0755), 0);
  ASSERT_TRUE(signCopy(dir.join(name), testKey(), build, version).ok());
}

// Gives signatureProblem the shape InstallCalls wants: nullopt for a copy that checks out,
// otherwise the reason as text.
SignatureCheck testCheck() {
  return [](const std::string& copy) { return signatureProblem(copy, PELK_COPY_TEST_KEY); };
}

// Lists one level, sorted because directory_iterator promises no order. Names with a leading dot
// are included, so a leftover temporary copy such as ".pelkDrive.…" would show up in the
// comparisons. The folder must exist, since the iterator throws otherwise.
std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Relocation, BuildNumbersOfTheManifest) {
  struct Case {
    const char* text;
    int64_t build;
  } cases[] = {
      {"120", 120}, {"+120", 120}, {"-3", -3}, {"1.2", 0}, {"", 0}, {"+", 0}, {"12a", 0}, {" 12", 0},
      {"9223372036854775807", INT64_MAX}, {"9223372036854775808", 0}, {"-9223372036854775808", INT64_MIN},
      {"-9223372036854775809", 0},
  };
  // Text that is not entirely one signed 64-bit decimal gives 0: "12a" has a tail, " 12" a leading
  // space, and 9223372036854775808 is one past INT64_MAX. The result 0 therefore also stands for
  // an unreadable number, and is neither clamped nor cut to the digits that fit.
  for (const Case& c : cases) EXPECT_EQ(buildNumberOf(c.text), c.build) << c.text;

  // The same reading through a signed manifest: "+120" comes back as 120, and a folder that was
  // never made gives 0 instead of an error.
  pelk::testing::TempDir dir{"copies"};
  makeCopy(dir, "a", "+120");
  EXPECT_EQ(bundleBuild(dir.join("a")), 120);
  EXPECT_EQ(bundleBuild(dir.join("none")), 0);
}

TEST(Relocation, InstalledCopiesWithTheirVersions) {
  pelk::testing::TempDir home{"home"};
  pelk::testing::TempDir opt{"opt"};
  // The home's copy names no short version; the system's has none at all, nor a manifest.
  makeCopy(home, ".local/opt/pelkDrive", "-3", "");
  // Folders without a manifest are enough to be listed, with build 0 and version "?"; a manifest
  // with an empty version shows the same "?". The system's place comes before the home's although
  // its build is unknown.
  fs::create_directories(opt.join("pelkDrive/bin"));
  EXPECT_EQ(installedCopies(home.path(), opt.join("pelkDrive")),
            (std::vector<InstalledCopy>{{opt.join("pelkDrive"), 0, "?"},
                                        {home.join(".local/opt/pelkDrive"), -3, "?"}}));
  // With a signed copy in the same place, front() must now carry the build and version from its
  // manifest.
  fs::remove_all(opt.join("pelkDrive"));
  makeCopy(opt, "pelkDrive", "121", "1.3");
  EXPECT_EQ(installedCopies(home.path(), opt.join("pelkDrive")).front(),
            (InstalledCopy{opt.join("pelkDrive"), 121, "1.3"}));
  // Neither place holds a copy now, so the list is empty and has no placeholder entries.
  fs::remove_all(home.join(".local/opt/pelkDrive"));
  EXPECT_EQ(installedCopies(home.path(), opt.join("missing")), std::vector<InstalledCopy>{});
}

// The install over a recorded Trash.
struct Installing {
  // Both callbacks capture this, so an Installing has to stay in place while calls is in use: the
  // callbacks of a copied one would still record into the first.
  explicit Installing(const std::string& home) {
    calls.home = home;
    // The path is recorded before the real check runs, so checked shows which folder was examined
    // even when the check refuses it.
    calls.check = [this](const std::string& copy) {
      checked.push_back(copy);
      return testCheck()(copy);
    };
    // Removes the tree for real, so the disk looks afterwards as if the Trash had taken it, and
    // reports success whatever remove_all met.
    calls.trash = [this](const std::string& path) -> Result<void, std::string> {
      trashed.push_back(path);
      std::error_code ec;
      fs::remove_all(path, ec);
      return {};
    };
  }
  InstallCalls calls;
  std::vector<std::string> checked;
  std::vector<std::string> trashed;
};

TEST(Relocation, OnOneVolumeTheCopyIsRenamed) {
  pelk::testing::TempDir home{"home"};
  makeCopy(home, "Downloads/pelkDrive-1.2");
  // The folder .local/opt does not exist yet in this fresh home; the install has to make it.
  const std::string destination = home.join(".local/opt/pelkDrive");
  Installing install(home.path());
  HostLines lines;
  auto placed = installCopy(home.join("Downloads/pelkDrive-1.2"), destination, install.calls);
  ASSERT_TRUE(placed.ok());
  EXPECT_EQ(*placed, (Installed{destination, Placed::moved}));
  // The one path checked is the source itself. It is gone after the rename, so the check has to
  // come first; across volumes the temporary copy is examined instead.
  EXPECT_EQ(install.checked, std::vector<std::string>{home.join("Downloads/pelkDrive-1.2")});
  // A rename leaves no original behind, so there is nothing to hand to the Trash.
  EXPECT_TRUE(install.trashed.empty());
  EXPECT_FALSE(fs::exists(home.join("Downloads/pelkDrive-1.2")));
  // Only the copy itself is in the folder: no temporary copy was made.
  EXPECT_EQ(entriesOf(home.join(".local/opt")), std::vector<std::string>{"pelkDrive"});
  EXPECT_EQ(signatureProblem(destination, PELK_COPY_TEST_KEY), std::nullopt);
  EXPECT_EQ(lines.lines, std::vector<std::string>{"pelkDrive[host] default: " + home.join("Downloads/pelkDrive-1.2") +
                                                  " -> " + destination + ": moved"});
}

TEST(Relocation, AnythingAtTheDestinationStopsItBeforeAnythingIsMade) {
  pelk::testing::TempDir home{"home"};
  makeCopy(home, "Downloads/pelkDrive");
  // Each kind of obstacle gets a folder of its own, such as "opt-file/pelkDrive", so one round
  // cannot disturb the next. The source is shared by the rounds, which works because a refused
  // install leaves it in place.
  for (const char* what : {"folder", "file", "dangling link"}) {
    const std::string destination = home.join(std::string("opt-") + what + "/pelkDrive");
    fs::create_directories(platform::folder_of(destination));
    if (std::string(what) == "folder") fs::create_directories(destination);
    if (std::string(what) == "file") home.write(std::string("opt-") + what + "/pelkDrive", "x");
    // A test that follows links would find nothing at the link's target and take the place for
    // free. The install must notice the link itself.
    if (std::string(what) == "dangling link") {
      ASSERT_EQ(::symlink("/nowhere", destination.c_str()), 0);
    }
    Installing install(home.path());
    auto placed = installCopy(home.join("Downloads/pelkDrive"), destination, install.calls);
    ASSERT_FALSE(placed.ok()) << what;
    // The error holds either a Failure or an IoError. std::get throws when it is the other kind,
    // and gtest counts that as a failure too.
    EXPECT_EQ(std::get<Failure>(placed.error()), Failure::alreadyThere(destination)) << what;
    // No path was checked, so the refusal comes before the signature is even read.
    EXPECT_TRUE(install.checked.empty()) << what;
    // The obstacle is still the folder's one entry: no temporary copy was put beside it.
    EXPECT_EQ(entriesOf(platform::folder_of(destination)), std::vector<std::string>{"pelkDrive"}) << what;
  }
  EXPECT_EQ(signatureProblem(home.join("Downloads/pelkDrive"), PELK_COPY_TEST_KEY), std::nullopt);
}

// A tmpfs the test mounts for a second volume (as root), unmounted when it goes.
class SecondVolume {
 public:
  // Without root, or when the mount fails, mounted_ stays false and the tests skip. The mount lies
  // over the temporary folder, so dir() names the second volume while it is in place.
  SecondVolume() {
    if (::geteuid() != 0) return;
    if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=16m,mode=0755") == 0) mounted_ = true;
  }
  ~SecondVolume() {
    // This runs before dir_ is destroyed, so the temporary folder is no longer a mount point when
    // TempDir removes it. MNT_DETACH takes the mount out of the tree even while something still
    // has it open.
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const pelk::testing::TempDir& dir() const { return dir_; }

 private:
  // Declared first because the constructor's body mounts onto its path, so the folder has to exist
  // by then.
  pelk::testing::TempDir dir_{"volume"};
  bool mounted_ = false;
};

TEST(Relocation, AcrossVolumesACheckedCopyIsMadeAndTheSourceTrashed) {
  SecondVolume volume;
  if (!volume.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  pelk::testing::TempDir home{"home"};
  makeCopy(home, "Downloads/pelkDrive");
  const std::string source = home.join("Downloads/pelkDrive");
  const std::string destination = volume.dir().join("opt/pelkDrive");
  // A precondition of the whole test: on one volume the install would simply rename, and the
  // copying path would go untested.
  ASSERT_NE(volumeIdentifier(home.path()), volumeIdentifier(volume.dir().path()));

  // The source goes to the Trash through gio, recorded here.
  std::vector<std::vector<std::string>> ran;
  // The recorder keeps the program and its arguments as one line and answers status 0 without
  // running anything, so the source is not really trashed here.
  const LaunchServices services{home.join(".local/share/applications"),
                                [&](const std::string& path, const std::vector<std::string>& args) {
                                  std::vector<std::string> line{path};
                                  line.insert(line.end(), args.begin(), args.end());
                                  ran.push_back(line);
                                  return desktop::ProcessOutcome{0, ""};
                                }};
  InstallCalls calls;
  calls.home = home.path();
  calls.check = testCheck();
  // The real forgetAndTrash is used, so the test also fixes the command it builds. The lambda
  // holds services by reference, which must outlive calls.
  calls.trash = [&](const std::string& path) { return forgetAndTrash(services, path); };
  HostLines lines;
  auto placed = installCopy(source, destination, calls);
  ASSERT_TRUE(placed.ok()) << describe(placed.error());
  // The recorder's status 0 is enough for copiedOriginalRemoved: the result follows the answer
  // from the Trash step.
  EXPECT_EQ(*placed, (Installed{destination, Placed::copiedOriginalRemoved}));
  // The "--" ends gio's options, so a path beginning with a dash would still be read as a path.
  EXPECT_EQ(ran, (std::vector<std::vector<std::string>>{{"/usr/bin/gio", "trash", "--", source}}));
  EXPECT_EQ(signatureProblem(destination, PELK_COPY_TEST_KEY), std::nullopt);
  struct stat st {};
  ASSERT_EQ(::stat((destination + "/bin/pelkDrive").c_str(), &st), 0);
  // The mask drops the file type bits. A copy that lost the execute bits on the way could not be
  // started after the move.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // The temporary copy was made in this same folder, so a leftover would appear here beside the
  // finished one.
  EXPECT_EQ(entriesOf(volume.dir().join("opt")), std::vector<std::string>{"pelkDrive"});
  EXPECT_EQ(lines.count("pelkDrive[host] default: " + source + " -> " + destination + ": copiedOriginalRemoved"), 1u);

  // Outside the home the source stays where it is.
  pelk::testing::TempDir elsewhere{"elsewhere"};
  // This source lies outside calls.home, so it is kept and the result is Placed::copied. The
  // destination is a new folder, opt2, because the copy already in opt would end the install as
  // alreadyThere. The record is cleared first so that the earlier gio line does not count.
  makeCopy(elsewhere, "pelkDrive");
  ran.clear();
  auto kept = installCopy(elsewhere.join("pelkDrive"), volume.dir().join("opt2/pelkDrive"), calls);
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept->placed, Placed::copied);
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(fs::exists(elsewhere.join("pelkDrive/bin/pelkDrive")));
}

TEST(Relocation, ATamperedTemporaryCopyFailsAndIsGone) {
  SecondVolume volume;
  if (!volume.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  pelk::testing::TempDir home{"home"};
  // Each change is made to the source after makeCopy has signed it, and each breaks another part:
  // a listed file, the manifest, the signature. The reason is compared too, so a refusal on other
  // grounds does not pass.
  struct Case {
    const char* what;
    std::function<void(const std::string& copy)> change;
    std::string reason;
  } cases[] = {
      {"a file changed",
       [](const std::string& c) { ASSERT_TRUE(platform::replace_file(c + "/bin/pelkDrive", "evil", 0755).ok()); },
       doesNotCheckOut("bin/pelkDrive")},
      {"no manifest", [](const std::string& c) { fs::remove(c + "/manifest"); }, kNotSigned},
      {"a cut signature",
       [](const std::string& c) { ASSERT_TRUE(platform::replace_file(c + "/manifest.sig", "x").ok()); },
       kSignatureUnreadable},
  };
  // The case's name doubles as the folder name on both volumes, which keeps the cases apart and
  // puts spaces into the paths.
  for (const Case& c : cases) {
    makeCopy(home, c.what);
    c.change(home.join(c.what));
    const std::string destination = volume.dir().join(std::string(c.what) + "/pelkDrive");
    Installing install(home.path());
    auto placed = installCopy(home.join(c.what), destination, install.calls);
    ASSERT_FALSE(placed.ok()) << c.what;
    EXPECT_EQ(std::get<Failure>(placed.error()), Failure::notGenuine(c.reason)) << c.what;
    // The one checked was the temporary copy, and nothing of it is left.
    ASSERT_EQ(install.checked.size(), 1u);
    // The name begins with a dot and differs from the final one, so the unchecked copy never stood
    // at the destination under its real name.
    EXPECT_TRUE(platform::last_component(install.checked[0]).starts_with(".pelkDrive.")) << install.checked[0];
    // The destination's parent folder was made by the install and remains, but it is empty again.
    EXPECT_TRUE(entriesOf(volume.dir().join(c.what)).empty()) << c.what;
    EXPECT_TRUE(install.trashed.empty());
    // A refused install must not cost the person the original, so the source is neither trashed
    // nor removed.
    EXPECT_TRUE(fs::exists(home.join(std::string(c.what) + "/bin/pelkDrive")));
  }
}

TEST(Relocation, RegisteringForgetsEachOldPlaceOnceAndNeverTheInstalledOne) {
  pelk::testing::TempDir home{"home"};
  const std::string installed = home.join(".local/opt/pelkDrive");
  const std::string old = home.join("Downloads/pelk Drive");
  const std::string other = home.join("Desktop/pelkDrive");
  fs::create_directories(installed);
  fs::create_directories(old);
  fs::create_directories(other);
  const std::string applications = home.join(".local/share/applications");
  std::vector<std::vector<std::string>> ran;
  const LaunchServices services{applications, [&](const std::string& path, const std::vector<std::string>& args) {
                                  std::vector<std::string> line{path};
                                  line.insert(line.end(), args.begin(), args.end());
                                  ran.push_back(line);
                                  return desktop::ProcessOutcome{0, ""};
                                }};
  // Builds an entry from the copy's program path, the text from which execProgramOf later reads
  // the copy back.
  auto entry = [&](const std::string& copy) { return desktopEntryFor(copy + "/bin/pelkDrive"); };
  const std::string forgot = "pelkDrive[host] default: LaunchServices no longer offers ";
  // oldA and oldB are the two earlier places passed to the call, and forgotten lists the ones to
  // be reported, in order. With old and old + "/./" the two spellings name one folder, so one line
  // is expected; the folder "gone" is never made and is not reported.
  struct Case {
    const char* what;
    std::string oldA, oldB;
    std::vector<std::string> forgotten;
  } cases[] = {
      {"old A is the installed copy", installed, old, {old}},
      {"old A equals old B, written another way", old, old + "/./", {old}},
      {"two old places", old, other, {old, other}},
      {"a place that is gone", home.join("gone"), old, {old}},
  };
  // The applications folder is rebuilt for each case, because the call deletes entries and writes
  // pelkdrive.desktop, which would otherwise carry over into the next one.
  for (const Case& c : cases) {
    fs::remove_all(applications);
    fs::create_directories(applications);
    ASSERT_TRUE(platform::replace_file(applications + "/pelkdrive-old.desktop", entry(old), 0644).ok());
    ASSERT_TRUE(platform::replace_file(applications + "/pelkdrive-other.desktop", entry(other), 0644).ok());
    // This entry names a program under /usr, a place that no case passes as old, so it must
    // survive.
    ASSERT_TRUE(platform::replace_file(applications + "/unrelated.desktop", entry("/usr"), 0644).ok());
    ran.clear();
    HostLines lines;
    registerWithLaunchServices(services, installed, c.oldA, c.oldB);
    std::vector<std::string> forgotten;
    // The log may hold other lines as well; the ones with the forgot prefix are kept, cut down to
    // the path that follows it.
    for (const std::string& line : lines.lines) {
      if (line.starts_with(forgot)) forgotten.push_back(line.substr(forgot.size()));
    }
    EXPECT_EQ(forgotten, c.forgotten) << c.what;
    // The links' handler is set once per call, however many old places were forgotten.
    EXPECT_EQ(ran, (std::vector<std::vector<std::string>>{
                       {"/usr/bin/xdg-mime", "default", "pelkdrive.desktop", "x-scheme-handler/pelkdrive"}}))
        << c.what;
    // The installed copy's entry stays; the forgotten places' entries are gone.
    auto written = platform::read_file(applications + "/pelkdrive.desktop");
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(execProgramOf(*written), installed + "/bin/pelkDrive");
    EXPECT_TRUE(written->find("MimeType=x-scheme-handler/pelkdrive;") != std::string::npos);
    EXPECT_TRUE(fs::exists(applications + "/unrelated.desktop"));
    // The list holds no places but old and other, so one comparison picks the matching entry file.
    for (const std::string& gone : c.forgotten) {
      EXPECT_FALSE(fs::exists(applications + (gone == old ? "/pelkdrive-old.desktop" : "/pelkdrive-other.desktop")))
          << c.what;
    }
  }
}

TEST(Relocation, DesktopEntriesQuoteTheProgram) {
  // Besides a plain path, these hold characters with a meaning in an Exec line: a space and a
  // double quote, "%" which starts a field code, "$", and a backslash.
  const std::string cases[] = {"/opt/pelkDrive/bin/pelkDrive", "/home/ann/My Apps/pelk\"Drive/bin/pelkDrive",
                               "/home/ann/100%/$HOME/bin/pelkDrive", "/home/ann/back\\slash/bin/pelkDrive"};
  for (const std::string& program : cases) {
    const std::string entry = desktopEntryFor(program);
    // Writing and reading back must give the same path, so a change to the quoting in one of the
    // two functions needs the matching change in the other.
    EXPECT_EQ(execProgramOf(entry), program) << entry;
    // The URL field code stays outside the quoted program and ends its line; inside the quotes it
    // would be part of the path.
    EXPECT_TRUE(entry.find(" %u\n") != std::string::npos) << entry;
  }
  // A path without special characters is written bare. The comparison is false when the text was
  // found, and that is what is expected.
  EXPECT_EQ(desktopEntryFor("/opt/pelkDrive/bin/pelkDrive").find("Exec=/opt/pelkDrive/bin/pelkDrive %u\n") ==
                std::string::npos,
            false);
}

// The install writes the copy's entry for the prefix it installs into, quoted as the program
// quotes the entries it writes.
TEST(Relocation, TheInstallsEntryNamesTheProgramOfItsPrefix) {
  pelk::testing::TempDir dir{"prefixes"};
  // The last name adds a backtick and a nested folder to the awkward characters, all of which have
  // to pass through CMake's own handling of strings.
  for (const std::string name : {"pelkDrive", "My Apps/pelk Drive", "100%/$HOME/q\"w`x"}) {
    const std::string prefix = dir.join(name);
    // In CMake's script mode the -D definitions have to stand before -P, or the script does not
    // see them.
    auto ran = desktop::runProcess(PELK_CMAKE_COMMAND, {"-DCMAKE_INSTALL_PREFIX=" + prefix,
                                                        std::string("-DPELK_DESKTOP_ENTRY_IN=") + PELK_DESKTOP_ENTRY_IN,
                                                        "-DPELK_DESKTOP_ENTRY_DIR=share/applications", "-P",
                                                        PELK_DESKTOP_ENTRY_SCRIPT});
    ASSERT_EQ(ran.status, 0) << ran.text;
    auto written = platform::read_file(prefix + "/share/applications/pelkdrive.desktop");
    ASSERT_TRUE(written.ok()) << name;
    // The install script and desktopEntryFor must produce the same text byte for byte. The start
    // of a copy compares its entry as a whole, so a difference would make a freshly installed
    // entry look foreign; change both together.
    EXPECT_EQ(*written, desktopEntryFor(prefix + "/bin/pelkDrive")) << name;
    EXPECT_EQ(execProgramOf(*written), prefix + "/bin/pelkDrive") << *written;
  }
}

// The install writes the copy's gateway from the build's setting or, when given, the install's
// environment, and an empty address leaves the copy with none.
TEST(Relocation, TheInstallWritesTheCopysGateway) {
  pelk::testing::TempDir dir{"gateways"};
  const std::string copy = dir.join("copy");
  struct Case {
    const char* what;
    std::string built;
    // No value means the variable is unset and the build's setting counts. An empty string is a
    // value: it overrides the build's setting and leaves no gateway.
    std::optional<std::string> environment;
    std::optional<std::string> gateway;  // what the copy's programs read
  } cases[] = {
      {"the build's", "https://gateway.example.test", std::nullopt, "https://gateway.example.test"},
      {"the install's environment", "https://gateway.example.test", "http://127.0.0.1:4567", "http://127.0.0.1:4567"},
      {"none over an earlier install's", "", std::nullopt, std::nullopt},
      {"none from the environment", "https://gateway.example.test", "", std::nullopt},
  };
  // Written once, ahead of the loop, so each later case installs over what the one before it left.
  // The third case must therefore remove the address that the second wrote.
  dir.write("copy/Resources/gateway-url", "https://old.example.test\n");
  for (const Case& c : cases) {
    std::vector<std::string> args;
    // Without a value, env's -u takes the variable away, so one set in the environment of the test
    // run cannot decide the result.
    if (c.environment) args.push_back("PELK_GATEWAY_URL=" + *c.environment);
    else args.insert(args.end(), {"-u", "PELK_GATEWAY_URL"});
    args.insert(args.end(), {PELK_CMAKE_COMMAND, "-DCMAKE_INSTALL_PREFIX=" + copy,
                             "-DPELK_BUILT_GATEWAY_URL=" + c.built, "-P", PELK_GATEWAY_URL_SCRIPT});
    auto ran = desktop::runProcess("/usr/bin/env", args);
    ASSERT_EQ(ran.status, 0) << ran.text;
    // The setting is read back by way of the program's path, so this holds the script that writes
    // the file and the function that finds it to the same place and format.
    EXPECT_EQ(platform::bundle_gateway(copy + "/bin/pelkDrive"), c.gateway) << c.what;
  }
}

// The install writes the feed the copy's updater asks the same way: from the build's setting or the
// install's environment, and an empty address leaves the copy with no feed (and no file an earlier
// install left).
TEST(Relocation, TheInstallWritesTheCopysUpdateFeed) {
  pelk::testing::TempDir dir{"feeds"};
  const std::string copy = dir.join("copy");
  const std::string named = copy + "/share/pelkDrive/update-url";
  struct Case {
    const char* what;
    std::string built;
    std::optional<std::string> environment;
    std::optional<std::string> file;  // the file the copy is left with
  } cases[] = {
      {"the build's", "https://updates.example.test/feed.json", std::nullopt, "https://updates.example.test/feed.json\n"},
      {"the install's environment, trimmed", "https://updates.example.test/feed.json", " http://127.0.0.1:4567/feed.json \n",
       "http://127.0.0.1:4567/feed.json\n"},
      {"none over an earlier install's", "", std::nullopt, std::nullopt},
      {"none from the environment", "https://updates.example.test/feed.json", "  ", std::nullopt},
  };
  // The case with an address wrapped in blanks expects it trimmed and followed by one newline. The
  // two spaces of the last case trim down to nothing, which counts as an empty address and removes
  // the file written just above.
  for (const Case& c : cases) {
    // Each install lands over the one before, as a copy installed again does.
    dir.write("copy/share/pelkDrive/update-url", "https://old.example.test/feed.json\n");
    std::vector<std::string> args;
    // As with the gateway, an inherited PELK_UPDATE_URL is either replaced or removed, so the
    // outcome depends on the case alone.
    if (c.environment) args.push_back("PELK_UPDATE_URL=" + *c.environment);
    else args.insert(args.end(), {"-u", "PELK_UPDATE_URL"});
    args.insert(args.end(), {PELK_CMAKE_COMMAND, "-DCMAKE_INSTALL_PREFIX=" + copy,
                             "-DPELK_BUILT_UPDATE_URL=" + c.built, "-P", PELK_UPDATE_URL_SCRIPT});
    auto ran = desktop::runProcess("/usr/bin/env", args);
    ASSERT_EQ(ran.status, 0) << ran.text;
    // The raw file is compared, newline included. A file that cannot be read counts as none, which
    // is what the cases without a feed expect.
    auto file = platform::read_file(named);
    EXPECT_EQ(file.ok() ? std::optional<std::string>(*file) : std::nullopt, c.file) << c.what;
  }
}

// An installed copy's start registers it only when the person's entry is not its own or another
// program handles the links.
TEST(Relocation, AStartRegistersTheCopyUnlessItIsTheLinksHandler) {
  pelk::testing::TempDir home{"home"};
  const std::string installed = home.join(".local/opt/pelkDrive");
  const std::string applications = home.join(".local/share/applications");
  const std::string entry = applications + "/pelkdrive.desktop";
  const std::vector<std::string> made{"/usr/bin/xdg-mime", "default", "pelkdrive.desktop", "x-scheme-handler/pelkdrive"};
  // The one case that must not register has both the exact entry and pelkdrive.desktop as handler.
  // The older build's entry names the right program and still registers, because its text differs
  // from what desktopEntryFor writes now: the whole entry is compared, not just its Exec line.
  struct Case {
    const char* what;
    std::optional<std::string> entry;  // the person's entry before the start; none: no entry
    std::string handler;               // what xdg-mime answers
    bool registers;
  } cases[] = {
      {"a first start", std::nullopt, "", true},
      {"registered", desktopEntryFor(installed + "/bin/pelkDrive"), "pelkdrive.desktop", false},
      {"another program handles the links", desktopEntryFor(installed + "/bin/pelkDrive"), "other.desktop", true},
      {"the entry names another copy", desktopEntryFor("/opt/pelkDrive/bin/pelkDrive"), "pelkdrive.desktop", true},
      {"an older build's entry", "[Desktop Entry]\nExec=" + installed + "/bin/pelkDrive %u\n", "pelkdrive.desktop",
       true},
  };
  for (const Case& c : cases) {
    fs::remove_all(applications);
    fs::create_directories(applications);
    if (c.entry) {
      ASSERT_TRUE(platform::replace_file(entry, *c.entry, 0644).ok());
    }
    std::vector<std::vector<std::string>> ran;
    // This LaunchServices has two functions: the first runs commands and is recorded, the second
    // asks and returns output. A query therefore never appears in ran, and ran stays empty when
    // nothing is registered.
    const LaunchServices services{
        applications,
        [&](const std::string& path, const std::vector<std::string>& args) {
          std::vector<std::string> line{path};
          line.insert(line.end(), args.begin(), args.end());
          ran.push_back(line);
          return desktop::ProcessOutcome{0, ""};
        },
        [&](const std::string& path, const std::vector<std::string>& args) {
          // These two checks hold for a query that is made; a case in which no question is asked
          // passes without them.
          EXPECT_EQ(path, "/usr/bin/xdg-mime");
          EXPECT_EQ(args, (std::vector<std::string>{"query", "default", "x-scheme-handler/pelkdrive"}));
          return desktop::ProcessOutput{0, c.handler, ""};
        }};
    // The trailing slash is deliberate input: the copy must be recognised as the same one, or the
    // registered case would register again.
    registerUnlessRegistered(services, installed + "/");
    EXPECT_EQ(ran, c.registers ? std::vector<std::vector<std::string>>{made} : std::vector<std::vector<std::string>>{})
        << c.what;
    auto written = platform::read_file(entry);
    ASSERT_TRUE(written.ok()) << c.what;
    // The same text is expected in each case, whether the entry was written now or left as it was.
    EXPECT_EQ(*written, desktopEntryFor(installed + "/bin/pelkDrive")) << c.what;
  }
}

// The move offer over recorded services.
struct Offer {
  // Sets up a person whose running copy is build 120 in Downloads. The callbacks capture this and
  // read the fields when they are called, so a test can set copies, trusted and the flags after
  // construction; the object must not be moved.
  Offer() {
    input.copy = "/home/ann/Downloads/pelkDrive";
    input.home = "/home/ann";
    input.build = 120;
    input.uid = 1000;
    input.now = 1'700'000'000;
    // Unless a test replaces it, each alert is answered with its first button, 0.
    calls.alert = [this](const Alert& a) {
      shown.push_back(a);
      return 0;
    };
    calls.installedCopies = [this] { return copies; };
    // A copy checks out exactly when its path is in trusted, so no files or keys are needed here.
    calls.check = [this](const std::string& copy) -> std::optional<std::string> {
      if (trusted.contains(copy)) return std::nullopt;
      return std::string(kNotSigned);
    };
    // Reads two folders, so the offer has to pass at least that many. Everything passed goes into
    // the note, which lets the cases compare folders, name, user and time as one string.
    calls.sweep = [this](const std::vector<std::string>& folders, const std::string& name, uid_t uid, time_t now) {
      note("sweep " + folders[0] + " " + folders[1] + " " + name + " " + std::to_string(uid) + " " +
           std::to_string(now));
      return swept;
    };
    calls.setHandOffTarget = [this](const std::optional<std::string>& c) { note("hand off to " + c.value_or("none")); };
    // No folder but "/opt" can answer yes. The install into the home folder goes ahead in the
    // table although this answers no for it.
    calls.writable = [this](const std::string& folder) { return folder == "/opt" && optWritable; };
    // The note is made before the failure is returned, so an attempt that failed still appears in
    // done.
    calls.installCopy = [this](const std::string& source,
                               const std::string& destination) -> Result<Installed, MoveError> {
      note("install " + source + " " + destination);
      if (installFails) return Err(MoveError(*installFails));
      return Installed{destination, Placed::moved};
    };
    calls.administratorCopy = [this](const std::string& source, const std::string& destination) {
      note("administrator " + source + " " + destination);
      return administratorDone;
    };
    calls.registerWithLaunchServices = [this](const std::string& i, const std::string& a, const std::string& b) {
      note("register " + i + " " + a + " " + b);
    };
    // Answers that the shell started, so these cases end in relaunched; the failing start has a
    // test of its own.
    calls.relaunchFrom = [this](const std::string& copy) {
      note("relaunch " + copy);
      return true;
    };
    calls.open = [this](const std::string& copy) { note("open " + copy); };
    calls.reveal = [this](const std::string& path) { note("reveal " + path); };
  }
  // One list for all effects, so their order is compared along with their content.
  void note(const std::string& what) { done.push_back(what); }
  MoveOfferEnd run() { return runMoveOffer(input, calls); }

  MoveOfferInput input;
  MoveOfferCalls calls;
  std::vector<InstalledCopy> copies;
  std::set<std::string> trusted;
  std::vector<std::string> swept;
  bool optWritable = false;
  bool administratorDone = false;
  std::optional<MoveError> installFails;
  std::vector<Alert> shown;
  std::vector<std::string> done;
};

TEST(Relocation, TheMoveOfferShowsOneAlertAndActsOnTheAnswer) {
  const std::string sys = "/opt/pelkDrive";
  const std::string mine = "/home/ann/.local/opt/pelkDrive";
  const std::string source = "/home/ann/Downloads/pelkDrive";
  const std::string sweep = "sweep /opt /home/ann/.local/opt pelkDrive 1000 1700000000";
  const IoError full{ENOSPC, "copy " + source + ": No space left on device"};
  const Alert move = moveOffer();
  // The running build is 120. An installed copy of 120 or 121 gets openOffer and one of 100 gets
  // olderCopyOffer, but one of 200 that is not in trusted gets unverifiedOffer and no hand-off: a
  // higher build counts for nothing without a good signature.
  struct Case {
    const char* what;
    std::vector<InstalledCopy> copies;
    std::set<std::string> trusted;
    // optWritable true leads straight to the install into /opt. When it is false the
    // administrator's copy is tried, and if that is not done the install goes into the home
    // folder.
    bool optWritable, administratorDone;
    std::optional<MoveError> installFails;
    // The numbers are button positions and mean something else in each alert: 1 quits in openOffer
    // but shows the copy in olderCopyOffer. A closed window is -1; that and a number past the last
    // button both quit without acting.
    std::vector<int> answers;  // one per alert shown, in order
    std::vector<Alert> alerts;
    // Each list begins with the sweep and the hand-off target, even where the person then quits,
    // so both happen whatever the answer is.
    std::vector<std::string> done;
    MoveOfferEnd end;
  } cases[] = {
      {"an installed copy as new: open it", {{mine, 120, "1.2"}}, {mine}, false, false, {}, {0}, {openOffer()},
       {sweep, "hand off to " + mine, "open " + mine}, MoveOfferEnd::quit},
      {"an installed copy as new: Quit", {{mine, 121, "1.2"}}, {mine}, false, false, {}, {1}, {openOffer()},
       {sweep, "hand off to " + mine}, MoveOfferEnd::quit},
      {"an older copy: show it", {{sys, 100, "1.0"}}, {sys}, false, false, {}, {1}, {olderCopyOffer("1.0")},
       {sweep, "hand off to " + sys, "reveal " + sys}, MoveOfferEnd::quit},
      {"an older copy: an answer past the buttons quits", {{sys, 100, "1.0"}}, {sys}, false, false, {}, {3},
       {olderCopyOffer("1.0")}, {sweep, "hand off to " + sys}, MoveOfferEnd::quit},
      {"an unverified copy: show it", {{sys, 200, "2.0"}}, {}, false, false, {}, {0}, {unverifiedOffer()},
       {sweep, "hand off to none", "reveal " + sys}, MoveOfferEnd::quit},
      {"none: a closed window quits", {}, {}, true, false, {}, {-1}, {move}, {sweep, "hand off to none"},
       MoveOfferEnd::quit},
      {"none: an answer past the buttons quits", {}, {}, true, false, {}, {2}, {move}, {sweep, "hand off to none"},
       MoveOfferEnd::quit},
      {"none: moved into a writable /opt", {}, {}, true, false, {}, {0}, {move},
       {sweep, "hand off to none", "install " + source + " " + sys, "register " + sys + " " + source + " " + source,
        "relaunch " + sys},
       MoveOfferEnd::relaunched},
      {"none: the administrator's copy", {}, {}, false, true, {}, {0}, {move},
       {sweep, "hand off to none", "administrator " + source + " " + sys,
        "register " + sys + " " + source + " " + source, "relaunch " + sys},
       MoveOfferEnd::relaunched},
      {"none: the home folder when the administrator's copy is not done", {}, {}, false, false, {}, {0}, {move},
       {sweep, "hand off to none", "administrator " + source + " " + sys, "install " + source + " " + mine,
        "register " + mine + " " + source + " " + source, "relaunch " + mine},
       MoveOfferEnd::relaunched},
      {"a copy in the way is offered", {}, {}, true, false, MoveError(Failure::alreadyThere(sys)), {0, 0},
       {move, openOffer()}, {sweep, "hand off to none", "install " + source + " " + sys, "open " + sys},
       MoveOfferEnd::quit},
      {"not genuine: nothing moved, this copy shown", {}, {}, true, false,
       MoveError(Failure::notGenuine(kNotSignedByUs)), {0, 0}, {move, notGenuineAlert(kNotSignedByUs)},
       {sweep, "hand off to none", "install " + source + " " + sys, "reveal " + source}, MoveOfferEnd::quit},
      {"another failure: Quit", {}, {}, true, false, MoveError(full), {0, 1}, {move, couldNotMoveAlert(full.text)},
       {sweep, "hand off to none", "install " + source + " " + sys}, MoveOfferEnd::quit},
  };
  for (const Case& c : cases) {
    Offer offer;
    offer.copies = c.copies;
    offer.trusted = c.trusted;
    offer.optWritable = c.optWritable;
    offer.administratorDone = c.administratorDone;
    offer.installFails = c.installFails;
    size_t asked = 0;
    // Replaces the default alert with one that works through the answers. An alert beyond the list
    // gets -1, so an unexpected one closes and then shows up as an extra entry in shown.
    offer.calls.alert = [&](const Alert& a) {
      offer.shown.push_back(a);
      return asked < c.answers.size() ? c.answers[asked++] : -1;
    };
    EXPECT_EQ(offer.run(), c.end) << c.what;
    EXPECT_EQ(offer.done, c.done) << c.what;
    EXPECT_EQ(offer.shown, c.alerts) << c.what;
  }
}

TEST(Relocation, TheMoveOffersLogLines) {
  Offer offer;
  // What the sweep callback returns is reported as removed, one log line for each path.
  offer.swept = {"/opt/.pelkDrive.6F1C2C6A-1B2E-4C3D-9E8F-0123456789AB"};
  offer.copies = {{"/opt/pelkDrive", 120, "1.2"}};
  offer.trusted = {"/opt/pelkDrive"};
  HostLines lines;
  // The default answer opens the installed copy, which adds no line of its own to the three
  // expected.
  offer.run();
  EXPECT_EQ(lines.lines,
            (std::vector<std::string>{
                "pelkDrive[host] default: running from /home/ann/Downloads/pelkDrive, outside Applications; offering "
                "the move before registering anything",
                "pelkDrive[host] default: removed /opt/.pelkDrive.6F1C2C6A-1B2E-4C3D-9E8F-0123456789AB, left "
                "half-copied by an earlier move",
                "pelkDrive[host] default: an installed copy is at /opt/pelkDrive; offering it"}));

  // No installed copies here and a writable /opt, so the offer goes straight to an install that
  // fails as not genuine.
  Offer failing;
  failing.optWritable = true;
  failing.installFails = MoveError(Failure::notGenuine(kNotSigned));
  // Takes over the sink from lines, which is still alive, so this run's output lands in more
  // alone.
  HostLines more;
  failing.run();
  EXPECT_EQ(more.count("pelkDrive[host] error: /home/ann/Downloads/pelkDrive is not PELK's signed build: it is not "
                       "code signed; nothing was moved"),
            1u);
  // Two alerts were shown, the move and then the refusal; back() is the refusal, whose message
  // puts the reason in parentheses.
  EXPECT_EQ(failing.shown.back().message,
            "Its signature didn't check out (it is not code signed), so nothing was moved. Download PELK DRIVE again "
            "from " +
                downloadSite() + ".");
}

TEST(Relocation, AShellThatCannotStartRevealsTheCopy) {
  std::vector<std::string> revealed;
  std::vector<std::vector<std::string>> started;
  RelaunchCalls calls;
  // The arguments are recorded before the start is refused, so the test can still look at the
  // command that would have run.
  calls.startDetached = [&](const std::vector<std::string>& args) {
    started.push_back(args);
    return false;
  };
  calls.reveal = [&](const std::string& path) { revealed.push_back(path); };
  HostLines lines;
  EXPECT_FALSE(relaunchFrom("/opt/pelkDrive", calls));
  EXPECT_EQ(revealed, std::vector<std::string>{"/opt/pelkDrive"});
  ASSERT_EQ(started.size(), 1u);
  // A process's id and start time do not change while it runs, so arguments built again here equal
  // the ones relaunchFrom passed.
  EXPECT_EQ(started[0], relaunchArguments(::getpid(), processStartTicks(::getpid()), "/opt/pelkDrive"));
  EXPECT_EQ(lines.lines,
            (std::vector<std::string>{"pelkDrive[host] default: installed at /opt/pelkDrive; opening it from there",
                                      "pelkDrive[host] error: could not reopen from /opt/pelkDrive"}));
}

// The administrator's copy as root, in a child with a mount namespace of its own whose /opt is a
// fresh tmpfs: the machine's /opt is never touched. The child answers through its exit status the
// number of the first check that failed.
TEST(Relocation, TheAdministratorsCopyIntoAPrivateOpt) {
  if (::geteuid() != 0) GTEST_SKIP() << "the administrator's copy into /opt needs root";
  pelk::testing::TempDir home{"home"};
  makeCopy(home, "Downloads/pelkDrive");
  const std::string source = home.join("Downloads/pelkDrive");
  // Built before the fork, like the signed source, so the child has nothing to prepare but its
  // mounts.
  const std::string keyPem = signingKeyPem(*signingKeyOf(PELK_COPY_TEST_KEY));
  // The child leaves through _exit on each path. That skips destructors and exit handlers, so it
  // neither deletes the home folder the parent still uses nor reports test results a second time.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0) ::_exit(100);
    // A new namespace may still share mount events with the one it came from. Making the whole
    // tree private first keeps the tmpfs on /opt from appearing outside the child; mounting before
    // this step could reach the machine.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(100);
    if (::mount("tmpfs", "/opt", "tmpfs", 0, "mode=0755") != 0) ::_exit(100);
    AdministratorCalls calls;
    calls.keyPem = keyPem;
    bool trashed = false;
    // Notes the call and answers true while leaving the source where it is, since the later checks
    // copy from it again.
    calls.trashSource = [&](const std::string&, const std::string&) { return trashed = true; };
    if (!administratorCopy(source, "/opt/pelkDrive", calls)) ::_exit(1);
    if (!trashed) ::_exit(2);
    if (signatureProblem("/opt/pelkDrive", PELK_COPY_TEST_KEY)) ::_exit(3);
    struct stat st {};
    // The program must belong to root in the installed copy.
    if (::stat("/opt/pelkDrive/bin/pelkDrive", &st) != 0 || st.st_uid != 0) ::_exit(4);
    // Nothing half-copied is left, and a second copy never replaces the first.
    if (entriesOf("/opt") != std::vector<std::string>{"pelkDrive"}) ::_exit(5);
    if (administratorCopy(source, "/opt/pelkDrive", calls)) ::_exit(6);
    if (entriesOf("/opt") != std::vector<std::string>{"pelkDrive"}) ::_exit(7);
    // A tampered source is refused and leaves nothing.
    fs::remove_all("/opt/pelkDrive");
    // The copy in /opt was removed just before this, so the next refusal comes from the changed
    // program and not from an occupied destination.
    if (!platform::replace_file(source + "/bin/pelkDrive", "evil", 0755).ok()) ::_exit(8);
    if (administratorCopy(source, "/opt/pelkDrive", calls)) ::_exit(9);
    if (!entriesOf("/opt").empty()) ::_exit(10);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 100 is kept for a setup that could not be made and is apart from the checks' numbers 1 to 10,
  // so a machine that forbids the namespace skips and a failed check does not.
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  struct stat st {};
  EXPECT_NE(::lstat("/opt/pelkDrive/manifest.sig", &st), 0);  // the machine's /opt saw none of it
}

TEST(Relocation, TheInstallsSigningProgramMakesATrustedCopy) {
  pelk::testing::TempDir dir{"installed"};
  dir.write("copy/bin/pelkDrive", "program");
  dir.write("copy/share/systemd/user/pelkos-daemon.service", "[Unit]\n");
  // The arguments are the copy's folder, the private key's file, the build and the version. The
  // sign in "+7" is accepted, and the listing below gives build 7.
  auto made = desktop::runProcess(PELK_SIGN_COPY_PROGRAM, {dir.join("copy"), PELK_COPY_TEST_PRIVATE_KEY, "+7", "0.7"});
  ASSERT_EQ(made.status, 0) << made.text;
  EXPECT_EQ(signatureProblem(dir.join("copy"), PELK_COPY_TEST_KEY), std::nullopt);
  // The home passed here is a path that holds no copy, so the system's place is the one entry.
  EXPECT_EQ(installedCopies("/nowhere", dir.join("copy")), (std::vector<InstalledCopy>{{dir.join("copy"), 7, "0.7"}}));
  // Signed again after a change (a second install over the first), it checks out again.
  dir.write("copy/bin/pelkDrive", "program 2");
  // The old manifest still describes the earlier content, and the problem names the changed file
  // relative to the copy.
  EXPECT_EQ(signatureProblem(dir.join("copy"), PELK_COPY_TEST_KEY), doesNotCheckOut("bin/pelkDrive"));
  // The manifest and signature of the first signing are still in the folder; they must be replaced
  // and must not get in the way of the new ones.
  auto again = desktop::runProcess(PELK_SIGN_COPY_PROGRAM, {dir.join("copy"), PELK_COPY_TEST_PRIVATE_KEY, "8", "0.8"});
  ASSERT_EQ(again.status, 0);
  EXPECT_EQ(signatureProblem(dir.join("copy"), PELK_COPY_TEST_KEY), std::nullopt);
  // A link in the tree could never check out, so the program refuses to sign it.
  ASSERT_EQ(::symlink("pelkDrive", dir.join("copy/bin/link").c_str()), 0);
  auto refused =
      desktop::runProcess(PELK_SIGN_COPY_PROGRAM, {dir.join("copy"), PELK_COPY_TEST_PRIVATE_KEY, "9", "0.9"});
  // The refusal has to show in the exit status, so that an install script can stop on it, and the
  // message names the link by its path inside the copy.
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.text, "pelk-sign-copy: bin/link is neither a folder nor a regular file");
}

}  // namespace
}  // namespace pelk::spine::AppMove
