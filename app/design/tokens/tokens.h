#pragma once
// The design tokens as data: every colour, metric, font, tracking value and motion token of the
// application under its own name, in declaration order, with the numbers exactly as written. Views
// and the shared controls read them by name; nothing here needs Qt, so the table is checked as
// plain data (a QColor would round each channel to 16 bits).
//
// Thread-safety: the tables are immutable constants; every function may be called from any thread.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace pelk::design {

struct Rgba {
  double r;
  double g;
  double b;
  double a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A pair follows the appearance in effect where it is drawn; a fixed colour looks the same in
// both (its light and dark members are equal).
enum class ColourKind { pair, fixed };

struct ColourToken {
  std::string_view name;
  ColourKind kind;
  Rgba light;
  Rgba dark;
  const Rgba& pick(bool dark_appearance) const { return dark_appearance ? dark : light; }
};

struct MetricToken {
  std::string_view name;
  double points;
};

enum class FontWeight { thin, extraLight, light, regular, medium, semibold, bold };

// Each font token is Inter at a size and weight; its tracking token has the same name.
struct FontToken {
  std::string_view name;
  double size;
  FontWeight weight;
  double tracking;
};

enum class MotionKind { curve, spring, duration };

// A curve is a cubic Bezier from (0, 0) to (1, 1) through (x1, y1) and (x2, y2) over `seconds`;
// a spring is its response (seconds) and damping fraction, with no blend; a duration is
// `seconds` alone.
struct MotionToken {
  std::string_view name;
  MotionKind kind;
  double x1;
  double y1;
  double x2;
  double y2;
  double seconds;
  double response;
  double damping;
};

// In declaration order.
std::span<const ColourToken> colourTokens();
std::span<const MetricToken> metricTokens();
std::span<const FontToken> fontTokens();
std::span<const MotionToken> motionTokens();

// The token of that exact name, or nullptr.
const ColourToken* findColour(std::string_view name);
const MetricToken* findMetric(std::string_view name);
const FontToken* findFont(std::string_view name);
const MotionToken* findMotion(std::string_view name);

}  // namespace pelk::design
