// The application's own program, run from its installed place (~/.local/opt/pelkDrive), from its
// start to its first drive listed: the built pelkos-daemon already serves one drive over the home,
// and the program's launch hands this device's keys down, asks for the drive list and makes the
// drive's mount, whose first status ("Work: Not mounted", with no SMB server started) ends the
// timing. A goal of a second; a goal, not a gate.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/spine/links/testing/installed_program.h"
#include "platform/files.h"
#include "smb/adapter/testing/served_daemon.h"

namespace {

constexpr auto kBound = std::chrono::seconds(60);

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

pid_t spawn(const std::string& program, const std::vector<std::string>& env, const std::string& err) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    int out = ::open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(out, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

void BM_StartToFirstDriveListed(benchmark::State& state) {
  pelk::smb::adapter::testing::ServedDaemon served(PELKOS_DAEMON_PATH);
  if (!pelk::platform::replace_file(served.drive_root() + "/label", "Work")) {
    state.SkipWithError("could not label the drive");
    return;
  }
  if (auto started = served.start(); !started.ok()) {
    state.SkipWithError(started.error().c_str());
    return;
  }
  const std::string home = served.home();
  const std::string installed = pelk::spine::testing::installedProgram(home, PELK_DRIVE_PROGRAM);
  if (installed.empty()) {
    state.SkipWithError("could not install the program in the home");
    return;
  }
  const std::string runtime = home + "/run";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  const std::vector<std::string> env{"HOME=" + home, "XDG_RUNTIME_DIR=" + runtime, "PATH=/usr/bin:/bin",
                                     "QT_QPA_PLATFORM=offscreen", "QT_QUICK_BACKEND=software"};
  const std::string err = home + "/program.log";
  for (auto _ : state) {
    // Emptied before the start, so that nothing of the previous run is read as this one's.
    std::ofstream(err, std::ios::trunc).close();
    pid_t pid = spawn(installed, env, err);
    const auto until = std::chrono::steady_clock::now() + kBound;
    bool listed = false;
    while (!listed && std::chrono::steady_clock::now() < until) {
      listed = readAll(err).find("Work: Not mounted") != std::string::npos;
      if (!listed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state.PauseTiming();
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!listed) {
      state.SkipWithError(("the drive was not listed: " + readAll(err)).c_str());
      break;
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToFirstDriveListed)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
