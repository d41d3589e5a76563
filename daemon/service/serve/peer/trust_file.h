// The trust file: the suite's installed programs, one a line, as "{identifier} {sha256 hex} {path}"
// (the path last, so it may hold spaces; blank lines and lines starting with '#' are skipped). The
// administrator's file is written by the install's trust step and counts only when it is a regular
// file owned by root that nobody else may write, so no process of the user can add itself. A
// person's own copy has no administrator: its install and its first start write the person's file
// in the same form, which counts only as the person's alone (0600 in a 0700 folder, both theirs);
// it keeps other users out, not other programs of that person.
// Thread-safety: free functions over their arguments; any thread.
#pragma once

#include <sys/types.h>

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

// Reads and checks a person's trust file at path: a regular file (a link is not followed), owned by
// uid with mode 0600, in a folder owned by uid with mode 0700; the sentence says what is wrong.
Result<TrustList, std::string> read_person_trust_file(const std::string& path, uid_t uid);

// The trust file this build was configured with; empty for a build that names none (a build-tree
// daemon, which is unsigned).
std::string built_trust_file();

}  // namespace pelk::peer
