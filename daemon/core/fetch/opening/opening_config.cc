/*
 * Turns environment variables into a checked OpeningConfig and keeps one copy for the whole
 * process. Values come through a lookup function, so parsing does not depend on the real
 * environment. A Reader fetches each variable, checks its text and range, and holds on to the
 * first failure, which silences the reads after it. Rules that span two settings are tested only
 * once each value has passed alone. The daemon's variant adds a prefix to errors and its own hedge
 * default, and a once-flag with a mutex guards the stored copy.
 */
#include "daemon/core/fetch/opening/opening_config.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace pelk::opening {
namespace {

constexpr uint64_t k64MiB = 67'108'864;
constexpr uint64_t k1MiB = 1'048'576;

// Decodes each sequence to its code point, because the right bit patterns alone do not make valid
// text. C3 A9 gives (3 << 6) | 0x29 = 0xE9 and passes; C0 80 gives 0, which fits in one byte, and
// is refused as overlong. A continuation byte in lead position matches no pattern and fails.
bool valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xE0) == 0xC0) { n = 1; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { n = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { n = 3; cp = c & 0x07; }
    else return false;
    if (i + n >= s.size()) return false;  // the sequence runs past the end
    for (size_t k = 1; k <= n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point are not Unicode.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000)) return false;
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
    i += n + 1;
  }
  return true;
}

// Accepts one optional plus sign and then digits only, so "-5", "++5" and " 5" all give none. A
// value beyond 64 bits, such as 18446744073709551616, is reported by from_chars as out of range
// and gives none too.
std::optional<uint64_t> parse_whole(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> parse_seconds(std::string_view s) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    // from_chars takes a minus sign itself, so without this test "+-1" would be read as -1.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // Out of range still parses (to an infinity or a zero), and then fails the bound.
  if (ec == std::errc::result_out_of_range) v = (s.front() == '-') ? -HUGE_VAL : HUGE_VAL;
  else if (ec != std::errc()) return std::nullopt;
  // The whole text must be consumed: "2s" parses as 2 but stops before the "s" and is refused.
  if (end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Holds a reference to the lookup, so it must not outlive the caller's function object.
struct Reader {
  const OpeningConfig::Lookup& lookup;
  std::optional<std::string> failure;

  std::optional<std::string> get(std::string_view name) {
    // Once something has failed, each later variable looks absent. That leaves its field alone and
    // keeps the first message from being overwritten.
    if (failure) return std::nullopt;
    auto v = lookup(name);
    if (v && !valid_utf8(*v)) {
      // The message leaves the value out, unlike fail(), which quotes it.
      failure = std::string(name) + ": its value is not valid UTF-8 text";
      return std::nullopt;
    }
    return v;
  }
  void fail(std::string_view name, const std::string& value, std::string_view tail) {
    failure = std::string(name) + "=" + quoted(value) + std::string(tail);
  }
  void flag(std::string_view name, bool& field) {
    auto v = get(name);
    if (!v) return;
    if (*v == "1") field = true;
    else if (*v == "0") field = false;
    else fail(name, *v, " is not 0 or 1");
  }
  // A whole number within [lo, hi]; false when the variable was absent or failed.
  bool whole(std::string_view name, uint64_t lo, uint64_t hi, std::string_view tail, uint64_t& out) {
    auto v = get(name);
    if (!v) return false;
    auto n = parse_whole(*v);
    if (!n || *n < lo || *n > hi) {
      fail(name, *v, tail);
      return false;
    }
    out = *n;
    return true;
  }
};

// The once-flag decides which call stores the value; the mutex protects the cell against readers
// running at the same time.
std::once_flag g_once;
std::mutex g_mu;
std::optional<OpeningConfig> g_config;  // guarded by g_mu

}  // namespace


Result<OpeningConfig, std::string> OpeningConfig::from(const Lookup& lookup) {
  OpeningConfig c;
  Reader r{lookup, std::nullopt};
  // Scratch for whole(), which writes it only on success, so it is read only behind a true result.
  uint64_t n = 0;

  if (auto v = r.get("PELK_HEAD_SECONDS")) {
    auto s = parse_seconds(*v);
    // from_chars also accepts "inf" and "nan", so finiteness is tested apart from the bounds. Zero
    // is refused and 120 is allowed.
    if (!s || !std::isfinite(*s) || !(*s > 0.0) || *s > 120.0)
      r.fail("PELK_HEAD_SECONDS", *v, " is not a number of seconds above 0 and at most 120");
    else
      c.head_seconds = *s;
  }
  if (r.whole("PELK_FIRST_FRAME_BYTES", 1, k64MiB, " is not a whole number of bytes from 1 to 67108864", n))
    c.first_frame_bytes = n;
  r.flag("PELK_HOLD_HEAD", c.hold_head);
  r.flag("PELK_READAHEAD_WAITS_FOR_OPENING", c.readahead_waits_for_opening);
  r.flag("PELK_HEDGE_FIRST_FRAME", c.hedge_first_frame);
  if (r.whole("PELK_FETCH_WORKERS", 1, 256, " is not a whole number from 1 to 256", n)) c.fetch_workers = n;
  if (r.whole("PELK_HEDGE_OPENING_MS", 1, 10'000, " is not a whole number of milliseconds from 1 to 10000", n))
    c.hedge_opening_ms = n;
  r.flag("PELK_WARM_AFTER_UPLOAD", c.warm_after_upload);
  r.flag("PELK_WARM_HEADS", c.warm_heads);
  if (r.whole("PELK_WARM_HEADS_FILES", 1, 1000, " is not a whole number of files from 1 to 1000", n))
    c.warm_heads_files = n;
  // With the largest 64-bit number as upper bound, only the minimum of 1 MiB can refuse a number
  // that parsed.
  if (r.whole("PELK_WARM_HEADS_BYTES", k1MiB, UINT64_MAX, " is not a whole number of bytes of at least 1048576", n))
    c.warm_heads_bytes = n;
  if (r.whole("PELK_WARM_HEADS_HEAD_BYTES", k1MiB, k64MiB,
              " is not a whole number of bytes from 1048576 to 67108864", n))
    c.warm_heads_head_bytes = n;
  // This must precede the checks below: after a failure first_frame_bytes may be unset merely
  // because its variable was skipped, and the wrong message would be given.
  if (r.failure) return Err(*r.failure);

  constexpr const char* kNeeds = "=1 needs PELK_FIRST_FRAME_BYTES: without it there is no first-frame set";
  if (!c.first_frame_bytes && c.hold_head) return Err(std::string("PELK_HOLD_HEAD") + kNeeds);
  if (!c.first_frame_bytes && c.hedge_first_frame) return Err(std::string("PELK_HEDGE_FIRST_FRAME") + kNeeds);
  return c;
}

std::optional<std::string> environment_lookup(std::string_view name) {
  // getenv needs a terminated string, which a string_view does not promise. A variable set to
  // nothing yields an empty string, not none, and the parsers then refuse it.
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

Result<OpeningConfig, std::string> OpeningConfig::from_env() { return from(environment_lookup); }

std::string OpeningConfig::line() const {
  char seconds[64];
  // Gives the shortest digits that read back as the same number, without an exponent: 2.0 prints
  // as "2" and 1e-5 as "0.00001". A tiny accepted value such as 1e-300 does not fit the buffer and
  // falls back to to_string.
  auto [end, ec] = std::to_chars(seconds, seconds + sizeof seconds, head_seconds, std::chars_format::fixed);
  const std::string head = ec == std::errc() ? std::string(seconds, end) : std::to_string(head_seconds);
  auto opt = [](const std::optional<uint64_t>& v, const char* none) {
    return v ? std::to_string(*v) : std::string(none);
  };
  auto flag = [](bool b) { return b ? "1" : "0"; };
  return std::string("opening-config: PELK_HEAD_SECONDS=") + head +
         " PELK_FIRST_FRAME_BYTES=" + opt(first_frame_bytes, "off") + " PELK_HOLD_HEAD=" + flag(hold_head) +
         " PELK_READAHEAD_WAITS_FOR_OPENING=" + flag(readahead_waits_for_opening) +
         " PELK_HEDGE_FIRST_FRAME=" + flag(hedge_first_frame) + " PELK_FETCH_WORKERS=" + std::to_string(fetch_workers) +
         " PELK_HEDGE_OPENING_MS=" + opt(hedge_opening_ms, "off") +
         " PELK_WARM_AFTER_UPLOAD=" + flag(warm_after_upload) + " PELK_WARM_HEADS=" + flag(warm_heads) +
         " PELK_WARM_HEADS_FILES=" + std::to_string(warm_heads_files) +
         " PELK_WARM_HEADS_BYTES=" + opt(warm_heads_bytes, "reserve/2") +
         " PELK_WARM_HEADS_HEAD_BYTES=" + std::to_string(warm_heads_head_bytes);
}

Result<OpeningConfig, std::string> daemon_opening_config(const OpeningConfig::Lookup& lookup) {
  auto c = OpeningConfig::from(lookup);
  if (!c) return Err("refusing to start: " + c.error());
  // Only a variable that is absent gets the daemon's hedge; an empty one already failed above.
  if (!lookup("PELK_HEDGE_OPENING_MS")) c->hedge_opening_ms = 600;
  return c;
}

bool set_process_config(const OpeningConfig& config) {
  bool first = false;
  // A caller arriving during the first call waits for it to finish, then returns false with the
  // value already in place.
  std::call_once(g_once, [&] {
    std::lock_guard lock(g_mu);
    g_config = config;
    first = true;
  });
  return first;
}

OpeningConfig process_config() {
  // The copy is made under the lock, so the caller's value is independent of the cell.
  std::lock_guard lock(g_mu);
  return g_config.value_or(OpeningConfig{});
}

}  // namespace pelk::opening
