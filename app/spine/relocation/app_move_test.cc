// Moving the application into place: the decisions as tables, and the file operations on real
// folders: leftovers, the exclusive rename and its fallback, the signature check of a signed copy,
// the administrator's script run as it would run, the relaunch shell and the Trash.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/spine/relocation/app_move.h"
#include "app/spine/relocation/administrator_copy.h"
#include "app/spine/relocation/copy_manifest.h"
#include "app/spine/relocation/install_copy.h"
#include "app/spine/relocation/launch_services.h"
#include "app/spine/relocation/relaunch.h"
#include "platform/curve25519.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/process_run.h"
#include "testing/temp_dir.h"

// POSIX leaves the declaration of environ to the program. spawn() below passes it on, so its
// children run in this process's environment.
extern char** environ;

namespace pelk::spine::AppMove {
namespace {

namespace fs = std::filesystem;

// The base64 text of a private key's public half, as the build is given the suite's key.
std::string publicKeyText(const platform::Key32& privateKey) {
  // The result is dereferenced unchecked, so the key must be one that has a public half; the
  // callers here pass keys fresh from ed25519NewPrivate.
  return platform::base64(*platform::ed25519PublicOf(privateKey));
}

// Does the work of signCopy, but sets the identifier between building the manifest and signing it,
// so a test can get a valid signature over a foreign identifier. Signing a copy again is fine:
// manifestOf leaves out the two files written here.
bool signBundle(const std::string& copy, const platform::Key32& key, const std::string& identifier = kSuiteIdentifier) {
  auto manifest = manifestOf(copy, "120", "1.2");
  if (!manifest.ok()) return false;
  manifest->identifier = identifier;
  const std::string text = manifest->text();
  auto signature = platform::ed25519Sign(key, text);
  return signature && platform::replace_file(platform::join(copy, kManifestName), text, 0644).ok() &&
         platform::replace_file(platform::join(copy, kManifestSignatureName),
                                std::string(signature->begin(), signature->end()), 0644)
             .ok();
}

TEST(AppMoveRules, WhatAlreadySitsInAnApplicationsFolder) {
  const std::string home = "/home/ann";
  const std::string system = "/opt/pelkDrive";
  const std::string mine = "/home/ann/.local/opt/pelkDrive";
  const std::string running = "/home/ann/Downloads/pelkDrive";
  auto trusted = [](std::set<std::string> good) {
    return [good](const std::string& c) -> std::optional<std::string> {
      if (good.contains(c)) return std::nullopt;
      return std::string(kNotSigned);
    };
  };
  using EK = Existing::Kind;
  // Existing holds the kind, the path and a version, which is filled only for `older`. With good
  // builds 10 and 12 the copy with 12 is picked: 12 is not below thisBuild 12, so it is `open`;
  // against thisBuild 13 it is `older` and carries "1.2". The signature outranks the build, so a
  // signed 10 wins over an unsigned 30.
  struct Case {
    const char* what;
    std::vector<InstalledCopy> candidates;
    std::set<std::string> good;
    int64_t thisBuild;
    Existing expected;
  } cases[] = {
      {"builds 10 and 12, this 12: the newest", {{system, 10, "1.0"}, {mine, 12, "1.2"}}, {system, mine}, 12,
       {EK::open, mine, ""}},
      {"builds 10 and 12, this 13: older", {{system, 10, "1.0"}, {mine, 12, "1.2"}}, {system, mine}, 13,
       {EK::older, mine, "1.2"}},
      {"equal builds: the first", {{mine, 12, "a"}, {system, 12, "b"}}, {system, mine}, 12, {EK::open, mine, ""}},
      {"only unsigned: the first", {{system, 10, "1.0"}, {mine, 12, "1.2"}}, {}, 12, {EK::unverified, system, ""}},
      {"a signed one beats an unsigned newer one", {{mine, 30, "3"}, {system, 10, "1"}}, {system}, 12,
       {EK::older, system, "1"}},
      {"a hidden half-copy is ignored", {{"/opt/.pelkDrive.6F1C2C6A-0000-4000-8000-000000000000", 12, ""}},
       {"/opt/.pelkDrive.6F1C2C6A-0000-4000-8000-000000000000"}, 12, {}},
      {"outside the Applications folders", {{"/home/ann/Desktop/pelkDrive", 12, ""}}, {"/home/ann/Desktop/pelkDrive"},
       12, {}},
      {"the running copy itself", {{running, 12, ""}, {system + "/", 11, ""}}, {running}, 12,
       {EK::unverified, system + "/", ""}},
      {"nothing", {}, {}, 12, {}},
  };
  for (const Case& c : cases) {
    // The running copy is handed in separately, so it is not offered as an installed one even when
    // it is among the candidates. A candidate spelled with a trailing slash still counts as in the
    // folder and comes back as it was spelled.
    EXPECT_EQ(existing(c.candidates, running, std::nullopt, home, c.thisBuild, trusted(c.good)), c.expected) << c.what;
  }
}

TEST(AppMoveRules, TheOlderCopyOfferAndTheTemporaryName) {
  EXPECT_EQ(olderCopyOffer("1.4.2"),
            (Alert{"An older PELK DRIVE (1.4.2) is in your Applications folder",
                   "Open it and choose Update in its Updates section to bring it up to date. If it says it's up to "
                   "date, quit it, move it to the Trash, then open this copy again.",
                   {"Open PELK DRIVE", "Show Older Copy in Files", "Quit"}}));
  EXPECT_EQ(placedName(Placed::copiedOriginalRemoved), "copiedOriginalRemoved");
  // The slash at the end of the home must not be doubled in the folder made from it.
  EXPECT_EQ(applicationsFolders("/home/ann/"), (std::vector<std::string>{"/opt", "/home/ann/.local/opt"}));
  // The temporary copy is a sibling of the destination, so the last step can be a rename within
  // one folder. Its leading dot and UUID are also what the sweep for leftovers recognises; a
  // change of form has to be made in both places.
  const std::string temporary = temporaryCopyPath("/home/ann/.local/opt/pelkDrive");
  EXPECT_TRUE(temporary.starts_with("/home/ann/.local/opt/.pelkDrive.")) << temporary;
  // 36 is the length of a UUID in text: 32 hex digits and 4 hyphens.
  EXPECT_EQ(temporary.size(), std::string("/home/ann/.local/opt/.pelkDrive.").size() + 36);
}

// Captures the host lines while it lives.
class HostLines {
 public:
  HostLines() {
    // The sink holds `this`, so the object must stay where it is while installed. Each line is
    // copied into a string, since a string_view need not outlive the call that passes it.
    previous_ = desktop::setLogSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  // The earlier sink goes back before the members are destroyed, so no line can reach a vector
  // that is gone. Nested captures must therefore end in the reverse order of their start.
  ~HostLines() { desktop::setLogSink(std::move(previous_)); }
  std::vector<std::string> lines;

 private:
  desktop::LogSink previous_;
};

TEST(AppMoveFiles, LeftoversOfEarlierMoves) {
  pelk::testing::TempDir opt{"opt"};
  const std::string uuid = "6F1C2C6A-1B2E-4C3D-9E8F-0123456789AB";
  // Makes a small copy of the application under the given name and returns its full path, so each
  // case differs from the others only in name, owner or kind.
  auto made = [&](const std::string& name) {
    fs::create_directories(opt.join(name + "/bin"));
    opt.write(name + "/bin/pelkDrive", "x");
    return opt.join(name);
  };
  const std::string old = made(".pelkDrive." + uuid);
  // The UUID is matched in either case of its letters, so this one is swept as well.
  const std::string lower = made(".pelkDrive.6f1c2c6a-1b2e-4c3d-9e8f-0123456789ab");
  const std::string others = made(".pelkDrive.00000000-1B2E-4C3D-9E8F-0123456789AB");
  // Only root may give a file to another user, so the test needs that privilege. The name matches
  // the pattern; the foreign owner alone must keep this copy from being removed.
  ASSERT_EQ(::lchown(others.c_str(), 4242, 4242), 0);
  const std::string notAUuid = made(".pelkDrive.not-a-uuid");
  const std::string installed = made("pelkDrive");
  pelk::testing::TempDir outside{"outside"};
  outside.write("keep.txt", "kept");
  // The name fits and the owner is this user, so the sweep takes it. It must unlink the link
  // itself and not walk through it into the folder outside.
  const std::string link = opt.join(".pelkDrive.11111111-1B2E-4C3D-9E8F-0123456789AB");
  ASSERT_EQ(::symlink(outside.path().c_str(), link.c_str()), 0);

  struct stat st {};
  ASSERT_EQ(::lstat(old.c_str(), &st), 0);
  // A program cannot set a file's ctime to a time of its choice, so the test reads it and moves
  // the `now` argument instead of ageing the files.
  const time_t changed = st.st_ctime;
  // The missing folder stands for an applications folder that was never made; it must not stop the
  // sweep of the other one.
  const std::vector<std::string> folders = {opt.path(), opt.join("missing")};
  // Changed 600 seconds ago or less: kept.
  EXPECT_TRUE(sweepHalfCopied(folders, "pelkDrive", ::getuid(), changed + 600, 600).empty());
  // `old` was made first. At +602 it is 602 seconds old, and an entry made one second later is
  // 601, still over the limit of 600. At +601 such an entry would be exactly 600 and would be
  // kept.
  auto removed = sweepHalfCopied(folders, "pelkDrive", ::getuid(), changed + 602, 600);
  std::vector<std::string> expected = {old, lower, link};
  // Both lists are sorted because folders are listed in no fixed order.
  std::sort(removed.begin(), removed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(removed, expected);
  EXPECT_FALSE(fs::exists(old));
  // symlink_status looks at the link itself, so this would notice a link left behind even if its
  // target were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_TRUE(fs::exists(outside.join("keep.txt")));  // the link went, not what it named
  EXPECT_TRUE(fs::exists(others));
  EXPECT_TRUE(fs::exists(notAUuid));
  EXPECT_TRUE(fs::exists(installed));
}

// Stands in for a file system without renameat2's RENAME_NOREPLACE.
int refuseNoReplace(const char*, const char*) {
  // EINVAL is what renameat2 gives for a flag the file system does not support, and it has to send
  // renameExclusive to its other way of claiming the name.
  errno = EINVAL;
  return -1;
}
// Stands for a move between volumes. Unlike EINVAL this is a real failure, which has to reach the
// caller instead of starting the fallback.
int crossDevice(const char*, const char*) {
  errno = EXDEV;
  return -1;
}

TEST(AppMoveFiles, TheExclusiveRenameNeverReplaces) {
  const platform::RenameCalls fallback{refuseNoReplace, ::link};
  // The same checks run over the system's own calls and over the fallback, so both ways give the
  // same promise. Each round gets its own folder, because a successful move uses up the source.
  for (const platform::RenameCalls* calls : {&platform::RenameCalls::live(), &fallback}) {
    pelk::testing::TempDir folder{"move"};
    const std::string from = folder.join("Downloads/pelkDrive");
    const std::string to = folder.join("opt/pelkDrive");
    folder.write("Downloads/pelkDrive/bin/pelkDrive", "new");
    folder.write("opt/pelkDrive/bin/pelkDrive", "installed");

    auto refused = renameExclusive(from, to, *calls);
    ASSERT_FALSE(refused.ok());
    // A taken name is reported as a Failure that carries the destination, while other errors come
    // as an IoError; a caller can tell the two apart by the type held.
    EXPECT_EQ(std::get<Failure>(refused.error()), Failure::alreadyThere(to));
    // Both sides are read after the refusal: a refused move must leave the installed copy and the
    // source as they were.
    EXPECT_EQ(*platform::read_file(to + "/bin/pelkDrive"), "installed");
    EXPECT_EQ(*platform::read_file(from + "/bin/pelkDrive"), "new");

    fs::remove_all(folder.join("opt/pelkDrive"));
    auto moved = renameExclusive(from, to, *calls);
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(*platform::read_file(to + "/bin/pelkDrive"), "new");
    EXPECT_FALSE(fs::exists(from));
  }
  const platform::RenameCalls elsewhere{crossDevice, ::link};
  pelk::testing::TempDir folder{"move"};
  folder.write("a/bin/pelkDrive", "x");
  // The destination is free here, so EXDEV is the only thing that can stop the move. The code has
  // to arrive unchanged, and nothing may be left under the new name.
  auto failed = renameExclusive(folder.join("a"), folder.join("b"), elsewhere);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(std::get<IoError>(failed.error()).code, EXDEV);
  EXPECT_FALSE(fs::exists(folder.join("b")));
  EXPECT_EQ(volumeIdentifier(folder.join("a")), volumeIdentifier(folder.path()));
  EXPECT_EQ(volumeIdentifier(folder.join("none")), std::nullopt);
}

// Gives each test its own signed copy under a key made for that test, so no test depends on a
// stored key or on changes made by another.
class SignedCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    copy.write("bin/pelkDrive", "the program");
    // At 200,000 bytes the file is larger than the 65,536-byte buffer of fileDigest, so its digest
    // is built from several reads.
    copy.write("lib/libpelk.so", std::string(200'000, 'L'));
    copy.write("Resources/collect-diagnostics.sh", "#!/bin/sh\n");
    // An empty folder is in no manifest, and the check must still pass with it there.
    fs::create_directories(copy.join("share/empty"));
    ASSERT_TRUE(signBundle(copy.path(), key));
  }
  std::optional<std::string> problem() const { return signatureProblem(copy.path(), publicKey); }

  // Members are initialised in the order they are declared, so `key` must stay above `publicKey`,
  // which is derived from it.
  platform::Key32 key = *platform::ed25519NewPrivate();
  std::string publicKey = publicKeyText(key);
  pelk::testing::TempDir copy{"copy"};
};

TEST_F(SignedCopy, TheSignatureCheck) {
  EXPECT_EQ(problem(), std::nullopt);
  const platform::Key32 other = *platform::ed25519NewPrivate();
  // The signature is intact but was made with another key, so verification fails before any file
  // is looked at.
  EXPECT_EQ(signatureProblem(copy.path(), publicKeyText(other)), kNotSignedByUs);
  // Here the right key signs a foreign identifier. The signature holds, and the comparison of
  // identifiers that follows is what refuses the copy. The copy is then signed again so that the
  // next checks start from a good one.
  ASSERT_TRUE(signBundle(copy.path(), key, "com.example.other"));
  EXPECT_EQ(signatureProblem(copy.path(), publicKey), kNotSignedByUs);
  ASSERT_TRUE(signBundle(copy.path(), key));
  EXPECT_EQ(signatureProblem(copy.path(), ""), kRequirementUnreadable);
  // Twelve base64 characters hold at most 9 bytes, not 32, so signingKeyOf gives nothing and the
  // answer comes before the copy is read.
  EXPECT_EQ(signatureProblem(copy.path(), "bm90IGEga2V5"), kRequirementUnreadable);
  // The built-in key is the release key unless the build names another; the test key is not it.
  EXPECT_NE(builtInSigningKey(), publicKey);
  EXPECT_EQ(signatureProblem(copy.path()), kNotSignedByUs);
}

TEST_F(SignedCopy, EachChangeIsNamed) {
  struct Case {
    const char* what;
    // Each change is made after signing and nothing is signed again, so the files and the manifest
    // disagree in exactly one way.
    std::function<void(pelk::testing::TempDir&)> change;
    std::string problem;
  } cases[] = {
      {"a file changed", [](auto& c) { c.write("lib/libpelk.so", std::string(200'000, 'M')); },
       doesNotCheckOut("lib/libpelk.so")},
      {"a file missing", [](auto& c) { fs::remove(c.join("bin/pelkDrive")); }, doesNotCheckOut("bin/pelkDrive")},
      {"a file added", [](auto& c) { c.write("share/empty/extra.so", "x"); }, doesNotCheckOut("share/empty/extra.so")},
      {"a link added",
       [](auto& c) { ASSERT_EQ(::symlink("/etc/passwd", c.join("share/passwd").c_str()), 0); },
       doesNotCheckOut("share/passwd")},
      {"a file made a link",
       [](auto& c) {
         // The link leads to the same bytes, so a digest that followed it would match. fileDigest
         // does not follow it, and since listed files are checked before unlisted ones,
         // bin/pelkDrive is named and not the new bin/real.
         fs::rename(c.join("bin/pelkDrive"), c.join("bin/real"));
         ASSERT_EQ(::symlink("real", c.join("bin/pelkDrive").c_str()), 0);
       },
       doesNotCheckOut("bin/pelkDrive")},
      {"the signature removed", [](auto& c) { fs::remove(c.join("manifest.sig")); }, kNotSigned},
      {"the manifest removed", [](auto& c) { fs::remove(c.join("manifest")); }, kNotSigned},
      {"the manifest edited", [](auto& c) { c.write("manifest", "# identifier com.omberlux.pelkos\n"); },
       kNotSignedByUs},
      {"a cut signature", [](auto& c) { c.write("manifest.sig", "short"); }, kSignatureUnreadable},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case keeps one change from showing up in the next. The copy includes
    // the manifest and its signature, so it checks out until `change` runs.
    pelk::testing::TempDir fresh{"copy"};
    fs::copy(copy.path(), fresh.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    c.change(fresh);
    EXPECT_EQ(signatureProblem(fresh.path(), publicKey), c.problem) << c.what;
  }
}

// The administrator's copy without the administrator: the script as pkexec would run it.
desktop::ProcessOutcome adminCopy(const std::string& source, const std::string& temporary,
                                  const std::string& destination, const std::string& keyText) {
  // The key travels as PEM text because the script has openssl read it. keyText must be the base64
  // of 32 bytes, as the result of signingKeyOf is dereferenced unchecked.
  std::vector<std::string> args = adminInstallArguments(source, temporary, destination,
                                                        signingKeyPem(*signingKeyOf(keyText)));
  // The first argument is the program itself; runProcess takes the program and its arguments
  // apart, so it is split off here.
  const std::string shell = args.front();
  args.erase(args.begin());
  return desktop::runProcess(shell, args);
}

TEST_F(SignedCopy, TheAdministratorsCopyChecksAndNeverReplaces) {
  pelk::testing::TempDir opt{"opt"};
  const std::string destination = opt.join("pelkDrive");
  const std::string temporary = opt.join(".pelkDrive.6F1C2C6A-1B2E-4C3D-9E8F-0123456789AB");
  // Sets the set-user-ID bit after signing. The manifest records contents and not modes, so the
  // copy still checks out and the script itself has to drop the bit.
  ASSERT_EQ(::chmod(copy.join("bin/pelkDrive").c_str(), 04755), 0);

  auto placed = adminCopy(copy.path(), temporary, destination, publicKey);
  EXPECT_EQ(placed.status, 0) << placed.text;
  EXPECT_EQ(signatureProblem(destination, publicKey), std::nullopt);
  struct stat st {};
  ASSERT_EQ(::stat((destination + "/bin/pelkDrive").c_str(), &st), 0);
  // The mask 07777 keeps the set-id and sticky bits as well as the permissions, so 04755 would not
  // pass for 0755.
  EXPECT_EQ(st.st_mode & 07777, 0755u);  // no set-id bit survives the copy
  EXPECT_FALSE(fs::exists(temporary));

  // A destination in place is never replaced, and the temporary copy goes.
  opt.write("pelkDrive/bin/pelkDrive", "someone else's");
  auto again = adminCopy(copy.path(), temporary, destination, publicKey);
  EXPECT_NE(again.status, 0);
  EXPECT_EQ(*platform::read_file(destination + "/bin/pelkDrive"), "someone else's");
  EXPECT_FALSE(fs::exists(temporary));
  // The destination is cleared so that the checks below, that it does not exist, can only be met
  // by a script that placed nothing.
  fs::remove_all(destination);

  struct Case {
    const char* what;
    std::function<void(const std::string&)> change;
  } tampered[] = {
      {"a file changed", [](const std::string& c) { platform::replace_file(c + "/bin/pelkDrive", "evil").ok(); }},
      {"a file added", [](const std::string& c) { platform::replace_file(c + "/bin/helper", "evil").ok(); }},
      {"a link added", [](const std::string& c) { (void)::symlink("/etc", (c + "/share/etc").c_str()); }},
      {"the signature removed", [](const std::string& c) { fs::remove(c + "/manifest.sig"); }},
  };
  // Every round uses the same temporary and destination names, so a refusal that left either
  // behind would also disturb the next round.
  for (const Case& t : tampered) {
    pelk::testing::TempDir fresh{"copy"};
    fs::copy(copy.path(), fresh.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    t.change(fresh.path());
    auto refused = adminCopy(fresh.path(), temporary, destination, publicKey);
    EXPECT_NE(refused.status, 0) << t.what;
    EXPECT_FALSE(fs::exists(destination)) << t.what;
    EXPECT_FALSE(fs::exists(temporary)) << t.what;
  }
  // The copy is whole and correctly signed; only the key differs, so the refusal comes from the
  // script's own check of the signature.
  auto wrongKey = adminCopy(copy.path(), temporary, destination, publicKeyText(*platform::ed25519NewPrivate()));
  EXPECT_NE(wrongKey.status, 0);
  EXPECT_FALSE(fs::exists(destination));
  EXPECT_EQ(adminInstallArguments("s", "t", "d", "k").front(), "/bin/sh");
}

// argv[0] is used as the path of the program and is not looked up in PATH; argv must not be empty.
// Returns -1 when the start fails. The caller has to collect the child with waitpid.
pid_t spawn(const std::vector<std::string>& argv) {
  std::vector<char*> raw;
  // posix_spawn takes pointers to non-const char, hence the cast. The pointers lead into the
  // caller's strings, which stay alive for the whole call.
  for (const std::string& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
  raw.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, raw[0], nullptr, nullptr, raw.data(), environ) != 0) return -1;
  return pid;
}

TEST(AppMoveFiles, TheRelaunchWaitsForThisProcessToEnd) {
  pelk::testing::TempDir copy{"copy"};
  const std::string marker = copy.join("opened");
  // The program of this copy only leaves a marker file, so the marker's existence shows that the
  // copy was opened.
  copy.write("bin/pelkDrive", "#!/bin/sh\necho opened > '" + marker + "'\n");
  ASSERT_EQ(::chmod(copy.join("bin/pelkDrive").c_str(), 0755), 0);

  const pid_t sleeper = spawn({"/bin/sleep", "600"});
  ASSERT_GT(sleeper, 0);
  const auto ticks = processStartTicks(sleeper);
  ASSERT_TRUE(ticks);
  EXPECT_NE(processStartTicks(::getpid()), std::nullopt);

  // Another process under that id (a different start time) is not waited for.
  std::vector<std::string> stale = relaunchArguments(sleeper, *ticks + 1, copy.path());
  // relaunchArguments gives what follows the shell, so the shell is put in front as the program to
  // start.
  stale.insert(stale.begin(), "/bin/sh");
  const pid_t early = spawn(stale);
  int status = 0;
  // The sleeper is still alive, so this wait can only end if the script saw that the start time,
  // one tick off, belongs to another process. The marker is read after the shell has been
  // collected, so there is no race with it.
  ASSERT_EQ(::waitpid(early, &status, 0), early);
  EXPECT_TRUE(fs::exists(marker));
  fs::remove(marker);

  // One round runs with a start time and one without, where the process id alone has to do.
  // `ticks` only selects the round; the time passed on is read from the new process.
  for (std::optional<uint64_t> start : {ticks, std::optional<uint64_t>()}) {
    const pid_t waiting = spawn({"/bin/sleep", "600"});
    const std::optional<uint64_t> own = start ? processStartTicks(waiting) : std::nullopt;
    std::vector<std::string> args = relaunchArguments(waiting, own, copy.path());
    args.insert(args.begin(), "/bin/sh");
    const pid_t relauncher = spawn(args);
    ASSERT_GT(relauncher, 0);
    // Still waiting while the process lives (what a look shows now; nothing waits on a time).
    EXPECT_EQ(::waitpid(relauncher, &status, WNOHANG), 0);
    EXPECT_FALSE(fs::exists(marker));
    ::kill(waiting, SIGKILL);
    // A killed child keeps its process id as a zombie until it is collected. It is collected
    // first, so that the blocking wait for the relauncher does not depend on an id this test still
    // holds.
    ASSERT_EQ(::waitpid(waiting, &status, 0), waiting);
    ASSERT_EQ(::waitpid(relauncher, &status, 0), relauncher);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::exists(marker));
    fs::remove(marker);
  }
  ::kill(sleeper, SIGKILL);
  ::waitpid(sleeper, &status, 0);
}

TEST(AppMoveFiles, TheSourceGoesToTheTrashOnlyFromTheHome) {
  pelk::testing::TempDir home{"home"};
  pelk::testing::TempDir elsewhere{"elsewhere"};
  home.write("Downloads/pelkDrive/bin/pelkDrive", "x");
  elsewhere.write("pelkDrive/bin/pelkDrive", "x");
  std::vector<std::string> trashed;
  // Records the path and moves nothing, so the same source can be used again in the later calls.
  auto trash = [&](const std::string& path) -> Result<void, std::string> {
    trashed.push_back(path);
    return {};
  };
  HostLines lines;
  const std::string installed = home.join(".local/opt/pelkDrive");
  // This source lies outside the home, so it is left alone: the answer is false and the trash
  // function is not called.
  EXPECT_FALSE(trashSourceCopy(elsewhere.join("pelkDrive"), installed, home.path(), trash));
  EXPECT_TRUE(trashed.empty());
  EXPECT_TRUE(trashSourceCopy(home.join("Downloads/pelkDrive"), installed, home.path(), trash));
  EXPECT_EQ(trashed, std::vector<std::string>{home.join("Downloads/pelkDrive")});
  // A failing trash also gives false. Its text, "full", has to appear in the line logged as an
  // error.
  EXPECT_FALSE(trashSourceCopy(home.join("Downloads/pelkDrive"), installed, home.path(),
                               [](const std::string&) -> Result<void, std::string> { return Err(std::string("full")); }));
  // Three calls, one line each. The fixed order lets the checks below go by index.
  ASSERT_EQ(lines.lines.size(), 3u);
  EXPECT_EQ(lines.lines[0], "pelkDrive[host] default: installed " + installed + "; left the copy it came from at " +
                                elsewhere.join("pelkDrive") +
                                " (not in this account's home, or its folder is read-only)");
  EXPECT_EQ(lines.lines[1], "pelkDrive[host] default: installed " + installed + "; the copy it came from at " +
                                home.join("Downloads/pelkDrive") + " is in the Trash");
  EXPECT_EQ(lines.lines[2], "pelkDrive[host] error: installed " + installed +
                                ", but could not move the copy it came from at " + home.join("Downloads/pelkDrive") +
                                " to the Trash: full; that copy may still answer pelkdrive:// until it is deleted");

  // The desktop's own Trash through gio, in the home's data folder (this program starts no
  // thread). The home is the test's too: the desktop takes its home Trash only for files on the home's volume, and
  // the test's folder need not be on the volume of the account's own home.
  const std::vector<std::pair<const char*, std::string>> set = {{"XDG_DATA_HOME", home.join(".local/share")},
                                                                {"HOME", home.path()}};
  std::vector<std::optional<std::string>> saved;
  for (const auto& [name, value] : set) {
    const char* before = std::getenv(name);
    // The value is copied because a later setenv may invalidate the pointer from getenv. The
    // optional keeps "not set" apart from "set but empty", so the restore can unset the variable
    // again.
    saved.push_back(before ? std::optional<std::string>(before) : std::nullopt);
    ASSERT_EQ(::setenv(name, value.c_str(), 1), 0);
  }
  fs::create_directories(home.join(".local/share"));
  // The real runProcess is used here, and the applications folder lies inside the temporary home,
  // so the account's own entries are not touched.
  const LaunchServices services{home.join(".local/share/applications"), desktop::runProcess};
  EXPECT_TRUE(trashSourceCopy(home.join("Downloads/pelkDrive"), installed, home.path(),
                              [&](const std::string& path) { return forgetAndTrash(services, path); }));
  // saved[i] belongs to set[i], as both were filled in the same order. The environment goes back
  // before the final checks, which no longer need it.
  for (size_t i = 0; i < set.size(); ++i) {
    if (saved[i]) {
      ::setenv(set[i].first, saved[i]->c_str(), 1);
    } else {
      ::unsetenv(set[i].first);
    }
  }
  EXPECT_FALSE(fs::exists(home.join("Downloads/pelkDrive")));
  // In the freedesktop layout trashed items lie in Trash/files below the data folder, under their
  // own name when it is free.
  EXPECT_TRUE(fs::exists(home.join(".local/share/Trash/files/pelkDrive/bin/pelkDrive")));
}

}  // namespace
}  // namespace pelk::spine::AppMove
