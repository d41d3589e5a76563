// The builder's and add_share's refusals, one per sentence, and what a built server calls itself
// and how it matches share names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "smb/server/state/config_handle.h"
#include "smb/server/state/share_key.h"
#include "smb/server/state/smb_server_builder.h"

namespace pelk::smb {
namespace {

// Port 0 leaves the choice of port to the system should the address ever be bound.
const asio::ip::tcp::endpoint kLoopback(asio::ip::make_address("127.0.0.1"), 0);

// The second argument is null because these tests look only at names, users and modes.
Share share(std::string name) { return Share(std::move(name), nullptr); }

SmbServerBuilder listening() {
  SmbServerBuilder b;
  b.listen(kLoopback);
  return b;
}

struct BuildCase {
  std::string label;
  // A function rather than a ready builder, because build_state consumes the builder it is called
  // on.
  std::function<SmbServerBuilder()> make;
  std::string sentence;
};

TEST(Builder, RefusesEachFaultWithItsSentence) {
  const std::vector<BuildCase> cases = {
      {"no listen address", [] { return SmbServerBuilder(); }, "listen address must be set"},
      {"a share declared twice, differing in case",
       [] {
         auto b = listening();
         // The sentence quotes the later spelling, so the fault is reported on the second
         // declaration.
         b.share(share("Work")).share(share("WORK"));
         return b;
       },
       "share `WORK` is declared more than once"},
      {"a public share that lists a user",
       [] {
         auto b = listening();
         // bench is registered, so the mix of public mode and a user is the only fault here.
         b.user("bench", "pw").share(share("Open").public_read_only().user("bench"));
         return b;
       },
       "share `Open` mixes .public()/.public_read_only() with explicit .user(...) entries"},
      {"a share made public twice",
       [] {
         auto b = listening();
         b.share(share("Open").public_read_write().public_read_only());
         return b;
       },
       "share `Open` calls `.public*()` more than once"},
      {"a share naming a user never registered",
       [] {
         auto b = listening();
         // Only ghost is missing from the registered users, so the sentence must pick out the
         // right one of the two.
         b.user("bench", "pw").share(share("Work").user("bench").user("ghost"));
         return b;
       },
       "share `Work` references unknown user `ghost`"},
      {"the anonymous user, in any case",
       [] {
         auto b = listening();
         b.user("AnonYmous", "pw");
         return b;
       },
       "user name `AnonYmous` is reserved (use .public()/.public_read_only() for anonymous)"},
      {"an empty user name",
       [] {
         auto b = listening();
         b.user("", "pw");
         return b;
       },
       "user name must be non-empty"},
      // The user names come before the shares, and both before the listen address.
      {"user names checked first",
       [] {
         SmbServerBuilder b;
         // Three faults at once: an empty user name, the same share twice and no listen address.
         // The sentence that comes back shows which check runs first.
         b.user("", "pw").share(share("A")).share(share("a"));
         return b;
       },
       "user name must be non-empty"},
  };
  for (const auto& c : cases) {
    auto built = c.make().build_state();
    // An assertion that stops the test, because the next line reads the error, which a successful
    // build does not have.
    ASSERT_FALSE(built.ok()) << c.label;
    EXPECT_EQ(built.error().message(), c.sentence) << c.label;
  }
}

// `user` replaces a repeated name's password, so a description cannot register a name twice; the
// sentence still belongs to its case.
TEST(Builder, DuplicateUserSentence) {
  EXPECT_EQ((BuildError{BuildError::Kind::DuplicateUser, "bench", {}}).message(), "user `bench` is registered twice");
}

TEST(Builder, ARepeatedUserKeepsOneEntryWithTheLastPassword) {
  auto b = listening();
  b.user("bench", "first").user("bench", "second");
  auto state = std::move(b).build_state();
  ASSERT_TRUE(state.ok());
  auto users = (*state)->users.read();
  ASSERT_EQ(users->size(), 1u);
  // The state is compared by password hash, and a match with the hash of "second" shows that the
  // later call won.
  EXPECT_EQ(users->at("bench").nt_hash, ntlm::UserCreds::from_password("second").nt_hash);
}

TEST(Builder, TheServiceConfigurationPasses) {
  auto b = listening();
  b.user("bench", "pw").share(share("Drive A").user("bench")).share(share("Drive B").user("bench"));
  auto state = std::move(b).build_state();
  ASSERT_TRUE(state.ok()) << state.error().message();
  EXPECT_EQ((*state)->shares.size(), 2u);
  // 1,048,576 bytes is 1024 * 1024, the default for both limits, as this description sets neither.
  EXPECT_EQ((*state)->config.max_read, 1'048'576u);
  EXPECT_EQ((*state)->config.max_write, 1'048'576u);
  EXPECT_NE((*state)->start_time, 0u);
  const auto& guid = (*state)->config.server_guid;
  // The version is the high half of byte 6, so a byte such as 0x4B gives 4.
  EXPECT_EQ(guid[6] >> 4, 4) << "a version 4 UUID";
  // The variant is the top two bits of byte 8, which must be 10: any value from 0x80 to 0xBF
  // shifts down to 2.
  EXPECT_EQ(guid[8] >> 6, 2) << "of the RFC 4122 variant";
}

// Puts HOSTNAME back as it was after each test, since the environment is shared by the whole
// process and later tests would see the change.
class HostnameEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string because a later setenv may invalidate the pointer getenv returned.
    // Nothing is saved when the variable is unset, which keeps that apart from an empty value.
    if (const char* h = std::getenv("HOSTNAME")) saved_ = h;
  }
  void TearDown() override {
    if (saved_) {
      setenv("HOSTNAME", saved_->c_str(), 1);
    } else {
      unsetenv("HOSTNAME");
    }
  }
  // Builds a new server on each call, so the name reflects the environment at that moment.
  static std::string built_name() { return listening().build_state().value()->config.server_name; }
  std::optional<std::string> saved_;
};

TEST_F(HostnameEnv, TheServerNameFallsBackToHostnameThenSmbserver) {
  unsetenv("HOSTNAME");
  EXPECT_EQ(built_name(), "SMBSERVER");
  // An empty HOSTNAME counts as none, so the fixed name is used again.
  setenv("HOSTNAME", "", 1);
  EXPECT_EQ(built_name(), "SMBSERVER");
  setenv("HOSTNAME", "studio-7", 1);
  EXPECT_EQ(built_name(), "studio-7");
  auto named = listening();
  // HOSTNAME is still studio-7 here, so this shows that a name set on the builder wins over it.
  named.server_name("EDIT");
  EXPECT_EQ(std::move(named).build_state().value()->config.server_name, "EDIT");
}

// The pairs go beyond ASCII case: ß has to match two letters, and é written as one code point has
// to match e followed by a combining accent. A byte-by-byte lowering would miss both.
TEST(ShareKey, NamesDifferingInCaseOrNormalizationAreOneShare) {
  const std::vector<std::pair<std::string, std::string>> same = {
      {"Work", "WORK"},
      {"straße", "STRASSE"},
      {"Caf\u00e9", "Cafe\u0301"},  // NFC and NFD
  };
  for (const auto& [a, b] : same) {
    // Each pair is tried three ways: by comparing keys, as a duplicate in the builder, and by
    // looking up one spelling of a share declared under the other.
    EXPECT_EQ(share_key(a), share_key(b)) << a << " / " << b;
    auto builder = listening();
    builder.share(share(a)).share(share(b));
    auto built = std::move(builder).build_state();
    ASSERT_FALSE(built.ok()) << a << " / " << b;
    EXPECT_EQ(built.error().kind, BuildError::Kind::DuplicateShare);
    auto one = listening();
    one.share(share(a));
    EXPECT_NE(std::move(one).build_state().value()->shares.find(b), nullptr) << a << " found as " << b;
  }
  // Guards against a key that folds too much, such as one that matches on a prefix.
  EXPECT_NE(share_key("Work"), share_key("Works"));
}

class AddShare : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts from a state with one user, bench, and one share, Drive A; the refusals
    // below are measured against these.
    auto b = listening();
    b.user("bench", "pw").share(share("Drive A").user("bench"));
    state_ = std::move(b).build_state().value();
  }
  std::shared_ptr<ServerState> state_;
};

TEST_F(AddShare, RefusesEachFaultWithItsSentenceAndChangesNothing) {
  struct Case {
    std::string label;
    Share share;
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {"the IPC$ name in any case", share("ipc$"), "share name `ipc$` is reserved"},
      {"a public share with users", share("Open").public_read_write().user("bench"),
       "share `Open` mixes public mode with explicit users"},
      {"an unknown user", share("Drive B").user("ghost"), "user `ghost` does not exist"},
      {"the anonymous user", share("Drive B").user("ANONYMOUS"), "user name `ANONYMOUS` is reserved"},
      {"an empty user name", share("Drive B").user(""), "user name must be non-empty"},
      {"a name already served, in another case", share("DRIVE a").user("bench"), "duplicate share `DRIVE a`"},
  };
  // One state serves all the cases, so anything a refused share left behind would show in the
  // count after it.
  ConfigHandle config(state_);
  for (const auto& c : cases) {
    auto added = config.add_share(c.share);
    ASSERT_FALSE(added.ok()) << c.label;
    EXPECT_EQ(added.error().message(), c.sentence) << c.label;
    // Still only Drive A: a refusal must come before the share is put in the table.
    EXPECT_EQ(state_->shares.size(), 1u) << c.label;
  }
  // No operation names an existing share yet; the sentence belongs to its case all the same.
  EXPECT_EQ((ConfigError{ConfigError::Kind::UnknownShare, "Drive C"}).message(), "share `Drive C` does not exist");
}

TEST_F(AddShare, AShareAddedWhileRunningIsFoundByItsKey) {
  ConfigHandle config(state_);
  ASSERT_TRUE(config.add_share(share("Drive B").user("bench")).ok());
  // Looked up in another case than it was added in, while the name checked below keeps the
  // spelling it was given.
  auto found = state_->shares.find("DRIVE B");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, "Drive B");
  EXPECT_FALSE(found->is_pipe);
  // The user listed on the share must reach the served share, and no other name with it.
  EXPECT_EQ(found->allowed_users.get(), (std::set<std::string>{"bench"}));
}

TEST(ValidateShareName, OnlyIpcIsReserved) {
  for (const char* name : {"IPC$", "ipc$", "Ipc$"}) {
    auto r = validate_share_name(name);
    ASSERT_FALSE(r.ok()) << name;
    EXPECT_EQ(r.error().message(), std::string("share name `") + name + "` is reserved");
  }
  // Only the whole name is reserved: without the $ or with a second one it passes, and so does an
  // empty name, which this check does not refuse.
  for (const char* name : {"", "IPC", "IPC$$", "Work"}) EXPECT_TRUE(validate_share_name(name).ok()) << name;
}

}  // namespace
}  // namespace pelk::smb
