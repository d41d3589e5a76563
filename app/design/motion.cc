#include "motion.h"

#include <array>
#include <cmath>
#include <mutex>
#include <numbers>

namespace pelk::design {
namespace {

constexpr double kSettleBand = 0.001;

double distanceFromRest(double response, double damping, double t) {
  return std::abs(1.0 - springPosition(response, damping, t));
}

// One coordinate of the cubic from 0 to 1 with inner control values a and b, at parameter u.
double cubic(double a, double b, double u) {
  const double v = 1 - u;
  return 3 * v * v * u * a + 3 * v * u * u * b + u * u * u;
}

double cubicSlope(double a, double b, double u) {
  const double v = 1 - u;
  return 3 * v * v * a + 6 * v * u * (b - a) + 3 * u * u * (1 - b);
}


// Qt's own Bezier easing solves the curve approximately (4e-4 off on the ease-in), so every
// animation token eases through a function of ours. QEasingCurve takes a plain function pointer,
// so each token gets a slot whose function reads that slot's token.
struct Slot {
  const MotionToken* token = nullptr;
  double run = 0;  // springs: the run in seconds, whole milliseconds
};
constexpr std::size_t kSlots = 32;
std::array<Slot, kSlots> g_slots;
std::once_flag g_slotsMade;

template <std::size_t I>
qreal ease(qreal progress) {
  if (progress >= 1) return 1;
  if (progress <= 0) return 0;
  const Slot& s = g_slots[I];
  if (s.token->kind == MotionKind::spring) {
    return springPosition(s.token->response, s.token->damping, progress * s.run);
  }
  return bezierY(*s.token, progress);
}

template <std::size_t... I>
constexpr std::array<QEasingCurve::EasingFunction, kSlots> makeEases(std::index_sequence<I...>) {
  return {&ease<I>...};
}
constexpr auto kEases = makeEases(std::make_index_sequence<kSlots>());

int springSettleMs(const MotionToken& spring) {
  return static_cast<int>(std::ceil(springSettleSeconds(spring.response, spring.damping) * 1000));
}

void fillSlots() {
  std::size_t i = 0;
  for (const MotionToken& t : motionTokens()) {
    if (t.kind == MotionKind::duration) continue;
    if (i == kSlots) std::abort();  // more animations than slots: a change of the table
    // A spring runs over its whole milliseconds, so the animation's clock is the spring's clock.
    g_slots[i++] = {&t, t.kind == MotionKind::spring ? springSettleMs(t) / 1000.0 : 0};
  }
}

std::size_t slotOf(const MotionToken& token) {
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (g_slots[i].token == &token) return i;
  }
  std::abort();  // not an animation of the table
}

}  // namespace

double bezierY(const MotionToken& curve, double progress) {
  // x(u) is monotone for control x in [0, 1]: Newton steps kept inside a shrinking bracket.
  double lo = 0, hi = 1, u = progress;
  for (int i = 0; i < 100; ++i) {
    const double x = cubic(curve.x1, curve.x2, u) - progress;
    if (std::abs(x) < 1e-14) break;
    (x < 0 ? lo : hi) = u;
    const double slope = cubicSlope(curve.x1, curve.x2, u);
    double next = slope > 1e-12 ? u - x / slope : (lo + hi) / 2;
    if (next <= lo || next >= hi) next = (lo + hi) / 2;
    u = next;
  }
  return cubic(curve.y1, curve.y2, u);
}

double springPosition(double response, double damping, double t) {
  if (t <= 0) return 0;
  const double w0 = 2 * std::numbers::pi / response;
  if (damping >= 1) {
    // Critically damped (the table holds no overdamped spring).
    return 1 - std::exp(-w0 * t) * (1 + w0 * t);
  }
  const double wd = w0 * std::sqrt(1 - damping * damping);
  const double decay = damping * w0;
  return 1 - std::exp(-decay * t) * (std::cos(wd * t) + decay / wd * std::sin(wd * t));
}

double springSettleSeconds(double response, double damping) {
  const double w0 = 2 * std::numbers::pi / response;
  if (damping >= 1) {
    // e^(-w0 t)(1 + w0 t) falls monotonically: find where it crosses the band.
    double lo = 0, hi = 100 * response;
    for (int i = 0; i < 200; ++i) {
      const double mid = (lo + hi) / 2;
      (distanceFromRest(response, damping, mid) > kSettleBand ? lo : hi) = mid;
    }
    return hi;
  }
  // Released from rest, the spring's distance from 1 peaks at each multiple of pi/wd, where it is
  // exactly e^(-decay t), and falls to zero between two peaks. The last peak outside the band
  // begins the last stretch outside it; the next peak is inside, and between the two the distance
  // is outside the band only up to one crossing, found by halving.
  const double wd = w0 * std::sqrt(1 - damping * damping);
  const double decay = damping * w0;
  const double halfPeriod = std::numbers::pi / wd;
  const double lastPeak = std::floor(std::log(1 / kSettleBand) / (decay * halfPeriod));
  double lo = lastPeak * halfPeriod, hi = (lastPeak + 1) * halfPeriod;
  for (int i = 0; i < 200 && lo < hi; ++i) {
    const double mid = (lo + hi) / 2;
    if (mid <= lo || mid >= hi) break;
    (distanceFromRest(response, damping, mid) >= kSettleBand ? lo : hi) = mid;
  }
  return hi;
}

QEasingCurve easingFor(const MotionToken& token) {
  switch (token.kind) {
    case MotionKind::curve:
    case MotionKind::spring: {
      std::call_once(g_slotsMade, fillSlots);
      QEasingCurve curve;
      curve.setCustomType(kEases[slotOf(token)]);
      return curve;
    }
    case MotionKind::duration:
      break;
  }
  return QEasingCurve(QEasingCurve::Linear);
}

int durationMs(const MotionToken& token) {
  if (token.kind == MotionKind::spring) {
    // Views ask for a spring's run in every binding that animates with it, and each ask searched
    // the spring's curve for where it settles: each spring of the table is searched once.
    std::call_once(g_slotsMade, fillSlots);
    for (const Slot& slot : g_slots) {
      if (slot.token == &token) return static_cast<int>(std::lround(slot.run * 1000));
    }
    return springSettleMs(token);
  }
  return static_cast<int>(std::lround(token.seconds * 1000));
}

}  // namespace pelk::design
