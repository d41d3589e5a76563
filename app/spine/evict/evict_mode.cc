#include "app/spine/evict/evict_mode.h"

#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "app/spine/evict/evict_all.h"

namespace pelk::spine {
namespace {

// What the eviction's thread hands back; it may outlive the caller when the wait ran out.
struct HandOff {
  std::binary_semaphore done{0};
  std::mutex lock;
  std::optional<Eviction> result;
};

}  // namespace

bool evictModeAsked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] && std::string_view(argv[i]) == "--evict") return true;
  return false;
}

EvictWait liveEvictWait() {
  return [](std::binary_semaphore& done, std::chrono::seconds limit) { return done.try_acquire_for(limit); };
}

int runEvictMode(std::shared_ptr<DomainManager> manager, const std::string& home, std::ostream& out,
                 const EvictWait& wait) {
  auto handOff = std::make_shared<HandOff>();
  std::thread([manager, home, handOff] {
    std::optional<Eviction> result;
    try {
      result = evictAll(*manager, home, std::nullopt);
    } catch (...) {
      // Nothing is said of an eviction that failed: the mode ends as one that ran out of time.
    }
    {
      std::lock_guard<std::mutex> g(handOff->lock);
      handOff->result = result;
    }
    handOff->done.release();
  }).detach();
  if (wait(handOff->done, kEvictLimit)) {
    std::lock_guard<std::mutex> g(handOff->lock);
    if (handOff->result) out << evictionLine(*handOff->result) << "\n" << std::flush;
  }
  return 0;
}

}  // namespace pelk::spine
