/*
 * Checks the start-up settings against launches built by hand, so the variables of the test
 * process play no part. FakeLaunch pairs a map of variables with a Launch whose lookup reads that
 * map. The table tests build one for each row and leave a variable out of the map when the row has
 * no value, because unset and empty are different inputs. An empty argument list selects agent
 * mode, a leading `s.sock` bench mode.
 */
#include "smb/adapter/startup/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace pelk::smb::adapter {
namespace {

// A launch over a given environment only.
struct FakeLaunch {
  // Owns the text behind the pointers that `launch.environment` hands out, so an entry must not
  // change or go away while such a pointer is in use.
  std::map<std::string, std::string> env;
  Launch launch;
  FakeLaunch(std::vector<std::string> args, std::map<std::string, std::string> vars, std::string home = "/nowhere")
      : env(std::move(vars)) {
    launch.args = std::move(args);
    // The lambda holds `this`, so a copy of a FakeLaunch would still look into the first object's
    // map. Build each one in place and keep it alive while its launch is used.
    launch.environment = [this](const char* name) -> const char* {
      auto at = env.find(name);
      // A variable mapped to an empty text gives a pointer to that text and not null. That is how
      // the row with the empty PELK_SMB_PORT reaches `parse_port` and gets its error instead of
      // the default port.
      return at == env.end() ? nullptr : at->second.c_str();
    };
    launch.places = platform::Places::for_home(std::move(home));
    launch.pid = 4242;
    launch.temp_folder = "/tmp/t";
  }
};

TEST(ServicePort, EachModeReadsItsOwnSourceAndRefusesPrivilegedPorts) {
  const std::string kRefused = "use one unprivileged loopback port";
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> env_port;
    std::optional<ListenPort> port;
    std::string error;  // a prefix of the error when no port
  } cases[] = {
      // Unset in agent mode: the preferred port, the listener choosing another when it is taken.
      {{}, std::nullopt, ListenPort{14459, false}, ""},
      {{}, "1024", ListenPort{1024, true}, ""},
      {{}, "+14459", ListenPort{14459, true}, ""},
      {{}, "14459", ListenPort{14459, true}, ""},
      {{}, "1023", std::nullopt, kRefused},
      {{}, "65536", std::nullopt, "invalid port \"65536\""},
      {{}, "14459 ", std::nullopt, "invalid port \"14459 \""},
      {{}, "", std::nullopt, "invalid port \"\""},
      {{"s.sock"}, "1023", ListenPort{14445, true}, ""},  // bench mode never reads PELK_SMB_PORT
      {{"s.sock", "20000"}, std::nullopt, ListenPort{20000, true}, ""},
      {{"s.sock", "1023"}, std::nullopt, std::nullopt, kRefused},
      {{"s.sock", "14445", "extra"}, std::nullopt, std::nullopt, kRefused},
      {{"s.sock", "x", "extra"}, std::nullopt, std::nullopt, "invalid port \"x\""},
  };
  // The last row has both a malformed port and a surplus argument. It expects the port's error,
  // which pins the order of the two checks in `service_port`.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " PELK_SMB_PORT=" + c.env_port.value_or("(unset)"));
    std::map<std::string, std::string> env;
    if (c.env_port) env["PELK_SMB_PORT"] = *c.env_port;
    FakeLaunch f(c.args, env);
    auto port = service_port(f.launch);
    if (c.port) {
      ASSERT_TRUE(port.ok()) << port.error();
      EXPECT_EQ(port->port, c.port->port);
      EXPECT_EQ(port->exact, c.port->exact);
    } else {
      ASSERT_FALSE(port.ok());
      // Searching backwards from position 0 can match only at the very start, so this compares a
      // prefix: the rows need not repeat the reason that follows the quoted port.
      EXPECT_EQ(port.error().rfind(c.error, 0), 0u) << port.error();
    }
  }
  // The launch's preferred port stands in for 14459, so tests never need the real one.
  FakeLaunch own({}, {});
  own.launch.agent_port = 40555;
  // `exact` stays false: another agent port changes which port is preferred, while in agent mode
  // it takes PELK_SMB_PORT to insist on one.
  EXPECT_EQ(*service_port(own.launch), (ListenPort{40555, false}));
}

TEST(ServicePassword, CountsBytesAndNeedsASourceInBenchMode) {
  const std::string kShort = "benchmark password must have at least 16 characters";
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> password;
    std::optional<std::string> answer;
    std::string error;
  } cases[] = {
      {{"s.sock"}, std::string(15, 'p'), std::nullopt, kShort},
      // 15 characters, one of them two bytes long: 16 bytes.
      {{"s.sock"}, std::string(14, 'p') + "\xC3\xA9", std::string(14, 'p') + "\xC3\xA9", ""},
      {{"s.sock"}, std::nullopt, std::nullopt, "PELK_BENCH_SMB_PASSWORD is not set"},
      {{}, std::string(16, 'q'), std::string(16, 'q'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password.value_or("(unset)"));
    std::map<std::string, std::string> env;
    if (c.password) env["PELK_BENCH_SMB_PASSWORD"] = *c.password;
    FakeLaunch f(c.args, env);
    // The agent row brings its password in the variable, so the home folder /nowhere is never
    // searched for a password file.
    auto answer = service_password(f.launch);
    if (c.answer) {
      ASSERT_TRUE(answer.ok()) << answer.error();
      EXPECT_EQ(*answer, *c.answer);
    } else {
      ASSERT_FALSE(answer.ok());
      EXPECT_EQ(answer.error(), c.error);
    }
  }
}

TEST(ServicePassword, AgentModeTakesTheSharePasswordFile) {
  pelk::testing::TempDir home("agent-pass");
  FakeLaunch f({}, {}, home.path());
  // Makes the folder that `places.group()` names. The relative path written next has to lie in
  // that same folder, or `service_password` would not find the file.
  ASSERT_EQ(::system(("mkdir -p '" + f.launch.places.group() + "/smb'").c_str()), 0);
  home.write(".local/share/pelkDrive/group/smb/pass", "  twenty-characters-x\n");
  auto answer = service_password(f.launch);
  ASSERT_TRUE(answer.ok()) << answer.error();
  // The leading spaces and the newline are gone, and the 19 bytes left pass the minimum of 16.
  EXPECT_EQ(*answer, "twenty-characters-x");
}

TEST(BenchCommitDelay, ParsesMillisecondsInBenchModeOnly) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> value;
    bool ok;
    std::optional<std::chrono::milliseconds> delay;
  } cases[] = {
      {{"s.sock"}, "250", true, std::chrono::milliseconds(250)},
      {{"s.sock"}, "+1500", true, std::chrono::milliseconds(1500)},
      {{"s.sock"}, std::nullopt, true, std::nullopt},
      {{"s.sock"}, "250ms", false, std::nullopt},
      {{"s.sock"}, "-1", false, std::nullopt},
      {{}, "250", true, std::nullopt},  // agent mode: said and ignored by start-up
  };
  // `ok` and `delay` are separate columns because having no delay is a success: an unset variable
  // and 250 in agent mode both give an empty optional, whereas 250ms and -1 give an error.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    std::map<std::string, std::string> env;
    if (c.value) env["PELK_SMB_BENCH_COMMIT_DELAY_MS"] = *c.value;
    FakeLaunch f(c.args, env);
    auto delay = bench_commit_delay_setting(f.launch);
    ASSERT_EQ(delay.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*delay, c.delay);
    }
  }
}

TEST(ScratchChoice, OnlyBenchModesDefaultRootIsPredictable) {
  FakeLaunch bench({"s.sock"}, {});
  // FakeLaunch fixes the temporary folder and the pid 4242, so the whole path can be spelled out
  // here.
  EXPECT_EQ(scratch_choice(bench.launch).path, "/tmp/t/pelkos-smb-4242");
  EXPECT_TRUE(scratch_choice(bench.launch).predictable);
  FakeLaunch named({"s.sock"}, {{"PELK_SMB_SCRATCH", "/srv/scratch"}});
  // The variable wins over the bench default, and a path that was named is not marked predictable
  // even in bench mode.
  EXPECT_EQ(scratch_choice(named.launch).path, "/srv/scratch");
  EXPECT_FALSE(scratch_choice(named.launch).predictable);
  FakeLaunch agent({}, {}, "/home/p");
  EXPECT_EQ(scratch_choice(agent.launch).path, agent.launch.places.support() + "/stage");
  EXPECT_FALSE(scratch_choice(agent.launch).predictable);
}

}  // namespace
}  // namespace pelk::smb::adapter
