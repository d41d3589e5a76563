/*
 * Checks typed reads, writes, file locking, torn files and change delivery of Defaults against
 * real files in a temporary folder. Reads are compared as text: expectReads asks each typed reader
 * for one key and matches the answers to a ReadRow, so a value that also answers as a wrong type
 * fails like a missing one. What was written is mostly read back through another Defaults on the
 * same path, which starts without a table and has to parse the file. The later tests add child
 * processes, a log capture and a Qt event loop.
 */
#include "platform/desktop/defaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <cstdint>
#include <limits>
#include <thread>

#include "platform/desktop/defaults_notifier.h"
#include "platform/desktop/testing/log_capture.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::desktop {
namespace {

// What each typed read of one key answers, "-" for none.
struct ReadRow {
  const char* key;
  const char* as_bool;
  const char* as_int;
  const char* as_double;
  const char* as_text;
  // Lists and dictionaries are checked for presence only; the test compares their contents
  // separately.
  bool is_list;
  bool is_dict;
};

std::string show(const std::optional<bool>& v) { return v ? (*v ? "true" : "false") : "-"; }
std::string show(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "-"; }
std::string show(const std::optional<double>& v) {
  if (!v) return "-";
  char b[64];
  // Seventeen significant digits tell any two doubles apart, while whole ones still print short:
  // 1.0 gives "1" and 1.5e3 gives "1500".
  std::snprintf(b, sizeof b, "%.17g", *v);
  return b;
}
// A stored text "-" would look like none, so no row may use it; an empty text shows as "" and
// stays distinct.
std::string show(const std::optional<std::string>& v) { return v ? *v : "-"; }

// The checks do not stop the test, and each names its key, so one bad row does not hide the
// others.
void expectReads(const Defaults& d, const ReadRow& r) {
  EXPECT_EQ(show(d.boolValue(r.key)), r.as_bool) << r.key;
  EXPECT_EQ(show(d.int64Value(r.key)), r.as_int) << r.key;
  EXPECT_EQ(show(d.doubleValue(r.key)), r.as_double) << r.key;
  EXPECT_EQ(show(d.textValue(r.key)), r.as_text) << r.key;
  EXPECT_EQ(d.listValue(r.key).has_value(), r.is_list) << r.key;
  EXPECT_EQ(d.dictionaryValue(r.key).has_value(), r.is_dict) << r.key;
}

TEST(Defaults, ReadsEachValueOnlyAsItsOwnType) {
  pelk::testing::TempDir dir;
  std::string path = dir.join("defaults.json");
  ASSERT_TRUE(platform::replace_file(path, R"({
    "flag": true, "off": false, "textTrue": "true", "one": 1, "wholeDouble": 1.0, "thousand": 1.5e3,
    "max": 9223372036854775807, "min": -9223372036854775808,
    "over": 9223372036854775808, "under": -9223372036854775809,
    "half": 0.5, "name": "Alpha", "empty": "", "nothing": null,
    "list": [1, "a", true, 0.5], "dict": {"k": 2.5}, "nested": [[1]], "nestedDict": {"k": {"j": 1}},
    "listWithNull": [1, null]
  })"));
  // "over" is int64's maximum plus one and "under" its minimum minus one, so both can only be
  // doubles. "max" read as a double rounds up to the same value as "over", which is why the two
  // rows show the same digits.
  const ReadRow in_file[] = {
      {"flag", "true", "-", "-", "-", false, false},
      {"off", "false", "-", "-", "-", false, false},
      {"textTrue", "-", "-", "-", "true", false, false},
      {"one", "-", "1", "1", "-", false, false},
      {"wholeDouble", "-", "-", "1", "-", false, false},
      {"thousand", "-", "-", "1500", "-", false, false},
      {"max", "-", "9223372036854775807", "9.2233720368547758e+18", "-", false, false},
      {"min", "-", "-9223372036854775808", "-9.2233720368547758e+18", "-", false, false},
      {"over", "-", "-", "9.2233720368547758e+18", "-", false, false},
      {"under", "-", "-", "-9.2233720368547758e+18", "-", false, false},
      {"half", "-", "-", "0.5", "-", false, false},
      {"name", "-", "-", "-", "Alpha", false, false},
      {"empty", "-", "-", "-", "", false, false},
      {"nothing", "-", "-", "-", "-", false, false},
      {"absent", "-", "-", "-", "-", false, false},
      {"list", "-", "-", "-", "-", true, false},
      {"dict", "-", "-", "-", "-", false, true},
      {"nested", "-", "-", "-", "-", false, false},
      {"nestedDict", "-", "-", "-", "-", false, false},
      {"listWithNull", "-", "-", "-", "-", false, false},
  };
  Defaults d(path);
  for (const auto& r : in_file) expectReads(d, r);
  // Variants are equal only when they hold the same alternative, so this also proves that 1 came
  // back as an int64_t and not as a double or a bool.
  EXPECT_EQ(*d.listValue("list"), (DefaultList{int64_t{1}, std::string("a"), true, 0.5}));
  EXPECT_EQ(*d.dictionaryValue("dict"), (DefaultDictionary{{"k", 2.5}}));

  // A write rewrites the whole file: every value above must keep its type through it, and a double
  // without a fraction must go out as a double.
  ASSERT_TRUE(d.set("wroteWholeDouble", 1.0));
  ASSERT_TRUE(d.set("wroteThousand", 1.5e3));
  ASSERT_TRUE(d.set("wroteTextTrue", std::string("true")));
  const ReadRow written[] = {
      {"wroteWholeDouble", "-", "-", "1", "-", false, false},
      {"wroteThousand", "-", "-", "1500", "-", false, false},
      {"wroteTextTrue", "-", "-", "-", "true", false, false},
  };
  Defaults reread(path);
  // The rewrite drops the null and nested values, because the table never held them; their rows
  // still match, since those keys answered none before as well.
  for (const auto& r : in_file) expectReads(reread, r);
  for (const auto& r : written) expectReads(reread, r);
  EXPECT_EQ(*reread.listValue("list"), (DefaultList{int64_t{1}, std::string("a"), true, 0.5}));
  EXPECT_EQ(*reread.dictionaryValue("dict"), (DefaultDictionary{{"k", 2.5}}));
}

TEST(Defaults, WritesRoundTripInAPrivateFile) {
  pelk::testing::TempDir dir;
  std::string path = dir.join("defaults.json");
  Defaults d(path);
  const int64_t max = std::numeric_limits<int64_t>::max();
  const int64_t min = std::numeric_limits<int64_t>::min();
  ASSERT_TRUE(d.set("max", max));
  ASSERT_TRUE(d.set("min", min));
  ASSERT_TRUE(d.set("tenth", 0.1));
  ASSERT_TRUE(d.set("flag", true));
  ASSERT_TRUE(d.set("name", std::string("Zoë \"quoted\"")));
  ASSERT_TRUE(d.set("notUtf8", std::string("a\xff" "z")));
  ASSERT_TRUE(d.set("list", DefaultList{std::string("x"), int64_t{-3}}));
  ASSERT_TRUE(d.set("dict", DefaultDictionary{{"a", false}}));
  // Refused before the file is touched, so the key must be absent in the reads below too.
  EXPECT_FALSE(d.set("bad", std::numeric_limits<double>::infinity()));

  Defaults other(path);
  EXPECT_EQ(other.int64Value("max"), max);
  EXPECT_EQ(other.int64Value("min"), min);
  EXPECT_EQ(other.doubleValue("tenth"), 0.1);
  EXPECT_EQ(other.boolValue("flag"), true);
  EXPECT_EQ(other.textValue("name"), "Zoë \"quoted\"");
  EXPECT_EQ(other.textValue("notUtf8"), "a\uFFFDz");  // the bad byte is replaced, not refused
  EXPECT_EQ(other.listValue("list"), (DefaultList{std::string("x"), int64_t{-3}}));
  EXPECT_EQ(other.dictionaryValue("dict"), (DefaultDictionary{{"a", false}}));
  EXPECT_FALSE(other.doubleValue("bad"));

  ASSERT_TRUE(d.remove("flag"));
  ASSERT_TRUE(d.remove("flag"));
  // `other` already holds a parsed table with flag in it. It sees the removal only because the
  // file put in place no longer matches the identity (device, inode, size, time) it remembered.
  EXPECT_FALSE(other.boolValue("flag"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Defaults, TwoProcessesWritingAtOnceKeepEachOthersKeys) {
  pelk::testing::TempDir dir;
  std::string path = dir.join("defaults.json");
  constexpr int kKeys = 200;
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    // Each child makes its own Defaults after the fork, so the two share nothing but the files.
    // They leave through _exit so that no destructor copied from the parent runs in them, the one
    // of `dir` included.
    children[p] = ::fork();
    ASSERT_GE(children[p], 0);
    if (children[p] == 0) {
      Defaults d(path);
      for (int i = 0; i < kKeys; ++i) {
        // Each set replaces the whole file, so 400 replacements compete here. If a writer started
        // from the table it saw earlier instead of re-reading under the lock, it would wipe out
        // keys the other had just added.
        if (!d.set("p" + std::to_string(p) + "." + std::to_string(i), int64_t{i})) ::_exit(1);
      }
      ::_exit(0);
    }
  }
  for (pid_t c : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(c, &status, 0), c);
    // Checked before counting, so that a set that failed in a child is not taken for a lost key.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Defaults d(path);
  int found = 0;
  // An empty optional never equals i, so a lost key adds 0, as does a wrong value.
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < kKeys; ++i) found += d.int64Value("p" + std::to_string(p) + "." + std::to_string(i)) == i;
  EXPECT_EQ(found, 2 * kKeys);
}

TEST(Defaults, ATornFileReadsAsEmptyWithOneLogLine) {
  pelk::testing::TempDir dir;
  std::string path = dir.join("defaults.json");
  // The text is cut inside the second value, after 26 bytes. "flag" is complete before the cut and
  // still has to read as none: nothing is salvaged from a torn file. The parser counts the end of
  // input as byte 27, which the log line limits to 26.
  ASSERT_TRUE(platform::replace_file(path, R"({"flag": true, "name": "Al)"));
  testing::LogCapture capture;
  Defaults d(path);
  EXPECT_FALSE(d.boolValue("flag"));
  EXPECT_FALSE(d.textValue("name"));
  // Two reads give one line because the second finds the file unchanged and returns the empty
  // table without parsing again.
  EXPECT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.matching("is not whole (it stops being JSON at byte 26 of 26)").size(), 1u);

  // Writing over it starts from the empty defaults it read as.
  ASSERT_TRUE(d.set("after", true));
  EXPECT_EQ(Defaults(path).boolValue("after"), true);
  EXPECT_FALSE(Defaults(path).boolValue("flag"));
  // Still one line: set found the torn file unchanged and did not parse it again, and the file it
  // wrote is whole.
  EXPECT_EQ(capture.lines().size(), 1u);
}

TEST(Defaults, ChangesArriveOnTheGuiThread) {
  int argc = 1;
  char name[] = "desktop_tests";
  char* argv[] = {name, nullptr};
  // The application keeps references to argc and argv, so they are locals that outlive it. Without
  // it there would be no event loop to deliver the queued signals.
  QCoreApplication app(argc, argv);
  pelk::testing::TempDir dir;
  Defaults d(dir.join("defaults.json"));
  // Declared after `d` and so destroyed first, while its destructor can still clear the handler in
  // `d`.
  DefaultsNotifier notifier(d);
  QStringList keys;
  bool on_gui_thread = true;
  // Connected without a receiver object, the lambda runs directly on the thread that emits, which
  // is the very thing on_gui_thread records.
  QObject::connect(&notifier, &DefaultsNotifier::changed, [&](const QString& key) {
    keys << key;
    on_gui_thread = on_gui_thread && QThread::currentThread() == app.thread();
  });
  std::thread writer([&] { ASSERT_TRUE(d.set("fromWorker", int64_t{1})); });
  // Joining before the next set fixes the order in which the two signals are queued, and so the
  // order expected in keys.
  writer.join();
  ASSERT_TRUE(d.set("fromGui", true));
  EXPECT_TRUE(keys.isEmpty());  // queued, not called inside set
  // The loop ends as soon as both keys arrive; the limit turns a lost signal into a failed check
  // instead of a hang.
  QDeadlineTimer guard(60000);
  while (keys.size() < 2 && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(keys, (QStringList{"fromWorker", "fromGui"}));
  EXPECT_TRUE(on_gui_thread);
}

}  // namespace
}  // namespace pelk::desktop
