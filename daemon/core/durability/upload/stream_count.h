// The number of upload streams a drive starts with: PELKOS_UPLOAD_STREAMS fixes it (1 to 32);
// without it the tuner starts at 8 and tunes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pelk::upload {

inline constexpr uint64_t kMostStreams = 32;
inline constexpr uint64_t kFirstStreams = 8;

struct StreamCount {
  uint64_t count = kFirstStreams;
  bool fixed = false;  // set by the environment: never tuned
  bool operator==(const StreamCount&) const = default;
};

// The count a setting's value gives: trimmed, one leading "+" allowed, then 1 to 32 decimal. Any
// other value writes "pelkos: PELKOS_UPLOAD_STREAMS={value, quoted} is not 1..=32; tuning the
// stream count instead" and tunes from 8; no value (or one that is not UTF-8) tunes from 8 quietly.
StreamCount stream_count(std::optional<std::string_view> value);
// The same for PELKOS_UPLOAD_STREAMS in the process environment.
StreamCount stream_count_from_env();

}  // namespace pelk::upload
