/*
 * Exercises the device secret file and the opening of an envelope with it, on real files in a
 * temporary folder. The first tests cover creation, size checks, narrowing of the file mode and
 * links; the last one walks open_local through its failures in the order in which it meets them.
 * Error texts are compared in full, since they are what the caller gets to show.
 */
#include "daemon/core/sealing/envelope/device_secret.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::envelope {
namespace {

std::string raw(const Key& k) { return std::string(reinterpret_cast<const char*>(k.data()), k.size()); }

// Uses lstat, so a link would report its own mode and not its target's; the mask drops the file
// type bits.
unsigned mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

TEST(DeviceSecret, MadeOnFirstUseAndReadBackAfter) {
  testing::TempDir root;
  auto made = local_secret(root.path());
  ASSERT_TRUE(made.ok()) << made.error().text;
  std::string path = root.join("key.secret");
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(read_local_secret(root.path()).value(), *made);
  EXPECT_EQ(local_secret(root.path()).value(), *made);
}

TEST(DeviceSecret, RefusesWrongSizesAndMissingFiles) {
  testing::TempDir root;
  std::string path = root.join("key.secret");
  auto missing = read_local_secret(root.path());
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().is_not_found());
  EXPECT_EQ(missing.error().text, "cannot read " + path + ": No such file or directory");

  // 31 and 33 sit on either side of the valid size; 4096 is far larger than the reader's buffer
  // and must be refused without being read whole.
  for (size_t n : {0u, 31u, 33u, 4096u}) {
    root.write("key.secret", std::string(n, 'k'));
    auto r = read_local_secret(root.path());
    ASSERT_FALSE(r.ok()) << n;
    EXPECT_EQ(r.error().text, path + " is not 32 bytes") << n;
    // A wrong size is not a "not found" error, so local_secret returns it and writes nothing.
    auto kept = local_secret(root.path());
    EXPECT_FALSE(kept.ok()) << "a wrong-sized secret is not replaced: " << n;
  }
}

TEST(DeviceSecret, AWidenedSecretIsNarrowedWhenRead) {
  testing::TempDir root;
  Key k = new_recovery_key().value();
  std::string path = root.write("key.secret", raw(k));
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  // Capturing starts after the setup and runs through both reads, so the count of 1 at the end
  // shows that the second read, on a file now 0600, added no line.
  testing::StderrCapture log;
  EXPECT_EQ(read_local_secret(root.path()).value(), k);
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(log.count("pelkos-core: " + path + " (device secret) was mode 0644"), 1u) << log.text();

  EXPECT_EQ(read_local_secret(root.path()).value(), k);
  EXPECT_EQ(log.lines().size(), 1u) << "a private file draws no warning";
}

TEST(DeviceSecret, ALinkInPlaceOfTheSecretIsNotFollowed) {
  testing::TempDir root;
  // The target has a valid size, so only its being reached through a link can cause the refusal.
  // Its wide mode would change to 0600 if the link were followed and narrowed.
  std::string elsewhere = root.write("elsewhere", std::string(32, 's'));
  ASSERT_EQ(::chmod(elsewhere.c_str(), 0644), 0);
  ASSERT_EQ(::symlink(elsewhere.c_str(), root.join("key.secret").c_str()), 0);
  EXPECT_FALSE(read_local_secret(root.path()).ok());
  EXPECT_EQ(mode_of(elsewhere), 0644u) << "the link's target is left alone";
}

TEST(OpenLocal, OpensWithTheDeviceSecretAndExplainsEachFailure) {
  testing::TempDir root;
  Key drive_key = new_recovery_key().value();
  std::string env_path = root.join("key.envelope");

  // Neither file exists yet; the error names the envelope because open_local reads that first.
  auto no_envelope = open_local(root.path());
  ASSERT_FALSE(no_envelope.ok());
  EXPECT_EQ(no_envelope.error().text, "cannot read " + env_path + ": No such file or directory");

  Key secret = local_secret(root.path()).value();
  Envelope env("drive-1");
  ASSERT_TRUE(env.add_secret("device-local", secret, drive_key).ok());
  root.write("key.envelope", env.render());
  EXPECT_EQ(open_local(root.path()).value(), drive_key);

  root.write("key.envelope", "not an envelope\n");
  auto refused = open_local(root.path());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text,
            "this is not a pelkOS key envelope: it starts \"not an envelope\", expected pelk-envelope-v1");
  // Code 0 marks an error that did not come from the system, unlike the missing files above and
  // below.
  EXPECT_EQ(refused.error().code, 0);

  // Same drive id and recipient name, but sealed to another secret: the text parses, and the
  // failure comes from the stanza not opening.
  Envelope other("drive-1");
  ASSERT_TRUE(other.add_secret("device-local", new_recovery_key().value(), drive_key).ok());
  root.write("key.envelope", other.render());
  auto closed = open_local(root.path());
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error().text, "no stanza in this envelope opened with that secret");

  ASSERT_EQ(::unlink(root.join("key.secret").c_str()), 0);
  // The good envelope is put back, which leaves the missing secret as the one cause of failure.
  root.write("key.envelope", env.render());
  auto no_secret = open_local(root.path());
  ASSERT_FALSE(no_secret.ok());
  EXPECT_TRUE(no_secret.error().is_not_found());
  EXPECT_NE(::access(root.join("key.secret").c_str(), F_OK), 0) << "opening never makes a secret";
}

}  // namespace
}  // namespace pelk::envelope
