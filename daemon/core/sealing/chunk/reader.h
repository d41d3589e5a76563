// Readers the chunker pulls bytes through, and At: a reader over a byte range of an open file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/io_error.h"

namespace pelk::chunk {

// A source of bytes read front to back. read fills at most buffer.size() bytes and answers how many
// it gave; 0 means the end.
class Reader {
 public:
  virtual ~Reader() = default;
  virtual IoResult<size_t> read(std::span<uint8_t> buffer) = 0;
};

// The bytes from pos up to end of an open file, read with positional reads, so the file's own
// position is untouched and several readers may share one descriptor.
//
// Thread-safety: one At is used by one thread at a time; Ats over one file may run at once.
struct At : Reader {
  int file = -1;     // borrowed, not owned
  uint64_t pos = 0;  // the next offset to read
  uint64_t end = 0;  // one past the last byte of the range

  At(int file, uint64_t pos, uint64_t end) : file(file), pos(pos), end(end) {}

  // One positional read of at most the smaller of buffer.size() and the bytes left in the range;
  // advances pos by the bytes read. 0 without reading when nothing is left. An error passes through
  // and leaves pos where it was.
  IoResult<size_t> read(std::span<uint8_t> buffer) override;
};

}  // namespace pelk::chunk
