// eventually: waits for a condition another thread or process brings about, within a bound no
// machine reaches, ending as soon as the condition holds.
#pragma once

#include <chrono>
#include <thread>

namespace pelk::testing {

// Whether `holds` came true within `bound` (a minute unless the wait goes through slower parts).
template <typename Condition>
bool eventually(Condition holds, std::chrono::steady_clock::duration bound = std::chrono::seconds(60)) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace pelk::testing
