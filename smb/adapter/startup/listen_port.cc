/*
 * Turns an optional record file into an ordered list of ports, binds the server to the first that
 * works, and writes the result back. Reading is lenient: a record that cannot be used counts as
 * none, and the choice falls to the preferred port. Writing is strict and comes after a successful
 * bind, so a start that finds no port leaves the earlier record as it was.
 */
#include "smb/adapter/startup/listen_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <asio/ip/address_v4.hpp>
#include <fmt/format.h>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"
#include "smb/adapter/scratch/private_files.h"
#include "smb/adapter/service/private_replace.h"

namespace pelk::smb::adapter {
namespace {

// Far more than any port's digits: a larger file is not a record.
constexpr size_t kLargestRecord = 64;

std::optional<std::string> read_record(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging when the path is a FIFO without a writer; the S_ISREG
  // test below then turns such a file away.
  auto fd = platform::open_nofollow(path, O_RDONLY | O_NONBLOCK);
  if (!fd) return std::nullopt;
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // The extra byte tells a full record from an oversized one: 64 bytes end with got at 64 and
  // pass, while a file of 100 stops at 65 and is refused without reading the rest.
  char buffer[kLargestRecord + 1];
  size_t got = 0;
  while (got < sizeof buffer) {
    const ssize_t n = ::read(fd->get(), buffer + got, sizeof buffer - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > kLargestRecord) return std::nullopt;
  return std::string(buffer, got);
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += (out.empty() ? "" : "; ") + text;
  return out;
}

}  // namespace

std::string port_record_path(const platform::Places& places) {
  return platform::join(platform::join(places.group(), "smb"), "port");
}

std::optional<uint16_t> recorded_port(const std::string& path) {
  const std::optional<std::string> text = read_record(path);
  if (!text) return std::nullopt;
  auto port = parse_port(platform::trim_white_space(*text));
  if (!port.ok()) return std::nullopt;
  return *port;
}

std::vector<uint16_t> ports_to_try(std::optional<uint16_t> recorded, uint16_t preferred) {
  std::vector<uint16_t> ports;
  if (recorded) ports.push_back(*recorded);
  // A record equal to the preferred port is not listed twice: 14459 with 14459 gives {14459, 0},
  // and 40001 with 14459 gives {40001, 14459, 0}.
  if (!recorded || *recorded != preferred) ports.push_back(preferred);
  ports.push_back(0);
  return ports;
}

asio::awaitable<Result<uint16_t, std::string>> bind_listener(SmbServer& server, ListenPort wanted,
                                                            std::optional<std::string> record) {
  // An exact port never consults the old record, though the port it binds is still written to it
  // below.
  const std::vector<uint16_t> ports =
      wanted.exact ? std::vector<uint16_t>{wanted.port}
                   : ports_to_try(record ? recorded_port(*record) : std::nullopt, wanted.port);
  std::vector<std::string> failures;
  for (const uint16_t port : ports) {
    auto bound = co_await server.bind_at(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port));
    if (!bound.ok()) {
      if (wanted.exact) co_return Err(std::move(bound).error().text);
      // Read before the error is moved from on the next line.
      const bool taken_by_another = bound.error().code == EADDRINUSE;
      failures.push_back(std::move(bound).error().text);
      // Only a port another program holds is passed over; anything else would fail on every port.
      if (!taken_by_another) break;
      continue;
    }
    // After a bind to port 0 only the listener's endpoint knows the number the system chose.
    const std::optional<asio::ip::tcp::endpoint> at = server.local_endpoint();
    if (!at) co_return Err(std::string("the listener is bound, but its port cannot be read"));
    const uint16_t taken = at->port();
    // With 40001 recorded but held and 14459 free, front() is 40001 and taken is 14459, so the
    // line names the failed try and the port used instead.
    if (!wanted.exact && taken != ports.front()) {
      log_line(fmt::format("pelkos-smb: {}; listening on 127.0.0.1:{} instead", joined(failures), taken));
    }
    if (record) {
      // The folder has to exist before the file can be put in it. A failure of either step is the
      // whole call's error, not just a warning.
      if (auto made = make_private_folders(platform::folder_of(*record)); !made.ok()) {
        co_return Err(std::move(made).error().text);
      }
      if (auto written = replace_private_file(*record, std::to_string(taken)); !written.ok()) {
        co_return Err(std::move(written).error().text);
      }
    }
    co_return taken;
  }
  // Reached only when choosing, because an exact port returns from inside the loop.
  co_return Err("no loopback port to listen on: " + joined(failures));
}

}  // namespace pelk::smb::adapter
