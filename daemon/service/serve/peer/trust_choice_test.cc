// The daemon's choice of trust file: the administrator's wherever something is at its place, else
// the person's, which counts only as the person's alone.
#include "daemon/service/serve/peer/trust_choice.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/crypto.h"
#include "testing/temp_dir.h"

namespace pelk::peer {
namespace {

// The digest is taken of the path's text, not of a program on disk. That is enough here, because
// reading a trust file checks only that a digest has 32 bytes and never opens the program it
// names.
std::string line_for(const std::string& identifier, const std::string& program) {
  return identifier + " " + platform::to_hex(platform::sha256(platform::as_bytes(program))) + " " + program + "\n";
}

// Apart from Good and Missing, each value spoils one thing about the person's file or its folder,
// so a refusal can be traced to that one rule.
enum class PersonFile { Good, Missing, OpenToOthers, ReadOnly, OtherOwner, Link, Pipe, FolderOpen, FolderLink };

TEST(TrustChoiceTest, TheAdministratorsFileWinsWhereItIsAndThePersonsCountsOnlyAsTheirsAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own the administrator's file and to give files away";
  // This is 0 past the skip above, so the person's file also belongs to root in this test; what
  // tells the two files apart is their place and the rules applied to them.
  const uid_t uid = ::geteuid();
  const std::string mine = "owned by uid " + std::to_string(uid);
  struct Case {
    std::string name;
    bool administrators;  // a root-owned file at the administrator's place
    PersonFile person;
    ChosenTrust::Form form;
    std::string listed;  // the one program the chosen list names; empty: it names none
    std::string why;     // part of the sentence; empty: the file was read
  } cases[] = {
      {"administrator's and person's", true, PersonFile::Good, ChosenTrust::Form::Administrator, "/opt/pelkDrive/bin/pelkDrive", ""},
      {"administrator's beside a broken person's", true, PersonFile::OpenToOthers, ChosenTrust::Form::Administrator,
       "/opt/pelkDrive/bin/pelkDrive", ""},
      {"person's alone", false, PersonFile::Good, ChosenTrust::Form::Person, "/home/ana/.local/opt/pelkDrive/bin/pelkDrive", ""},
      {"neither", false, PersonFile::Missing, ChosenTrust::Form::Person, "", "cannot be read: No such file or directory"},
      {"person's 0644", false, PersonFile::OpenToOthers, ChosenTrust::Form::Person, "", "must be " + mine + " with mode 0600"},
      {"person's 0400", false, PersonFile::ReadOnly, ChosenTrust::Form::Person, "", "must be " + mine + " with mode 0600"},
      {"person's of another user", false, PersonFile::OtherOwner, ChosenTrust::Form::Person, "",
       "must be " + mine + " with mode 0600"},
      {"person's a link to a good file", false, PersonFile::Link, ChosenTrust::Form::Person, "", "is a symbolic link"},
      {"person's a pipe", false, PersonFile::Pipe, ChosenTrust::Form::Person, "", "is not a regular file"},
      {"person's folder 0755", false, PersonFile::FolderOpen, ChosenTrust::Form::Person, "",
       "the folder of the trust file"},
      {"person's folder a link to a good folder", false, PersonFile::FolderLink, ChosenTrust::Form::Person, "",
       "the folder of the trust file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir("trust-choice");
    // The administrator's path is always given but the file is written only in some cases, so its
    // absence is what sends the choice to the person's file.
    TrustPlaces places{dir.join("etc/pelkDrive/trust"), dir.join("config/pelkDrive/trust"), uid};
    if (c.administrators) {
      dir.write("etc/pelkDrive/trust", line_for(kAppIdentifier, "/opt/pelkDrive/bin/pelkDrive"));
      // 0644 is accepted here, since the administrator's file is refused for group or other write
      // bits only. The same mode on the person's file is a refused case.
      ASSERT_EQ(::chmod(places.administrator.c_str(), 0644), 0);
    }
    const std::string text = line_for(kAppIdentifier, "/home/ana/.local/opt/pelkDrive/bin/pelkDrive");
    // A good file and folder elsewhere, for the links to point at.
    const std::string good = dir.write("elsewhere/trust", text);
    ASSERT_EQ(::chmod(dir.join("elsewhere").c_str(), 0700), 0);
    // The links' targets meet the owner and mode rules in full, so a refusal can come only from
    // the link itself.
    ASSERT_EQ(::chmod(good.c_str(), 0600), 0);
    if (c.person == PersonFile::FolderLink) {
      ASSERT_EQ(::mkdir(dir.join("config").c_str(), 0700), 0);
      // The folder is the link and `trust` behind it is a good regular file; following the link
      // would make this case pass as a valid person's file.
      ASSERT_EQ(::symlink(dir.join("elsewhere").c_str(), dir.join("config/pelkDrive").c_str()), 0);
    } else {
      ASSERT_EQ(::mkdir(dir.join("config").c_str(), 0700), 0);
      ASSERT_EQ(::mkdir(dir.join("config/pelkDrive").c_str(), c.person == PersonFile::FolderOpen ? 0755 : 0700), 0);
      // The mode given to mkdir is narrowed by the umask, so chmod sets the exact bits that the
      // check compares.
      ASSERT_EQ(::chmod(dir.join("config/pelkDrive").c_str(), c.person == PersonFile::FolderOpen ? 0755 : 0700), 0);
    }
    switch (c.person) {
      case PersonFile::Missing:
      case PersonFile::FolderLink:
        break;
      case PersonFile::Link:
        ASSERT_EQ(::symlink(good.c_str(), places.person.c_str()), 0);
        break;
      case PersonFile::Pipe:
        // Nobody opens this pipe for writing, so a plain blocking open for reading would hang the
        // test here instead of reaching the regular-file check.
        ASSERT_EQ(::mkfifo(places.person.c_str(), 0600), 0);
        break;
      default: {
        dir.write("config/pelkDrive/trust", text);
        // 0400 is stricter than 0600 and still refused, because the person's file must have
        // exactly that mode.
        const mode_t mode = c.person == PersonFile::OpenToOthers ? 0644 : c.person == PersonFile::ReadOnly ? 0400 : 0600;
        ASSERT_EQ(::chmod(places.person.c_str(), mode), 0);
        if (c.person == PersonFile::OtherOwner) {
          // Giving a file to another user needs root, one of the reasons for the skip at the top.
          ASSERT_EQ(::chown(places.person.c_str(), 65534, 65534), 0);
        }
      }
    }

    const ChosenTrust chosen = choose_trust(places);
    EXPECT_EQ(chosen.form, c.form);
    // The path is set even where reading fails, so a missing person's file is still named in the
    // result.
    EXPECT_EQ(chosen.path, c.form == ChosenTrust::Form::Administrator ? places.administrator : places.person);
    if (c.listed.empty()) {
      EXPECT_TRUE(chosen.list.empty());
    } else {
      // Must stop on a wrong size, since the next line indexes the first entry.
      ASSERT_EQ(chosen.list.size(), 1u) << chosen.why;
      EXPECT_EQ(chosen.list[0].path, c.listed);
    }
    if (c.why.empty()) {
      EXPECT_EQ(chosen.why, "");
    } else {
      // Only part of the sentence is compared, because the full one also holds the temporary
      // folder's path.
      EXPECT_NE(chosen.why.find(c.why), std::string::npos) << chosen.why;
    }
  }
}

// A file at the administrator's place that counts for nothing still wins: the person's file never
// stands in for it, and a build naming no trust file reads neither.
TEST(TrustChoiceTest, ABrokenAdministratorsFileStillWinsAndABuildNamingNoneReadsNeither) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the administrator's file away";
  testing::TempDir dir("trust-choice");
  const std::string person = dir.write("config/pelkDrive/trust", line_for(kAppIdentifier, "/home/ana/bin/pelkDrive"));
  ASSERT_EQ(::chmod(dir.join("config/pelkDrive").c_str(), 0700), 0);
  // The person's file is made valid in full, so an empty list below can't be blamed on it.
  ASSERT_EQ(::chmod(person.c_str(), 0600), 0);
  const std::string administrator = dir.write("etc/pelkDrive/trust", line_for(kAppIdentifier, "/opt/bin/pelkDrive"));
  // The mode stays as written; the new owner alone makes the administrator's file count for
  // nothing.
  ASSERT_EQ(::chown(administrator.c_str(), 65534, 65534), 0);

  const ChosenTrust broken = choose_trust({administrator, person, ::geteuid()});
  EXPECT_EQ(broken.form, ChosenTrust::Form::Administrator);
  EXPECT_TRUE(broken.list.empty());
  EXPECT_NE(broken.why.find("is not owned by root"), std::string::npos) << broken.why;

  // An empty administrator's path ends the choice before the person's file is looked at, though
  // that file is valid.
  const ChosenTrust none = choose_trust({"", person, ::geteuid()});
  EXPECT_EQ(none.form, ChosenTrust::Form::None);
  EXPECT_TRUE(none.list.empty());
}

}  // namespace
}  // namespace pelk::peer
