// Named crash points for tests. Code marks a place with PELK_FAULT_POINT("replace_file.renamed");
// a test arms one name with a hit count and an action, and the process ends right there the n-th
// time it passes, as a crash or power cut would end it. Compiled only where PELK_FAULT_POINTS is
// defined; otherwise the macro is empty.
//
// Arming happens before the code under test runs (in a forked child, or through the environment
// variable PELK_CRASH_AT="name:hit:exit|kill" read at the first point reached). Passing an unarmed
// point costs one relaxed atomic load.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace pelk::fault {

enum class Action {
  exit,  // _exit(86): no destructors, no buffered output flushed
  kill,  // SIGKILL to self
};

inline constexpr int kExitStatus = 86;

void arm(const std::string& name, uint64_t hit, Action action);
void disarm();
// Counts every point passed from now on, by name (for tests that enumerate crash places).
void start_counting();
std::map<std::string, uint64_t> counts();

void reached(const char* name);

}  // namespace pelk::fault

#if defined(PELK_FAULT_POINTS)
#define PELK_FAULT_POINT(name) ::pelk::fault::reached(name)
#else
#define PELK_FAULT_POINT(name) ((void)0)
#endif
