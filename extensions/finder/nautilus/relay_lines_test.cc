// The module's and pelk-finder's lines: how arriving bytes become messages, and which messages
// cannot be written.
#include "extensions/finder/nautilus/relay_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Frees the reader even when a failed ASSERT returns from the test early.
struct ReaderDeleter {
  void operator()(PelkRelayReader* reader) const { pelk_relay_reader_free(reader); }
};
using Reader = std::unique_ptr<PelkRelayReader, ReaderDeleter>;
using Message = std::vector<std::string>;

// Takes whole lines until the reader answers NULL, which means either that none is left or that
// the reader is spent; callers tell the two apart with another feed. Each field array belongs to
// the caller, so it is copied and then freed here.
std::vector<Message> drain(PelkRelayReader* reader) {
  std::vector<Message> out;
  while (char** fields = pelk_relay_reader_next(reader)) {
    Message m;
    for (char** f = fields; *f != nullptr; ++f) m.emplace_back(*f);
    g_strfreev(fields);
    out.push_back(m);
  }
  return out;
}

TEST(RelayLines, BytesBecomeMessagesWhateverTheReadsLookLike) {
  // The escaped tab (%09) must arrive as these three characters: the reader splits on real tabs
  // and decodes nothing.
  const std::string uri = "smb://127.0.0.1:14459/drive/Q3%09report.pdf";
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::vector<Message> messages;
  };
  const std::vector<Case> cases = {
      {"one line", {"badge\t" + uri + "\tcloud\n"}, {{"badge", uri, "cloud"}}},
      {"split mid-field and mid-separator", {"bad", "ge\t" + uri, "\t", "pinned\n"}, {{"badge", uri, "pinned"}}},
      {"several in one read, the tail held", {"a\n\nb\t1\nc"}, {{"a"}, {"b", "1"}}},
      // An empty identifier is the message that removes ours: the last field must survive.
      {"an empty last field is kept", {"badge\t" + uri + "\t\n"}, {{"badge", uri, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reader reader(pelk_relay_reader_new());
    std::vector<Message> got;
    for (const std::string& r : c.reads) {
      ASSERT_TRUE(pelk_relay_reader_feed(reader.get(), r.data(), r.size()));
      // Draining after each read, not once at the end, makes the reader resume from an unfinished
      // line it has already searched, as it does in the running program.
      for (Message& m : drain(reader.get())) got.push_back(m);
    }
    EXPECT_EQ(got, c.messages);
  }
}

TEST(RelayLines, ABrokenPeerSpendsTheReader) {
  {
    SCOPED_TRACE("an unfinished line at the limit is still held; one byte more is refused");
    Reader reader(pelk_relay_reader_new());
    const std::string full(PELK_RELAY_MAX_LINE, 'x');
    ASSERT_TRUE(pelk_relay_reader_feed(reader.get(), full.data(), full.size()));
    // The held line is now 65,537 bytes, one over the limit. The line end fed next would have
    // completed it, but a spent reader takes nothing more and hands out nothing.
    EXPECT_FALSE(pelk_relay_reader_feed(reader.get(), "x", 1));
    EXPECT_FALSE(pelk_relay_reader_feed(reader.get(), "\n", 1));
    EXPECT_TRUE(drain(reader.get()).empty());
  }
  {
    SCOPED_TRACE("many whole lines in one read do not count against the limit");
    Reader reader(pelk_relay_reader_new());
    std::string many;
    while (many.size() <= 2 * PELK_RELAY_MAX_LINE) many += "badge\tfile:///a\tcloud\n";
    ASSERT_TRUE(pelk_relay_reader_feed(reader.get(), many.data(), many.size()));
    // Each line is 22 bytes (5 + 1 + 9 + 1 + 5 + 1). The loop stops at 5,958 lines, 131,076 bytes,
    // the first size above twice the limit.
    EXPECT_EQ(drain(reader.get()).size(), many.size() / 22);
  }
  {
    SCOPED_TRACE("a NUL inside a line");
    Reader reader(pelk_relay_reader_new());
    // The explicit length is needed because construction from a plain C string would stop at the
    // NUL.
    const std::string bytes("ok\nbadge\tfile:///a\0\tcloud\nlater\n", 31);
    ASSERT_TRUE(pelk_relay_reader_feed(reader.get(), bytes.data(), bytes.size()));
    // The feed itself succeeds, since NULs are looked for only when a line is taken. The line
    // before the bad one is still delivered; what follows it is not.
    EXPECT_EQ(drain(reader.get()), (std::vector<Message>{{"ok"}}));
    EXPECT_FALSE(pelk_relay_reader_feed(reader.get(), "x\n", 2));
  }
}

TEST(RelayLines, OnlyMessagesThatReadBackTheSameAreWritten) {
  struct Case {
    std::vector<const char*> fields;
    const char* line;  // nullptr: refused
  };
  const std::vector<Case> cases = {
      {{"request", "file:///run/pelk/a.txt"}, "request\tfile:///run/pelk/a.txt\n"},
      {{"badge", "file:///a", ""}, "badge\tfile:///a\t\n"},
      {{"badge", "file:///a\tb", "cloud"}, nullptr},
      {{"badge", "file:///a\nroots", "cloud"}, nullptr},
      {{"badge", "file:///a\r", "cloud"}, nullptr},
      {{}, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<const char*> fields = c.fields;
    // The terminator goes on a copy, so that c.fields still holds just the message for the
    // comparison after reading back.
    fields.push_back(nullptr);
    char* line = pelk_relay_format(fields.data());
    if (c.line == nullptr) {
      EXPECT_EQ(line, nullptr);
      continue;
    }
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, c.line);
    Reader reader(pelk_relay_reader_new());
    ASSERT_TRUE(pelk_relay_reader_feed(reader.get(), line, strlen(line)));
    // Reading the line back must give the same fields, including the empty last one of the second
    // case.
    EXPECT_EQ(drain(reader.get()), (std::vector<Message>{Message(c.fields.begin(), c.fields.end())}));
    g_free(line);
  }
}

}  // namespace
