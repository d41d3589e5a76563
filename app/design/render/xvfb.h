#pragma once
// A private X server for what must draw effects: Qt's software renderer draws no shadows or blurs
// and the offscreen platform has no GL context, so such drawing runs on Xvfb (Mesa's software GL).
// The server picks a free display itself (-displayfd) and is stopped with this object.
//
// Thread-safety: one owner; start it before the Qt application that uses it.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>

namespace pelk::design {

// How long a server is given to name its display once started, and to end once asked before it
// is killed. Only bounds against a server that hangs: one that comes up, however slowly on a
// loaded machine, names its display in well under a second.
struct XvfbBounds {
  std::chrono::milliseconds nameWithin{60'000};
  std::chrono::milliseconds stopWithin{10'000};
};

class Xvfb {
 public:
  // Starts Xvfb with one screen of that size, in at most three attempts (one that exits or hangs
  // before it names its display is followed by another); none with the last reason when none came up.
  static std::optional<Xvfb> start(int width, int height, std::string* why, XvfbBounds bounds = {});

  // As start, and points the Qt application about to be made at it: the xcb platform on GL (not
  // the software renderer) at `scale` device pixels per point; under the address sanitizer Mesa's
  // GL libraries stay loaded to the end, so the leak check can name them. Call it before the
  // application and its threads exist, as it changes the environment.
  static std::optional<Xvfb> startForQt(int width, int height, int scale, std::string* why);

  // For a child program built like this one and drawing on the server: under the address
  // sanitizer, the LD_PRELOAD value that keeps Mesa's GL libraries loaded to its end (the
  // sanitizer's runtime first, as it must be), for the same reason; empty otherwise.
  static std::string preloadForChild();

  Xvfb(Xvfb&& other) noexcept;
  Xvfb& operator=(Xvfb&&) = delete;
  Xvfb(const Xvfb&) = delete;
  ~Xvfb();

  // The value for DISPLAY, such as ":12".
  const std::string& display() const { return display_; }

 private:
  Xvfb(pid_t pid, std::string display, std::chrono::milliseconds stopWithin)
      : pid_(pid), display_(std::move(display)), stopWithin_(stopWithin) {}
  pid_t pid_;
  std::string display_;
  std::chrono::milliseconds stopWithin_;
};

}  // namespace pelk::design
