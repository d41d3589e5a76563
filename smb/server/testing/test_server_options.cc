/*
 * Turns the test server's command line into a TestServerOptions, or into a message naming the
 * argument that was refused. Arguments are read as flag and value pairs, and parsing stops at the
 * first bad one. The helpers answer nullopt for text they cannot read in full, which the parser
 * turns into its error. Nothing is opened or checked on disk here.
 */
#include "smb/server/testing/test_server_options.h"

#include <array>
#include <charconv>
#include <string_view>
#include <utility>

namespace pelk::smb::testing {
namespace {

constexpr std::array<std::pair<std::string_view, BackendOp>, 17> kOps = {{
    {"open", BackendOp::Open},           {"unlink", BackendOp::Unlink},
    {"rename", BackendOp::Rename},       {"unlink-id", BackendOp::UnlinkId},
    {"can-unlink-id", BackendOp::CanUnlinkId}, {"rename-id", BackendOp::RenameId},
    {"free-space", BackendOp::FreeSpace}, {"read", BackendOp::Read},
    {"write", BackendOp::Write},         {"flush", BackendOp::Flush},
    {"stat", BackendOp::Stat},           {"set-times", BackendOp::SetTimes},
    {"truncate", BackendOp::Truncate},   {"list-dir", BackendOp::ListDir},
    {"list-streams", BackendOp::ListStreams}, {"copy-from", BackendOp::CopyFrom},
    {"close", BackendOp::Close},
}};

// These names serve --fault directly, and the same table is searched by status when the fault is
// given in hex.
constexpr std::array<std::pair<std::string_view, SmbError::Kind>, 13> kKinds = {{
    {"not-found", SmbError::NotFound},     {"path-not-found", SmbError::PathNotFound},
    {"access-denied", SmbError::AccessDenied}, {"exists", SmbError::Exists},
    {"not-empty", SmbError::NotEmpty},     {"is-directory", SmbError::IsDirectory},
    {"not-a-directory", SmbError::NotADirectory}, {"name-invalid", SmbError::NameInvalid},
    {"sharing", SmbError::Sharing},        {"not-supported", SmbError::NotSupported},
    {"offline", SmbError::Offline},        {"disk-full", SmbError::DiskFull},
    {"io", SmbError::Io},
}};

// Accepts the text only if all of it is a number that fits T: "12x" stops early, "70000" overflows
// a uint16_t, and "-1" is refused for unsigned types.
template <class T>
std::optional<T> number(std::string_view text, int base = 10) {
  T v{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

std::optional<BackendOp> op_named(std::string_view name) {
  for (auto& [n, op] : kOps) {
    if (n == name) return op;
  }
  return std::nullopt;
}

std::optional<SmbError> error_named(std::string_view name) {
  for (auto& [n, kind] : kKinds) {
    if (n == name) return SmbError(kind);
  }
  if (name.starts_with("0x") || name.starts_with("0X")) {
    // from_chars takes no 0x prefix, so it is cut off first; a bare "0x" leaves empty text and is
    // refused.
    auto status = number<uint32_t>(name.substr(2), 16);
    if (!status) return std::nullopt;
    // A status is accepted only if some kind in the table maps to it; where several kinds share
    // one, the first listed wins.
    for (auto& [n, kind] : kKinds) {
      if (SmbError(kind).to_nt_status() == *status) return SmbError(kind);
    }
  }
  return std::nullopt;
}

// "OP=VALUE" split at the first '='.
std::optional<std::pair<std::string_view, std::string_view>> split_at_equals(std::string_view text) {
  const size_t eq = text.find('=');
  // An empty name before the '=' is refused, while an empty value is left for the caller to judge.
  // The returned views point into the text, which must outlive them.
  if (eq == std::string_view::npos || eq == 0) return std::nullopt;
  return std::pair{text.substr(0, eq), text.substr(eq + 1)};
}

// Reads NAME=DIR[,FLAG...]: "docs=/srv/a,ro,copy" gives the name docs, the folder /srv/a,
// read_only and copy. The folder ends at the first comma, so its path cannot contain one.
std::optional<ShareOption> share_of(std::string_view text) {
  auto parts = split_at_equals(text);
  if (!parts) return std::nullopt;
  ShareOption s;
  s.name = std::string(parts->first);
  std::string_view rest = parts->second;
  const size_t comma = rest.find(',');
  s.dir = std::string(rest.substr(0, comma));
  if (s.dir.empty()) return std::nullopt;
  rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  while (!rest.empty()) {
    const size_t next = rest.find(',');
    const std::string_view flag = rest.substr(0, next);
    if (flag == "ro") s.read_only = true;
    else if (flag == "streams") s.streams = true;
    else if (flag == "copy") s.copy = true;
    else if (flag == "by-id") s.by_id = true;
    else return std::nullopt;
    // Without a further comma the rest becomes empty and the loop ends. One trailing comma
    // therefore passes, but "ro,,copy" yields an empty flag and is refused.
    rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
  }
  return s;
}

}  // namespace

// A repeated --share, --delay or --fault adds an entry; for the other flags the last value wins.
Result<TestServerOptions, std::string> parse_test_server_options(const std::vector<std::string>& args) {
  TestServerOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // Tested before the flag is recognised, so an unknown flag at the very end is reported as
    // missing its value. The next argument is taken as the value even if it begins with dashes.
    if (i + 1 >= args.size()) return Err("missing value after " + flag);
    const std::string& value = args[++i];
    const auto bad = [&] { return Err("bad value for " + flag + ": " + value); };
    if (flag == "--port") {
      auto p = number<uint16_t>(value);
      if (!p) return bad();
      o.port = *p;
    } else if (flag == "--user") {
      o.user = value;
    } else if (flag == "--password") {
      o.password = value;
    } else if (flag == "--share") {
      auto s = share_of(value);
      if (!s) return bad();
      o.shares.push_back(std::move(*s));
    } else if (flag == "--delay") {
      auto parts = split_at_equals(value);
      // Without an '=' both lookups are skipped, and the check below refuses the value as a whole.
      auto op = parts ? op_named(parts->first) : std::nullopt;
      auto ms = parts ? number<uint32_t>(parts->second) : std::nullopt;
      if (!op || !ms) return bad();
      o.delays.emplace_back(*op, std::chrono::milliseconds(*ms));
    } else if (flag == "--fault") {
      auto parts = split_at_equals(value);
      auto op = parts ? op_named(parts->first) : std::nullopt;
      auto error = parts ? error_named(parts->second) : std::nullopt;
      if (!op || !error) return bad();
      o.faults.emplace_back(*op, *error);
    } else if (flag == "--max-read" || flag == "--max-write") {
      auto n = number<uint32_t>(value);
      // Zero parses as a number but is refused as a size limit; --threads refuses it likewise.
      if (!n || *n == 0) return bad();
      (flag == "--max-read" ? o.max_read : o.max_write) = *n;
    } else if (flag == "--threads") {
      auto n = number<unsigned>(value);
      if (!n || *n == 0) return bad();
      o.threads = *n;
    } else if (flag == "--log") {
      auto level = parse_log_level(value);
      if (!level) return bad();
      o.log = *level;
    } else {
      return Err("unknown argument " + flag);
    }
  }
  // Compared after the loop because the two may come in either order. The server reads the
  // password whenever a user is set, so a user alone must not get through.
  if (o.user.has_value() != o.password.has_value()) return Err(std::string("--user and --password go together"));
  return o;
}

}  // namespace pelk::smb::testing
