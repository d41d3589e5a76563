// GuiWait: one wait of a GUI-thread model (a poll's pause, a recheck's 5 seconds). The model owns
// its waits, so a model that goes ends them; the live ones run on Qt's precise timers, on the
// monotonic clock, and a test gives its own that it moves by hand.
// Thread-safety: a GUI-thread object; start, cancel and the function it runs all belong to it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace pelk::app::models {

class GuiWait {
 public:
  virtual ~GuiWait() = default;
  // Runs `then` on the GUI thread once `delay` has passed; a wait still running is replaced.
  virtual void start(std::chrono::milliseconds delay, std::function<void()> then) = 0;
  // Ends the wait without running its function.
  virtual void cancel() = 0;
  virtual bool waiting() const = 0;
};

// What a model makes its waits with.
using GuiWaits = std::function<std::unique_ptr<GuiWait>()>;
GuiWaits liveGuiWaits();

}  // namespace pelk::app::models
