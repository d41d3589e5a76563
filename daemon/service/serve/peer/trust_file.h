// The trust file: the suite's installed programs, one a line, as "{identifier} {sha256 hex} {path}"
// (the path last, so it may hold spaces; blank lines and lines starting with '#' are skipped). The
// install writes it; it counts only when it is a regular file owned by root that nobody else may
// write, so no process of the user can add itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace pelk::peer {

// The code identifiers of the suite's programs.
inline constexpr const char* kAppIdentifier = "com.omberlux.pelkos";
inline constexpr const char* kFinderIdentifier = "com.omberlux.pelkos.finder";
inline constexpr const char* kProviderIdentifier = "com.omberlux.pelkos.provider";
inline constexpr const char* kSmbIdentifier = "pelkos-smb";
inline constexpr const char* kDaemonIdentifier = "pelkos-daemon";

struct TrustedProgram {
  std::string identifier;
  std::array<uint8_t, 32> sha256{};
  std::string path;
};

using TrustList = std::vector<TrustedProgram>;

// Reads a trust file's text; `shown` is how its sentences name the file (the quoted path).
Result<TrustList, std::string> parse_trust_list(std::string_view text, const std::string& shown);

// Reads and checks the trust file at path; the sentence says what is wrong with it.
Result<TrustList, std::string> read_trust_file(const std::string& path);

// The trust file this build was configured with; empty for a build that names none (a build-tree
// daemon, which is unsigned).
std::string built_trust_file();

}  // namespace pelk::peer
