/*
 * Checks the duration readers and the index write against movie boxes assembled byte by byte.
 * Small helpers append big-endian fields, build a header from them and wrap it in boxes. Buffer
 * cases go straight to movie_seconds, while file cases are written to a temporary directory and
 * read back through a descriptor. The last test records into a small SQLite table and compares
 * both the stored column and the text on stderr.
 */
#include "daemon/core/fetch/opening/movie.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::opening {
namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
void put64(Bytes& b, uint64_t v) {
  put32(b, static_cast<uint32_t>(v >> 32));
  put32(b, static_cast<uint32_t>(v));
}
void put_text(Bytes& b, const char* s) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(s[i]));
}

// "mvhd", a version byte and flags, then the version's times, timescale and duration.
Bytes mvhd(uint8_t version, uint32_t timescale, uint64_t duration) {
  // The result is 24 bytes long for version 0 and 36 for version 1. No box size precedes the tag,
  // because the search looks for the tag alone. Any version other than 1 gets the short layout,
  // with the duration cut to 32 bits.
  Bytes b;
  put_text(b, "mvhd");
  b.push_back(version);
  b.insert(b.end(), 3, 0);
  if (version == 1) {
    put64(b, 0);
    put64(b, 0);
    put32(b, timescale);
    put64(b, duration);
  } else {
    put32(b, 0);
    put32(b, 0);
    put32(b, timescale);
    put32(b, static_cast<uint32_t>(duration));
  }
  return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    for (uint8_t c : p) out.push_back(c);
  return out;
}

Bytes box(const char* type, const Bytes& body) {
  Bytes b;
  // The size field counts its own 8-byte header: a 24-byte body gives 32.
  put32(b, static_cast<uint32_t>(8 + body.size()));
  put_text(b, type);
  for (uint8_t c : body) b.push_back(c);
  return b;
}

TEST(MovieSeconds, SearchOfABuffer) {
  Bytes v1_short = mvhd(1, 1000, 5000);
  // A full version 1 header has 32 bytes after the tag; keeping 31 cuts off the last byte of the
  // duration.
  v1_short.resize(4 + 31);
  struct Case {
    const char* name;
    Bytes bytes;
    std::optional<double> want;
  };
  // Both bounds are inclusive: 1/10 = 0.1 and 360,000/1 pass, while 50/1000 = 0.05 and 400,000/1
  // do not. The version 2 row carries the numbers of the 120 s row, so it would yield 120 if the
  // version byte were ignored. Where two headers follow each other, the zero timescale of the
  // first sends the search on to 900,000/90,000 = 10.
  const std::vector<Case> cases = {
      {"version 0", mvhd(0, 600, 72'000), 120.0},
      {"version 1", mvhd(1, 1000, 7'200'000), 7200.0},
      {"behind other bytes", cat({Bytes(37, 'x'), mvhd(0, 600, 72'000)}), 120.0},
      {"timescale 0 and nothing after", mvhd(0, 0, 72'000), std::nullopt},
      {"timescale 0, a good header after", cat({mvhd(0, 0, 72'000), mvhd(0, 90'000, 900'000)}), 10.0},
      {"version 1 with 31 bytes after the tag", v1_short, std::nullopt},
      {"version 2", mvhd(2, 600, 72'000), std::nullopt},
      {"0.05 s", mvhd(0, 1000, 50), std::nullopt},
      {"400,000 s", mvhd(0, 1, 400'000), std::nullopt},
      {"0.1 s", mvhd(0, 10, 1), 0.1},
      {"360,000 s", mvhd(0, 1, 360'000), 360'000.0},
      {"tag at the very end", cat({Bytes(10, 0), Bytes{'m', 'v', 'h', 'd'}}), std::nullopt},
      {"three bytes", Bytes{'m', 'v', 'h'}, std::nullopt},
      {"no tag", Bytes(100, 0), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = movie_seconds(c.bytes);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.want);
    }
  }
}

class FileMovieSeconds : public ::testing::Test {
 protected:
  std::optional<double> of(const Bytes& bytes) {
    // The counter gives each call its own file name within the fixture's directory.
    const std::string path = dir_.write("f" + std::to_string(n_++), std::string(bytes.begin(), bytes.end()));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    auto s = file_movie_seconds(fd);
    ::close(fd);
    return s;
  }
  pelk::testing::TempDir dir_{"movie"};
  int n_ = 0;
};

TEST_F(FileMovieSeconds, WalksTopLevelBoxes) {
  // The 8 zero bytes put the tag away from the start of the body, so the movie box has to be
  // searched, not read at a fixed place.
  const Bytes moov = box("moov", cat({Bytes(8, 0), mvhd(0, 600, 72'000)}));
  Bytes others;
  // These 63 boxes take loop passes 0 to 62 of the walk, so a movie box behind them is met on pass
  // 63, the last one. One more box in front pushes it out of reach.
  for (int i = 0; i < 63; ++i) others = cat({others, box("free", Bytes(4, 0))});
  Bytes wide;  // a box with a 64-bit size
  put32(wide, 1);
  put_text(wide, "mdat");
  // A 64-bit size counts the whole 16-byte header, so the next box starts 116 bytes on.
  put64(wide, 16 + 100);
  wide.insert(wide.end(), 100, 0);
  Bytes to_end;  // size 0: runs to the end of the file
  put32(to_end, 0);
  put_text(to_end, "moov");
  // With size 0 the walk takes what is left of the file, here 8 + 24 = 32 bytes, and 1,200/600
  // gives 2 s.
  to_end = cat({to_end, mvhd(0, 600, 1'200)});
  Bytes too_big;
  put32(too_big, 1'000'000);
  put_text(too_big, "ftyp");

  struct Case {
    const char* name;
    Bytes bytes;
    std::optional<double> want;
  };
  // A bad size ends the walk even when a good movie box follows: 1,000,000 exceeds the file, and 4
  // is less than the 8-byte header that holds it.
  const std::vector<Case> cases = {
      {"moov after ftyp", cat({box("ftyp", Bytes(12, 0)), moov}), 120.0},
      {"moov as the 64th box", cat({others, moov}), 120.0},
      {"moov as the 65th box", cat({others, box("free", {}), moov}), std::nullopt},
      {"a 64-bit size is followed", cat({wide, moov}), 120.0},
      {"a size-0 moov runs to the end", cat({box("ftyp", {}), to_end}), 2.0},
      {"first box beyond the file", cat({too_big, moov}), std::nullopt},
      {"a size below its header", cat({Bytes{0, 0, 0, 4, 'f', 'r', 'e', 'e'}, moov}), std::nullopt},
      {"no moov", box("ftyp", Bytes(12, 0)), std::nullopt},
      {"empty file", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(of(c.bytes), c.want);
  }
}

TEST(FileMovieSecondsRead, UnreadableFileGivesNone) { EXPECT_EQ(file_movie_seconds(-1), std::nullopt); }

TEST(RecordMovieSeconds, WritesOnlyTheInstalledGeneration) {
  pelk::testing::TempDir dir("movie-index");
  auto conn = sql::Conn::open(dir.join("index.sqlite"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(conn.ok());
  // Row 5 is a file at generation 3; row 6 differs only in dir = 1, which the update's condition
  // excludes.
  ASSERT_TRUE(conn->exec("CREATE TABLE files (id INTEGER PRIMARY KEY, dir INTEGER, generation INTEGER, "
                         "movie_seconds REAL); INSERT INTO files VALUES (5, 0, 3, NULL), (6, 1, 3, NULL)")
                  .ok());
  const Bytes movie = box("moov", mvhd(0, 600, 72'000));
  const std::string path = dir.write("clip.mov", std::string(movie.begin(), movie.end()));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);

  struct Case {
    const char* name;
    int64_t id, generation;
    std::optional<double> stored;
    std::string log;
  };
  // The successful case comes last because the first one expects row 5 to be still NULL.
  const std::vector<Case> cases = {
      {"generation changed", 5, 4, std::nullopt,
       "pelkos-core: clip.mov: its duration (120.00 s) was not recorded: the file changed after this save "
       "installed it; its first open will fetch the head in two waves\n"},
      {"a folder row is never written", 6, 3, std::nullopt,
       "pelkos-core: clip.mov: its duration (120.00 s) was not recorded: the file changed after this save "
       "installed it; its first open will fetch the head in two waves\n"},
      {"installed generation", 5, 3, 120.0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pelk::testing::StderrCapture err;
    // One descriptor serves every case, since the reader works at explicit positions and does not
    // depend on the file offset.
    record_movie_seconds_on(*conn, c.id, c.generation, "clip.mov", fd);
    EXPECT_EQ(err.text(), c.log);
    auto s = conn->prepare("SELECT movie_seconds FROM files WHERE id = ?1");
    ASSERT_TRUE(s.ok());
    s->bind(1, c.id);
    ASSERT_TRUE(s->step().value());
    EXPECT_EQ(s->is_null(0) ? std::nullopt : std::optional<double>(s->real(0)), c.stored);
  }

  // A failing statement is logged with the engine's words, and nothing is returned.
  ASSERT_TRUE(conn->exec("DROP TABLE files").ok());
  pelk::testing::StderrCapture err;
  // The duration is still read from the open file, so the failure arises in the update itself and
  // takes the log branch that carries the database error.
  record_movie_seconds_on(*conn, 5, 3, "clip.mov", fd);
  EXPECT_EQ(err.text().rfind("pelkos-core: clip.mov: its duration (120.00 s) was not recorded (", 0), 0u) << err.text();
  EXPECT_NE(err.text().find("no such table: files"), std::string::npos) << err.text();
  EXPECT_NE(err.text().find("); its first open will fetch the head in two waves\n"), std::string::npos);
  ::close(fd);
}

}  // namespace
}  // namespace pelk::opening
