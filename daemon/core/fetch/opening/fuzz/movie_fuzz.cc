// Movie boxes: the bytes of a file's head searched for its movie header, and the same bytes as a
// file on disk whose top-level boxes are walked to the movie box. A duration found is always one
// the readers call believable.
#include <sys/mman.h>
#include <unistd.h>

#include "daemon/core/fetch/opening/movie.h"
#include "testing/fuzz.h"

namespace {

void check_believable(const std::optional<double>& seconds) {
  pelk::fuzz::check(!seconds || (*seconds >= 0.1 && *seconds <= 360'000.0), "a movie duration out of bounds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_believable(pelk::opening::movie_seconds(std::span<const uint8_t>(data, size)));
  // The file reader works on a descriptor; a memory file holds the same bytes without a disk.
  static const int fd = ::memfd_create("movie", MFD_CLOEXEC);
  pelk::fuzz::check(fd >= 0, "no memory file for the movie");
  pelk::fuzz::check(::ftruncate(fd, 0) == 0, "the memory file could not be emptied");
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    pelk::fuzz::check(n > 0, "the memory file could not be written");
    done += static_cast<size_t>(n);
  }
  check_believable(pelk::opening::file_movie_seconds(fd));
  return 0;
}
