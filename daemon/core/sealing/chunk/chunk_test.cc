/*
 * Checks where the chunker cuts, from the constant tables up to ranges of a real file. Generated
 * bytes are fed through readers that return short reads or fail part way, and the resulting
 * offsets and lengths are compared. The helper that collects cuts also compares each chunk's bytes
 * with the source, so the tests built on it check content too. The later tests cut ranges of an
 * open file and expect the same cuts as the stream gives.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "daemon/core/sealing/chunk/block.h"
#include "daemon/core/sealing/chunk/chunker.h"
#include "daemon/core/sealing/chunk/gear.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::chunk {
namespace {

using platform::Bytes;

// An xorshift generator: the same seed gives the same bytes, and the fixed cut list below depends
// on that. Adding 1 keeps seed 0 from starting at zero, a state xorshift never leaves. The last
// copy is shortened, so for n = 10 the second round writes 2 bytes.
Bytes random_bytes(size_t n, uint64_t seed) {
  Bytes b(n);
  uint64_t x = seed * 0x9E3779B97F4A7C15ULL + 1;
  for (size_t i = 0; i < n; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(b.data() + i, &x, std::min<size_t>(8, n - i));
  }
  return b;
}

// Gives the bytes back in reads of a fixed odd size, as a pipe or buffered reader might.
class MemoryReader : public Reader {
 public:
  // Keeps a reference, so the bytes must outlive the reader.
  MemoryReader(const Bytes& bytes, size_t step) : bytes_(bytes), step_(step) {}
  IoResult<size_t> read(std::span<uint8_t> buffer) override {
    // Once all bytes are given this is 0, which tells the chunker that the stream has ended.
    size_t n = std::min({buffer.size(), step_, bytes_.size() - pos_});
    if (n > 0) std::memcpy(buffer.data(), bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const Bytes& bytes_;
  size_t step_;
  size_t pos_ = 0;
};

// Gives good bytes until `fail_at`, then an error.
class FailingReader : public Reader {
 public:
  explicit FailingReader(size_t fail_at) : fail_at_(fail_at) {}
  IoResult<size_t> read(std::span<uint8_t> buffer) override {
    // The read that reaches the limit is shortened and succeeds; the error comes on the one after
    // it. This reader never reports a normal end.
    if (given_ >= fail_at_) return Err(IoError::from_errno("read", EIO));
    size_t n = std::min(buffer.size(), fail_at_ - given_);
    std::memset(buffer.data(), 0x5a, n);
    given_ += n;
    return n;
  }

 private:
  size_t fail_at_;
  size_t given_ = 0;
};

struct CutAt {
  uint64_t offset;
  uint32_t len;
  bool operator==(const CutAt&) const = default;
};

// The default step is one more than 65536, so read boundaries drift against power-of-two sizes
// instead of lining up with them.
std::vector<CutAt> cuts_of(const Bytes& bytes, size_t step = 65537) {
  MemoryReader r(bytes, step);
  auto chunks = split_stream(r, kSizes.minimum, kSizes.average, kSizes.maximum).value();
  std::vector<CutAt> out;
  for (const auto& c : chunks) {
    EXPECT_EQ(c.len, c.bytes.size());
    EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<ptrdiff_t>(c.offset)));
    out.push_back({c.offset, c.len});
  }
  return out;
}

std::vector<Block> blocks_of(const Bytes& bytes) {
  std::vector<Block> out;
  for (const auto& c : cuts_of(bytes)) {
    out.push_back({cipher::block_hash(std::span<const uint8_t>(bytes).subspan(c.offset, c.len)), c.offset, c.len});
  }
  return out;
}

// Each entry is the first 8 bytes, read big-endian, of the MD5 of 64 copies of its index. kGearLs
// holds the same entries shifted left by one, and the two Ls masks are shifted the same way.
TEST(GearTable, IsTheStandardUnseededTable) {
  EXPECT_EQ(kGear[0], 0x3b5d3c7d207e37dcULL);
  EXPECT_EQ(kGear[1], 0x784d68ba91123086ULL);
  EXPECT_EQ(kGear[255], 0xaabd2b2a451504e1ULL);
  for (size_t i = 0; i < 256; ++i) {
    Bytes sixty_four(64, static_cast<uint8_t>(i));
    Bytes md5 = platform::md5(sixty_four);
    uint64_t want = 0;
    for (int k = 0; k < 8; ++k) want = (want << 8) | md5[static_cast<size_t>(k)];
    ASSERT_EQ(kGear[i], want) << "entry " << i;
    ASSERT_EQ(kGearLs[i], want << 1) << "entry " << i;
  }
  EXPECT_EQ(kMaskSLs, 0x0000d91707537000ULL << 1);
  EXPECT_EQ(kMaskLLs, 0x0000d90703537000ULL << 1);
}

// Zeros offer no cut point, so blocks run to the maximum: 10 MiB gives ten blocks of 1 MiB. One
// byte past the maximum leaves a block of 1, since the end of the stream may fall below the
// minimum.
TEST(Cutting, SizesAtTheEdges) {
  struct Case {
    const char* what;
    size_t size;
    std::vector<uint32_t> lens;
  };
  const std::vector<Case> cases = {
      {"empty stream", 0, {}},
      {"one byte", 1, {1}},
      {"exactly the minimum", 131072, {131072}},
      {"ten MiB of zeros", 10 << 20, std::vector<uint32_t>(10, 1 << 20)},
      {"one byte past the maximum", (1 << 20) + 1, {1 << 20, 1}},
  };
  for (const auto& c : cases) {
    Bytes zeros(c.size, 0);
    std::vector<uint32_t> lens;
    for (const auto& cut : cuts_of(zeros)) lens.push_back(cut.len);
    EXPECT_EQ(lens, c.lens) << c.what;
  }
}

// Cut points decide which blocks two Macs share: the cuts of fixed bytes, found once by this code,
// are held fixed. A change here is a format break, not a test update.
TEST(Cutting, FixedBytesCutWhereTheyAlwaysHave) {
  Bytes data = random_bytes(8 << 20, 1);
  std::vector<uint32_t> lens;
  for (const auto& c : cuts_of(data)) lens.push_back(c.len);
  EXPECT_EQ(lens, (std::vector<uint32_t>{151122, 395722, 257437, 426759, 179925, 381511, 411662, 622214, 452951,
                                         441075, 298048, 324541, 345460, 148418, 286453, 395737, 428183, 319796,
                                         201550, 232827, 301728, 362234, 334649, 657093, 31513}));
}

TEST(Cutting, RandomContentStaysWithinBoundsAndIsRepeatable) {
  Bytes data = random_bytes(24 << 20, 1);
  auto cuts = cuts_of(data);
  ASSERT_GT(cuts.size(), 10u);
  uint64_t next = 0;
  for (size_t i = 0; i < cuts.size(); ++i) {
    EXPECT_EQ(cuts[i].offset, next);
    EXPECT_LE(cuts[i].len, kSizes.maximum);
    // The last block is exempt because it ends with the data and not at a chosen cut.
    if (i + 1 < cuts.size()) {
      EXPECT_GE(cuts[i].len, kSizes.minimum) << "block " << i;
    }
    next += cuts[i].len;
  }
  EXPECT_EQ(next, data.size());
  EXPECT_EQ(cuts_of(data, 1 << 20), cuts) << "read sizes must not move cuts";
  EXPECT_EQ(cuts_of(data, 4093), cuts);
}

TEST(Cutting, AnInsertedByteDisturbsAtMostTheFirstTwoBlocks) {
  Bytes data = random_bytes(64 << 20, 2);
  auto before = blocks_of(data);
  // Offset 5000 lies inside the first block, which is at least 131072 bytes long. Cutting should
  // then fall back into step with the old cut points.
  data.insert(data.begin() + 5000, 0x42);
  auto after = blocks_of(data);
  ASSERT_GT(after.size(), 2u);
  // Every block past the first two is one the old cutting already had, at the old place plus one.
  size_t shift = before.size() - after.size();
  // If the insertion added a block, the unsigned shift wraps round, and adding i wraps it back:
  // with one block more, i = 2 is compared with old block 1.
  for (size_t i = 2; i < after.size(); ++i) {
    ASSERT_LT(i + shift, before.size());
    EXPECT_EQ(after[i].hash, before[i + shift].hash) << "block " << i;
    EXPECT_EQ(after[i].offset, before[i + shift].offset + 1) << "block " << i;
  }
}

TEST(Cutting, ReadErrorsEndTheCutting) {
  // Constant bytes are cut at the maximum, so three full 1 MiB chunks exist when the read fails.
  FailingReader whole(3 << 20);
  auto r = split_stream(whole, kSizes.minimum, kSizes.average, kSizes.maximum);
  ASSERT_FALSE(r.ok()) << "chunks cut before the error are dropped, not answered";
  EXPECT_EQ(r.error().code, EIO);

  // The error comes 500000 bytes into a fourth chunk. Those bytes must not come out as a short
  // last block, since the stream did not really end there.
  FailingReader stepwise((3 << 20) + 500000);
  Stream s;
  size_t chunks = 0;
  // Three outcomes are told apart: a chunk, an error held as an item, and an empty optional for
  // the end.
  std::optional<IoResult<Chunk>> item;
  while ((item = s.next(stepwise)) && item->ok()) ++chunks;
  ASSERT_TRUE(item.has_value()) << "the error is yielded as an item";
  EXPECT_EQ(chunks, 3u) << "the three whole chunks before the error came out first";
  EXPECT_FALSE(s.next(stepwise).has_value()) << "nothing after the error";
}

class FileRanges : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = random_bytes(9 << 20, 3);
    std::string path = dir_.write("saved", std::string_view(reinterpret_cast<const char*>(data_.data()), data_.size()));
    fd_ = platform::open_file(path, O_RDONLY).value();
  }
  std::vector<CutAt> range_cuts(uint64_t start, uint64_t end) {
    std::vector<CutAt> out;
    auto chunker = cuts_at(fd_.get(), start, end);
    while (auto item = chunker.next()) {
      const Chunk& c = item->value();
      // A chunk's offset counts from the start of the range, so chunker.start is added to get its
      // place in the file.
      EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), data_.begin() + static_cast<ptrdiff_t>(chunker.start + c.offset)));
      out.push_back({chunker.start + c.offset, c.len});
    }
    return out;
  }

  // Members are destroyed in reverse order, so fd_ goes before the folder that holds its file.
  testing::TempDir dir_;
  Bytes data_;
  platform::Fd fd_;
};

TEST_F(FileRanges, WholeFileRangeCutsLikeTheStream) {
  auto whole = cuts_of(data_);
  EXPECT_EQ(range_cuts(0, data_.size()), whole);
  EXPECT_EQ(::lseek(fd_.get(), 0, SEEK_CUR), 0) << "positional reads leave the file position alone";

  // A range that begins at a cut point cuts exactly as the whole file does from there.
  auto from_third = range_cuts(whole[2].offset, data_.size());
  // Where a block ends depends only on bytes from its own start onward, so cutting can resume at a
  // known cut without reading what comes before it.
  EXPECT_EQ(from_third, std::vector<CutAt>(whole.begin() + 2, whole.end()));
}

TEST_F(FileRanges, SubRangesReportFileOffsetsAndStopAtTheirEnd) {
  auto cuts = range_cuts(1000, 3 << 20);
  ASSERT_FALSE(cuts.empty());
  EXPECT_EQ(cuts.front().offset, 1000u);
  uint64_t total = 0;
  for (const auto& c : cuts) {
    EXPECT_GE(c.offset, 1000u);
    total += c.len;
  }
  // The lengths add up to 3144728, so the last block was trimmed to the range and nothing was
  // skipped.
  EXPECT_EQ(total, (3u << 20) - 1000);
  // An empty range and a reversed one both give no blocks. The 4096-byte range below is under the
  // minimum and still comes out as one block.
  EXPECT_TRUE(range_cuts(5000, 5000).empty());
  EXPECT_TRUE(range_cuts(6000, 5000).empty());
  EXPECT_EQ(range_cuts(100, 100 + 4096), (std::vector<CutAt>{{100, 4096}}));
  // A range reaching past the end of the file ends with the file.
  auto tail = range_cuts(data_.size() - 10, data_.size() + 5000);
  EXPECT_EQ(tail, (std::vector<CutAt>{{data_.size() - 10, 10}}));
}

TEST_F(FileRanges, AtReadsOnlyWithinItsRange) {
  Bytes buf(100);
  // The start lies past the end, so the bytes left must count as 0; an unsigned 400 - 500 would
  // wrap to a huge length.
  At past(fd_.get(), 500, 400);
  EXPECT_EQ(past.read(buf).value(), 0u);
  EXPECT_EQ(past.pos, 500u);

  At near_end(fd_.get(), 1000, 1030);
  EXPECT_EQ(near_end.read(buf).value(), 30u);
  EXPECT_EQ(near_end.pos, 1030u);
  EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 30, data_.begin() + 1000));
  // At the end of its range a read gives 0, as at the end of a file, though the file itself goes
  // on.
  EXPECT_EQ(near_end.read(buf).value(), 0u);

  // Descriptor -1 makes the system call fail with EBADF.
  At closed(-1, 7, 100);
  auto r = closed.read(buf);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, EBADF);
  EXPECT_EQ(closed.pos, 7u) << "a failed read leaves pos in place";
}

}  // namespace
}  // namespace pelk::chunk
