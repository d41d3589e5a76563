// Choosing and recording the agent's port against real sockets: ports other programs hold are
// passed over, a free recorded port is kept across restarts, two homes' servers get a port each,
// and an exact port is that port or an error. Ports are the test's own (held or found free), never
// 14459, so the machine's servers and other tests are never met.
#include "smb/adapter/startup/listen_port.h"

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/address_v4.hpp>
#include <asio/detached.hpp>

#include "platform/files.h"
#include "testing/log_capture.h"
#include "testing/loopback_port.h"
#include "testing/refusing_port.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter {
namespace {

using pelk::testing::RefusingPort;
using pelk::testing::TempDir;

// Runs the binds on one runtime, which outlives every server whose listener it holds: declared
// before them, it goes after them.
struct Runtime {
  asio::io_context io;

  std::shared_ptr<SmbServer> unbound_server() {
    auto builder = SmbServer::builder();
    builder.listen(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    return SmbServer::build(std::move(builder)).value();
  }

  Result<uint16_t, std::string> bind(SmbServer& server, ListenPort wanted, std::optional<std::string> record) {
    std::optional<Result<uint16_t, std::string>> got;
    asio::co_spawn(
        io, [&]() -> asio::awaitable<void> { got.emplace(co_await bind_listener(server, wanted, record)); },
        asio::detached);
    io.restart();
    io.run();
    if (!got) return Err(std::string("the bind never ended"));
    return std::move(*got);
  }
};

std::string read_text(const std::string& path) {
  auto text = platform::read_file(path);
  return text.ok() ? *text : std::string("(unreadable)");
}

int mode_of(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  return names;
}

TEST(PortsToTry, RecordedThenPreferredThenAnyEachOnce) {
  EXPECT_EQ(ports_to_try(std::nullopt, 14459), (std::vector<uint16_t>{14459, 0}));
  EXPECT_EQ(ports_to_try(40001, 14459), (std::vector<uint16_t>{40001, 14459, 0}));
  EXPECT_EQ(ports_to_try(14459, 14459), (std::vector<uint16_t>{14459, 0}));
}

TEST(RecordedPort, OnlyAWholeUnprivilegedPortCounts) {
  TempDir home("port-record");
  const platform::Places places = platform::Places::for_home(home.path());
  const std::string path = port_record_path(places);
  EXPECT_EQ(path, places.group() + "/smb/port");
  EXPECT_EQ(recorded_port(path), std::nullopt);  // no record: an older server wrote none
  const struct {
    std::string text;
    std::optional<uint16_t> port;
  } cases[] = {
      {"40123", 40123}, {" 40123\n", 40123}, {"1024", 1024}, {"1023", std::nullopt}, {"65536", std::nullopt},
      {"", std::nullopt}, {"40123x", std::nullopt}, {"4 0123", std::nullopt}, {std::string(100, '1'), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    home.write(".local/share/pelkDrive/group/smb/port", c.text);
    EXPECT_EQ(recorded_port(path), c.port);
  }
}

// A restart over the record an earlier run left: which port it binds and what it records after.
TEST(BindListener, KeepsAFreeRecordAndPassesOverPortsOthersHold) {
  RefusingPort held_a, held_b;
  ASSERT_GT(held_a.port(), 0);
  ASSERT_GT(held_b.port(), 0);
  const auto taken_a = static_cast<uint16_t>(held_a.port());
  const auto taken_b = static_cast<uint16_t>(held_b.port());
  enum class Expect { Recorded, Preferred, Other };
  const struct Case {
    const char* what;
    std::optional<std::string> record;  // the record's text; a taken port when "A"
    bool preferred_taken;
    Expect expect;
  } cases[] = {
      {"no record, preferred free", std::nullopt, false, Expect::Preferred},
      {"no record, preferred taken", std::nullopt, true, Expect::Other},
      {"unreadable record, preferred free", "port", false, Expect::Preferred},
      {"free record", "free", false, Expect::Recorded},
      {"free record, preferred taken", "free", true, Expect::Recorded},
      {"stale record, preferred free", "A", false, Expect::Preferred},
      {"stale record, preferred taken", "A", true, Expect::Other},
  };
  Runtime runtime;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home("port-restart");
    const std::string record = port_record_path(platform::Places::for_home(home.path()));
    std::optional<uint16_t> recorded;
    if (c.record) {
      std::string text = *c.record;
      if (text == "A") {
        recorded = taken_a;
        text = std::to_string(taken_a);
      } else if (text == "free") {
        recorded = static_cast<uint16_t>(pelk::testing::free_loopback_port());
        text = std::to_string(*recorded);
      }
      home.write(".local/share/pelkDrive/group/smb/port", text);
    }
    const uint16_t preferred = c.preferred_taken ? taken_b : static_cast<uint16_t>(pelk::testing::free_loopback_port());
    auto server = runtime.unbound_server();
    pelk::testing::StderrCapture said;
    auto bound = runtime.bind(*server, ListenPort{preferred, false}, record);
    ASSERT_TRUE(bound.ok()) << bound.error();
    ASSERT_TRUE(server->local_endpoint());
    EXPECT_EQ(server->local_endpoint()->port(), *bound);
    switch (c.expect) {
      case Expect::Recorded: EXPECT_EQ(*bound, *recorded); break;
      case Expect::Preferred: EXPECT_EQ(*bound, preferred); break;
      case Expect::Other:
        EXPECT_NE(*bound, taken_a);
        EXPECT_NE(*bound, taken_b);
        break;
    }
    EXPECT_EQ(read_text(record), std::to_string(*bound));
    EXPECT_EQ(mode_of(record), 0600);
    EXPECT_EQ(entries(platform::folder_of(record)), std::vector<std::string>{"port"});
    // Only a port passed over is said, with what held it.
    const bool passed_over = c.expect != Expect::Recorded && (c.record == "A" || c.preferred_taken);
    EXPECT_EQ(said.count("; listening on 127.0.0.1:" + std::to_string(*bound) + " instead"), passed_over ? 1u : 0u)
        << said.text();
    if (c.record == "A") {
      EXPECT_EQ(said.count("pelkos-smb: bind 127.0.0.1:" + std::to_string(taken_a) + ": Address already in use"), 1u)
          << said.text();
    }
  }
}

TEST(BindListener, TwoHomesServersEachGetAPortOfTheirOwnRecordedInTheirOwnContainer) {
  TempDir first_home("port-first"), second_home("port-second");
  const std::string first_record = port_record_path(platform::Places::for_home(first_home.path()));
  const std::string second_record = port_record_path(platform::Places::for_home(second_home.path()));
  const auto preferred = static_cast<uint16_t>(pelk::testing::free_loopback_port());
  Runtime runtime;
  auto first = runtime.unbound_server();
  auto second = runtime.unbound_server();
  auto first_bound = runtime.bind(*first, ListenPort{preferred, false}, first_record);
  ASSERT_TRUE(first_bound.ok()) << first_bound.error();
  auto second_bound = runtime.bind(*second, ListenPort{preferred, false}, second_record);
  ASSERT_TRUE(second_bound.ok()) << second_bound.error();
  EXPECT_EQ(*first_bound, preferred);
  EXPECT_NE(*second_bound, preferred);
  EXPECT_EQ(read_text(first_record), std::to_string(preferred));
  EXPECT_EQ(read_text(second_record), std::to_string(*second_bound));
}

// PELK_SMB_PORT (or bench mode's port) means that port only: held by another, the start-up fails
// with the bind's own sentence and the record an earlier run left stays as it was.
TEST(BindListener, AnExactPortIsThatPortOrTheBindsError) {
  RefusingPort held;
  ASSERT_GT(held.port(), 0);
  const auto taken = static_cast<uint16_t>(held.port());
  TempDir home("port-exact");
  const std::string record = home.write(".local/share/pelkDrive/group/smb/port", "40999");
  Runtime runtime;
  auto refused_server = runtime.unbound_server();
  auto refused = runtime.bind(*refused_server, ListenPort{taken, true}, record);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "bind 127.0.0.1:" + std::to_string(taken) + ": Address already in use");
  EXPECT_FALSE(refused_server->local_endpoint());
  EXPECT_EQ(read_text(record), "40999");

  const auto wanted = static_cast<uint16_t>(pelk::testing::free_loopback_port());
  auto server = runtime.unbound_server();
  auto bound = runtime.bind(*server, ListenPort{wanted, true}, record);
  ASSERT_TRUE(bound.ok()) << bound.error();
  EXPECT_EQ(*bound, wanted);
  EXPECT_EQ(read_text(record), std::to_string(wanted));
  // Bench mode records nothing.
  TempDir bench("port-bench");
  auto bench_server = runtime.unbound_server();
  ASSERT_TRUE(runtime.bind(*bench_server, ListenPort{0, true}, std::nullopt).ok());
  EXPECT_TRUE(entries(bench.path()).empty());
}

}  // namespace
}  // namespace pelk::smb::adapter
