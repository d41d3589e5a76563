/*
 * Checks how dotenv text becomes name and value pairs, and how those pairs are layered into
 * settings. The parser tests hand text straight to the parser; the others write files to a
 * temporary folder, load them in order of precedence and look up the names. Since the first holder
 * of a name wins, the order of the loads decides the expected values. The last test carries the
 * settings on into an R2 client and reads the outcome from the requests it sends.
 */
#include "daemon/remote/env/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <httplib.h>

#include <mutex>
#include <thread>

#include "daemon/remote/s3/r2.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::env {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(EnvParse, LinesGiveTheirPairs) {
  struct Case {
    std::string text;
    Pairs want;
  };
  // The parser keeps an empty name and a name with a NUL byte; dropping those is left to Settings.
  // The NUL case passes its length, 8, because a plain literal would end at the NUL. In "export
  // #x=1" the prefix goes first and what is left counts as a note.
  const Case cases[] = {
      {"export A=1", {{"A", "1"}}},
      {"A=1", {{"A", "1"}}},
      {"export  A=1", {{"A", "1"}}},             // two spaces: the name is still trimmed
      {"exportA=1", {{"exportA", "1"}}},         // no space: no prefix
      {"  # note\nexport #x=1\nB=2", {{"B", "2"}}},
      {" A = 1 = 2 ", {{"A", "1 = 2"}}},
      {"A=\"v\"", {{"A", "v"}}},
      {"A='v'", {{"A", "v"}}},
      {"A=\"'v'\"", {{"A", "v"}}},
      {"A=\"v", {{"A", "v"}}},
      {"A=\"\"", {{"A", ""}}},
      {"A=v # note", {{"A", "v # note"}}},
      {"no equals here\nB=2", {{"B", "2"}}},
      {"A=1\nA=2", {{"A", "1"}}},
      {"A=1\r\nB=2\r\n", {{"A", "1"}, {"B", "2"}}},
      {"\u2003A=1\u00a0", {{"A", "1"}}},          // Unicode white space is trimmed
      {"A=1\n\n", {{"A", "1"}}},
      {"", {}},
      {"B=1\nA=2\nB=3\nC=4\nA=5", {{"B", "1"}, {"A", "2"}, {"C", "4"}}},  // first appearance, first value
      {"A=\n A = 2\nexport A=3\r\n", {{"A", ""}}},  // the same name however it is written
      {"A=1\na=2", {{"A", "1"}, {"a", "2"}}},              // names compare byte for byte
      {"=x\n=y", {{"", "x"}}},
      {std::string("A\0=1\nA=2", 8), {{std::string("A\0", 2), "1"}, {"A", "2"}}},
      {"A=1\nno equals\n# A=2\nA", {{"A", "1"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_dotenv(c.text), c.want) << c.text;
}

// 16 MiB of short lines, each with a name of its own and every tenth repeating an earlier one:
// looking a name up must not walk every earlier name (that took hours at this size).
TEST(EnvParse, AMillionNamesKeepTheirFirstValues) {
  constexpr size_t kText = 16u << 20;
  std::string text;
  text.reserve(kText + 32);
  size_t lines = 0;
  while (text.size() < kText) {
    const size_t n = lines % 10 == 9 ? lines / 20 * 10 : lines;
    text += "K" + std::to_string(n) + "=" + std::to_string(lines % 7) + "\n";
    ++lines;
  }
  const Pairs pairs = parse_dotenv(text);
  ASSERT_EQ(pairs.size(), lines - lines / 10);
  size_t at = 0;
  for (size_t line = 0; line < lines; ++line) {
    if (line % 10 == 9) continue;
    ASSERT_EQ(pairs[at].first, "K" + std::to_string(line)) << line;
    ASSERT_EQ(pairs[at].second, std::to_string(line % 7)) << line;
    ++at;
  }
}

TEST(EnvSettings, EarlierSourcesWinAndDrivesKeepTheirOwnFiles) {
  testing::TempDir dir;
  Settings base = Settings::from_pairs({{"PELKOS_R2_BUCKET", ""}, {"LAUNCH", "l"}});
  std::string config = dir.write("config", "PELKOS_R2_BUCKET=from-config\nCONFIG=c\nLAUNCH=x\n");
  Loaded loaded = base.load_private(config);
  EXPECT_FALSE(loaded.refused.has_value());
  EXPECT_EQ(base.get("PELKOS_R2_BUCKET"), "");  // present though empty: kept
  EXPECT_EQ(base.get("LAUNCH"), "l");
  EXPECT_EQ(base.get("CONFIG"), "c");

  dir.write("one/.env", "PELKOS_R2_ACCESS_KEY_ID=key-one\nCONFIG=one\n");
  dir.write("two/.env", "PELKOS_R2_ACCESS_KEY_ID=key-two\n");
  // Each call extends its own copy of base, so the key from "one" reaches neither "two" nor base,
  // as the checks below confirm.
  auto [one, one_loaded] = base.for_drive(dir.join("one"));
  auto [two, two_loaded] = base.for_drive(dir.join("two"));
  EXPECT_EQ(one.get("PELKOS_R2_ACCESS_KEY_ID"), "key-one");
  EXPECT_EQ(two.get("PELKOS_R2_ACCESS_KEY_ID"), "key-two");
  EXPECT_EQ(one.get("CONFIG"), "c");  // config wins over a drive's file
  EXPECT_FALSE(base.has("PELKOS_R2_ACCESS_KEY_ID"));
  EXPECT_EQ(getenv("PELKOS_R2_ACCESS_KEY_ID"), nullptr);  // the process environment is untouched
}

TEST(EnvSettings, UnusableFilesAddNothing) {
  testing::TempDir dir;
  Settings s;
  s.load_dotenv(dir.join("missing"));
  // The byte E9 followed by a line break is not valid UTF-8, so the whole file is dropped,
  // including the readable name A.
  s.load_dotenv(dir.write("latin1", "A=caf\xe9\n"));
  s.load_dotenv(dir.write("odd", "=empty name\nN=has\\0\n"));
  EXPECT_FALSE(s.has("A"));
  EXPECT_FALSE(s.has(""));
  // The doubled backslash puts a backslash and the digit 0 in the file, not a NUL byte, so N is an
  // ordinary pair and stays.
  EXPECT_TRUE(s.has("N"));
}

TEST(EnvSettings, PrivateFilesAreNarrowedAndForeignOrLinkedOnesRefused) {
  testing::TempDir dir;
  std::string open_config = dir.write("open", "A=1\n");
  ASSERT_EQ(chmod(open_config.c_str(), 0644), 0);
  Settings s;
  Loaded loaded = s.load_private(open_config);
  ASSERT_TRUE(loaded.widened.has_value());
  EXPECT_TRUE(loaded.widened->narrowed);
  EXPECT_EQ(s.get("A"), "1");
  struct stat st {};
  ASSERT_EQ(stat(open_config.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The target is by now this account's own file with mode 0600 and has just been read without
  // trouble, so the refusal can come only from the link.
  std::string link = dir.join("link");
  ASSERT_EQ(symlink(open_config.c_str(), link.c_str()), 0);
  Settings via_link;
  EXPECT_TRUE(via_link.load_private(link).refused.has_value());
  EXPECT_FALSE(via_link.has("A"));

  std::string theirs = dir.write("theirs", "B=2\n");
  // This stays last because the skip leaves the test at once; the narrowing and link checks above
  // have then already run without root.
  if (chown(theirs.c_str(), 4321, 4321) != 0) GTEST_SKIP() << "needs root to give a file away";
  Settings foreign;
  Loaded refused = foreign.load_private(theirs);
  ASSERT_TRUE(refused.refused.has_value());
  EXPECT_NE(refused.refused->find("uid 4321"), std::string::npos);
  EXPECT_FALSE(foreign.has("B"));
}

// Two drives whose own ".env" files name different keys sign their requests each with its own key:
// a loopback server records the Authorization header of what each client sends.
TEST(EnvSettings, TwoDrivesSignWithTheirOwnKeys) {
  httplib::Server server;
  // The server runs its handlers on threads of its own, so the list is locked while it is written.
  std::mutex mu;
  std::vector<std::string> seen;
  server.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(mu);
    seen.push_back(req.get_header_value("Authorization"));
    res.status = 404;
    res.set_content("<Error><Code>NoSuchKey</Code></Error>", "application/xml");
  });
  // Binding comes before listening because the config file written below needs the port number.
  int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { server.listen_after_bind(); });
  (void)pelk::testing::eventually([&] { return server.is_running(); });

  testing::TempDir dir;
  Settings base = Settings::from_pairs({});
  base.load_private(dir.write("config", "PELKOS_R2_ENDPOINT=127.0.0.1:" + std::to_string(port) +
                                            "\nPELKOS_R2_BUCKET=b\n"));
  dir.write("one/.env", "PELKOS_R2_ACCESS_KEY_ID=key-one\nPELKOS_R2_SECRET_ACCESS_KEY=s1\n");
  dir.write("two/.env", "export PELKOS_R2_ACCESS_KEY_ID=key-two\nPELKOS_R2_SECRET_ACCESS_KEY='s2'\n");
  // The drives take turns, and each get waits for its 404, so seen[0] belongs to "one" and seen[1]
  // to "two".
  for (const char* drive : {"one", "two"}) {
    Settings settings = base.for_drive(dir.join(drive)).first;
    auto client = s3::R2::from_settings([&](std::string_view name) { return settings.get(name); });
    ASSERT_TRUE(client.ok()) << client.error().text();
    EXPECT_FALSE(client->get("k", 100).ok());
  }
  // Joining after the stop means no handler can still be writing, which is why seen is read below
  // without the lock.
  server.stop();
  serving.join();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].find("Credential=key-one/"), std::string::npos) << seen[0];
  EXPECT_NE(seen[1].find("Credential=key-two/"), std::string::npos) << seen[1];
}

}  // namespace
}  // namespace pelk::env
