// The CPU a process's threads spend, read from /proc, for the benchmarks that measure a program
// they start from outside (a daemon at rest, say): the process's clock ticks now, its threads'
// clock ticks now, and what they spent between two readings, by thread name, most first.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace pelk::bench {

// A whole number of seconds from the environment (at least 1), or the default.
inline int seconds_from_env(const char* name, int otherwise) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0 ? std::max(1, std::atoi(v)) : otherwise;
}

// The fields of a /proc stat line after its name (which may hold spaces), and the name.
inline std::vector<std::string> stat_fields(const std::string& path, std::string* name) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  const size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return {};
  if (name != nullptr) *name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 2));
  std::vector<std::string> out;
  for (std::string f; rest >> f;) out.push_back(f);
  return out;
}

// Clock ticks of user and system time by thread id, with each thread's name.
struct ThreadTicks {
  std::map<std::string, std::pair<std::string, long>> ticks;
  long total() const {
    long t = 0;
    for (const auto& [tid, v] : ticks) t += v.second;
    return t;
  }
};

inline ThreadTicks thread_ticks(pid_t pid) {
  ThreadTicks out;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return out;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string name;
    const auto f = stat_fields(dir + "/" + e->d_name + "/stat", &name);
    // utime and stime are the 14th and 15th fields of the line, the 12th and 13th after the name.
    if (f.size() > 12) out.ticks[e->d_name] = {name, std::atol(f[11].c_str()) + std::atol(f[12].c_str())};
  }
  ::closedir(d);
  return out;
}

// Clock ticks of user and system time of the whole process, its ended threads included (a thread
// pool that lets idle threads go would hide their time from a reading by thread); -1 when the
// process is gone.
inline long process_ticks(pid_t pid) {
  const auto f = stat_fields("/proc/" + std::to_string(pid) + "/stat", nullptr);
  return f.size() > 12 ? std::atol(f[11].c_str()) + std::atol(f[12].c_str()) : -1;
}

// What the threads spent between two readings, in ticks, by thread name, most first (a thread
// that began between them counts from zero).
inline std::vector<std::pair<long, std::string>> spent_by_name(const ThreadTicks& before, const ThreadTicks& after) {
  std::map<std::string, long> by_name;
  for (const auto& [tid, v] : after.ticks) {
    const auto was = before.ticks.find(tid);
    by_name[v.first] += v.second - (was == before.ticks.end() ? 0 : was->second.second);
  }
  std::vector<std::pair<long, std::string>> ranked;
  for (const auto& [name, t] : by_name) {
    if (t > 0) ranked.push_back({t, name});
  }
  std::sort(ranked.rbegin(), ranked.rend());
  return ranked;
}

}  // namespace pelk::bench
