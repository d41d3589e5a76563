/*
 * Each call tops up one buffer, finds the first cut in it, hands that block out as a copy and
 * slides the rest to the front for the next call. The offset and leftover bytes live in the
 * Stream, so it must stay with one reader. split_stream drains a Stream into a vector, while a
 * Chunker ties one to a file range so that chunks can be pulled singly.
 */
#include "daemon/core/sealing/chunk/chunker.h"

#include <algorithm>
#include <cstring>

namespace pelk::chunk {

Stream::Stream(const Sizes& sizes, size_t buffer_limit)
    : sizes_(sizes), capacity_(std::min<size_t>(sizes.maximum, buffer_limit)) {}

std::optional<IoResult<Chunk>> Stream::next(Reader& reader) {
  if (failed_) return std::nullopt;
  if (buffer_.size() < capacity_) buffer_.resize(capacity_);
  // Fill up to one maximum chunk (or the end), so the cut sees every byte it may need.
  while (!end_ && filled_ < capacity_) {
    auto n = reader.read(std::span<uint8_t>(buffer_.data() + filled_, capacity_ - filled_));
    if (!n.ok()) {
      failed_ = true;
      return IoResult<Chunk>(std::move(n).failure());
    }
    if (*n == 0) {
      end_ = true;
    } else {
      filled_ += *n;
    }
  }
  if (filled_ == 0) return std::nullopt;
  Cut c = cut(std::span<const uint8_t>(buffer_.data(), filled_), sizes_);
  Chunk chunk;
  chunk.offset = offset_;
  chunk.len = static_cast<uint32_t>(c.len);
  chunk.rolling_hash = c.hash;
  chunk.bytes.assign(buffer_.data(), buffer_.data() + c.len);
  // The two ranges can overlap, hence memmove: with 1048576 bytes held and a cut at 300000, the
  // last 748576 move down to index 0.
  std::memmove(buffer_.data(), buffer_.data() + c.len, filled_ - c.len);
  filled_ -= c.len;
  offset_ += c.len;
  return IoResult<Chunk>(std::move(chunk));
}

// A range of 200000 bytes gets a buffer of just that size; an empty or reversed range gets
// capacity 0, so next() answers nothing without reading.
Chunker::Chunker(int file, uint64_t start, uint64_t end)
    : start(start), at_(file, start, end), stream_(kSizes, end > start ? end - start : 0) {}

IoResult<std::vector<Chunk>> split_stream(Reader& reader, uint32_t minimum, uint32_t average, uint32_t maximum) {
  Stream stream(Sizes{minimum, average, maximum});
  std::vector<Chunk> chunks;
  while (auto next = stream.next(reader)) {
    if (!next->ok()) return std::move(*next).failure();
    chunks.push_back(std::move(*next).value());
  }
  return chunks;
}

Chunker cuts_at(int file, uint64_t start, uint64_t end) { return Chunker(file, start, end); }

}  // namespace pelk::chunk
