// What the writer puts on the wire, as a packet capture on lo shows it to tshark: every message
// the writer was given is exactly one Direct-TCP message, in order, however TCP cut it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <asio/ip/udp.hpp>

#include "smb/server/testing/request_frames.h"
#include "smb/server/testing/served_connection.h"
#include "testing/child_program.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::smb {
namespace {

using pelk::testing::eventually;

std::string text_of(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The lengths of the Direct-TCP messages the server's port sent, as tshark dissects the capture.
std::vector<size_t> message_lengths(const std::string& pcap, uint16_t port) {
  const std::string command = "/usr/bin/tshark -r " + pcap + " -d tcp.port==" + std::to_string(port) +
                              ",nbss -Y 'nbss && tcp.srcport==" + std::to_string(port) +
                              "' -T fields -e nbss.length 2>/dev/null";
  std::vector<size_t> lengths;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return lengths;
  char line[4096];
  while (fgets(line, sizeof line, p)) {
    std::stringstream fields(line);
    std::string one;
    while (std::getline(fields, one, ',')) {
      if (!one.empty() && one != "\n") lengths.push_back(std::stoul(one));
    }
  }
  pclose(p);
  return lengths;
}

// How many captured packets match the display filter.
size_t count_of(const std::string& pcap, const std::string& filter) {
  const std::string command = "/usr/bin/tshark -r " + pcap + " -Y '" + filter + "' 2>/dev/null | wc -l";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return 0;
  size_t n = 0;
  if (fscanf(p, "%zu", &n) != 1) n = 0;
  pclose(p);
  return n;
}

TEST(WriterOnTheWire, EachMessageIsOneDirectTcpMessage) {
  pelk::testing::TempDir dir("smb-capture");
  testing::ServedConnection h;
  const uint16_t port = h.sockets.server.local_endpoint().port();
  // Datagrams to itself tell when the capture has really begun.
  asio::ip::udp::socket probe(h.io, asio::ip::udp::endpoint(asio::ip::address_v4::loopback(), 0));
  const std::string pcap = dir.join("lo.pcapng");
  const std::string err = dir.join("dumpcap.err");
  const pid_t capture = pelk::testing::spawn_program(
      // Written to standard output, dumpcap flushes every packet, so the file can be read as it grows.
      {"/bin/sh", "-c",
       "exec /usr/bin/dumpcap -i lo -f 'tcp port " + std::to_string(port) + " or udp port " +
           std::to_string(probe.local_endpoint().port()) + "' -w - > " + pcap},
      {"PATH=/usr/bin:/bin", "HOME=" + dir.path()}, dir.path(), err);
  if (capture < 0) GTEST_SKIP() << "dumpcap cannot be started";
  struct Stop {
    pid_t pid;
    void now() {
      if (pid <= 0) return;
      kill(pid, SIGINT);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    ~Stop() { now(); }
  } stop{capture};
  const bool capturing = eventually([&] {
    int status;
    if (waitpid(capture, &status, WNOHANG) == capture) {
      stop.pid = -1;
      return true;
    }
    return text_of(err).find("Capturing on") != std::string::npos;
  });
  if (!capturing || text_of(err).find("Capturing on") == std::string::npos) {
    GTEST_SKIP() << "dumpcap cannot capture on lo: " << text_of(err);
  }

  const bool probed = eventually([&] {
    const uint8_t ping = 1;
    probe.send_to(asio::buffer(&ping, 1), probe.local_endpoint());
    return count_of(pcap, "udp") > 0;
  });
  if (!probed) GTEST_SKIP() << "the capture on lo saw nothing: " << text_of(err);

  // Sizes under 2^17, which is as long as tshark reads a message away from port 445; one spans
  // many TCP segments, two fit in one.
  const std::vector<size_t> sizes = {64, 1500, 70000, 100000, 9, 9};
  h.config.reader.runner = [&](FrameJob job) -> asio::awaitable<FrameOutcome> {
    for (size_t n : sizes) co_await job.writer.send(Bytes(n, 0x5A));
    co_return FrameOutcome{};
  };
  h.serve();
  h.send(testing::framed(testing::on_file(Command::Write, FileId{1, 1}, 1)));
  ASSERT_EQ(h.read_to_end(sizes.size()).size(), sizes.size());
  EXPECT_TRUE(eventually([&] { return message_lengths(pcap, port).size() >= sizes.size(); }));
  EXPECT_EQ(message_lengths(pcap, port), sizes) << text_of(err);
}

}  // namespace
}  // namespace pelk::smb
