#pragma once
// The arithmetic of a meter bar: how wide its fill is, when its live sheen runs and where the
// sheen's band is, and the percent its accessibility value reads.
//
// Thread-safety: pure functions.

#include <string>

namespace pelk::design {

// The fill's width for a bar `width` wide: the fraction clamped to [0, 1]; NaN and +inf fill the
// bar, -inf empties it.
double meterFill(double width, double fraction);

// Whether the sheen runs: live, reduce motion off, and a fill wider than 8.
bool meterSheenRuns(bool live, bool reduce_motion, double fill);

// The band's offset at `seconds` since 1 January 2001: (p / 1.8) * (fill + 16) - 16 with p the
// seconds modulo 1.8, so it runs from -16 to the fill's width every 1.8 seconds.
double meterSheenOffset(double seconds_since_2001, double fill);

// The unclamped fraction times 100, truncated toward zero, where a product that misses a whole
// number by a rounding error counts as that number (0.29 reads 29, not 28); a fraction that is not
// a number reads 0, an infinite one the largest or smallest whole percent.
long long truncatedPercent(double fraction);

// "%lld percent" of truncatedPercent.
std::string meterPercentText(double fraction);

}  // namespace pelk::design
