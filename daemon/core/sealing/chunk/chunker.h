// Cutting a stream, or a byte range of an open file, into content-defined chunks.
//
// Cut points depend only on the bytes from the start of the stream or range: cutting a sub-range
// begins afresh at its start, so its cuts equal a whole-file cut's only when it starts at a cut.
//
// Thread-safety: a Chunker is used by one thread at a time; several may read one file at once.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "daemon/core/sealing/chunk/cut.h"
#include "daemon/core/sealing/chunk/reader.h"
#include "platform/crypto.h"

namespace pelk::chunk {

// One chunk as cut: where it lies in its stream or range, and its bytes.
struct Chunk {
  uint64_t offset = 0;        // from the start of the stream or range
  uint32_t len = 0;           // bytes.size()
  uint64_t rolling_hash = 0;  // the gear hash at the cut
  platform::Bytes bytes;
};

// Cuts bytes pulled from a reader, holding at most one maximum chunk of them at a time.
class Stream {
 public:
  explicit Stream(const Sizes& sizes = kSizes, size_t buffer_limit = SIZE_MAX);

  // The next chunk, the reader's error (after which nothing more comes), or nothing at the end.
  std::optional<IoResult<Chunk>> next(Reader& reader);

 private:
  Sizes sizes_;
  size_t capacity_;
  platform::Bytes buffer_;
  size_t filled_ = 0;
  uint64_t offset_ = 0;
  bool end_ = false;
  bool failed_ = false;
};

// The chunker cuts_at answers: iterate with next().
class Chunker {
 public:
  Chunker(int file, uint64_t start, uint64_t end);

  // The chunk's file offset is start + its offset in the range.
  const uint64_t start;

  std::optional<IoResult<Chunk>> next() { return stream_.next(at_); }

 private:
  At at_;
  Stream stream_;
};

// Reads the stream to its end and answers every chunk in order with its bytes, or the first read
// error (the chunks cut so far are dropped). Normalisation level 1 and the unseeded gear table are
// fixed; the masks are those of the 256 KiB average (the only average in use).
IoResult<std::vector<Chunk>> split_stream(Reader& reader, uint32_t minimum, uint32_t average, uint32_t maximum);

// A chunker over the bytes from start up to end of an open file (borrowed), with the fixed sizes.
Chunker cuts_at(int file, uint64_t start, uint64_t end);

}  // namespace pelk::chunk
