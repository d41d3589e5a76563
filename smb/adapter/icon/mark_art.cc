#include "smb/adapter/icon/mark_art.h"

#include <algorithm>
#include <cmath>

namespace pelk::smb::adapter {
namespace {

// Shapes work in unit coordinates: the square is [0, 1] on both axes, y growing downwards. Each
// shape answers its signed distance (negative inside).

struct Point {
  double x;
  double y;
};

double circle(Point p, Point centre, double radius) {
  return std::hypot(p.x - centre.x, p.y - centre.y) - radius;
}

double rounded_box(Point p, Point centre, double half_w, double half_h, double radius) {
  const double qx = std::abs(p.x - centre.x) - (half_w - radius);
  const double qy = std::abs(p.y - centre.y) - (half_h - radius);
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

struct Colour {
  double r;
  double g;
  double b;
};

Colour mix(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A pixel being built, premultiplied.
struct Paint {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 0;

  void over(Colour c, double alpha) {
    alpha = std::clamp(alpha, 0.0, 1.0);
    r = c.r * alpha + r * (1 - alpha);
    g = c.g * alpha + g * (1 - alpha);
    b = c.b * alpha + b * (1 - alpha);
    a = alpha + a * (1 - alpha);
  }
};

constexpr Point kCentre{0.5, 0.5};
constexpr double kHalfW = 0.42;
constexpr double kHalfH = 0.28;
constexpr double kCorner = 0.1;
constexpr double kBandTop = 0.63;
constexpr Point kLight{0.79, 0.705};
constexpr double kLightRadius = 0.03;
constexpr Point kEmblem{0.5, 0.43};
constexpr double kRing = 0.115;
constexpr double kRingHalfWidth = 0.024;
// The node sits in a gap of the ring, up and to the right.
constexpr Point kNode{kEmblem.x + kRing * 0.7071, kEmblem.y - kRing * 0.7071};
constexpr double kNodeRadius = 0.03;
constexpr double kHubRadius = 0.036;
constexpr double kGapRadius = 0.058;

constexpr Colour kTop{0.36, 0.62, 0.98};
constexpr Colour kBottom{0.16, 0.36, 0.78};
constexpr Colour kBand{0.10, 0.24, 0.56};
constexpr Colour kRim{0.80, 0.89, 1.0};
constexpr Colour kGreen{0.36, 0.95, 0.65};
constexpr Colour kWhite{1, 1, 1};
constexpr Colour kBlack{0, 0, 0};

Paint shade(Point p, double pixel) {
  // Coverage of a shape at this pixel from its distance: a one-pixel ramp across the edge.
  auto cover = [pixel](double d) { return std::clamp(0.5 - d / pixel, 0.0, 1.0); };
  Paint out;

  // A soft shadow below the body.
  const double shadow = rounded_box(p, {kCentre.x, kCentre.y + 0.035}, kHalfW, kHalfH, kCorner);
  out.over(kBlack, 0.28 * std::clamp(1.0 - shadow / 0.05, 0.0, 1.0));

  const double body = rounded_box(p, kCentre, kHalfW, kHalfH, kCorner);
  const double t = std::clamp((p.y - (kCentre.y - kHalfH)) / (2 * kHalfH), 0.0, 1.0);
  out.over(mix(kTop, kBottom, t), cover(body));
  // A pale rim just inside the top edge catches the light.
  const double rim = std::max(std::abs(body + 0.012) - 0.006, p.y - (kCentre.y - kHalfH + 0.06));
  out.over(kRim, 0.55 * cover(rim));

  const double band = std::max(body, kBandTop - p.y);
  out.over(kBand, cover(band));
  out.over(kGreen, cover(circle(p, kLight, kLightRadius)));

  const double ring = std::abs(std::hypot(p.x - kEmblem.x, p.y - kEmblem.y) - kRing) - kRingHalfWidth;
  const double open_ring = std::max(ring, -circle(p, kNode, kGapRadius));
  out.over(kWhite, cover(open_ring));
  out.over(kWhite, cover(circle(p, kEmblem, kHubRadius)));
  out.over(kWhite, cover(circle(p, kNode, kNodeRadius)));
  return out;
}

uint8_t byte_of(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

}  // namespace

std::vector<uint8_t> draw_mark(int size) {
  std::vector<uint8_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  const double pixel = 1.0 / size;
  size_t at = 0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const Paint c = shade({(x + 0.5) * pixel, (y + 0.5) * pixel}, pixel);
      // Back to straight alpha for the image.
      const double a = c.a;
      pixels[at++] = byte_of(a > 0 ? c.r / a : 0);
      pixels[at++] = byte_of(a > 0 ? c.g / a : 0);
      pixels[at++] = byte_of(a > 0 ? c.b / a : 0);
      pixels[at++] = byte_of(a);
    }
  }
  return pixels;
}

}  // namespace pelk::smb::adapter
