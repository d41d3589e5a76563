// Movie durations from ISO base media boxes: in a buffer of a file's bytes (searching for the
// movie header box anywhere in it) and in a file on disk (walking its top-level boxes to the movie
// box), and the recording of a saved file's duration in the index.
//
// Thread-safety: no state; the index write runs on the connection the caller owns.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "daemon/core/index/sql/sql.h"

namespace pelk::opening {

// The first believable duration (0.1 s to 360,000 s) of a "mvhd" box in `bytes`.
std::optional<double> movie_seconds(std::span<const uint8_t> bytes);

// The duration of the movie box among the first 64 top-level boxes of the open file `fd`, reading at
// most 65,536 bytes of that box.
std::optional<double> file_movie_seconds(int fd);

// Reads the duration of the installed file `fd` and records it on the file's row at `generation`;
// failures and a row that changed meanwhile are logged, never returned.
void record_movie_seconds_on(sql::Conn& conn, int64_t file, int64_t generation, std::string_view name, int fd);

}  // namespace pelk::opening
