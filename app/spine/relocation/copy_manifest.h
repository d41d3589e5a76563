// The signature of a copy of the application. A copy is a folder (the one holding bin/pelkDrive)
// with a `manifest` at its top: a few "# key value" lines (identifier, build, version) and one line
// per file, "<SHA-256 in hex>  <path inside the copy>", the form sha256sum checks; beside it
// `manifest.sig`, the 64-byte Ed25519 signature of the manifest under the suite's signing key. A
// copy checks out when the signature holds, the identifier is the suite's, every listed file is a
// regular file with its digest, and nothing else but folders is in it. The install signs the
// copy it made (pelk-sign-copy); the running program checks copies under the key built into it.
// Thread-safety: pure functions over the file system; any thread (one signer per copy).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace pelk::spine {

inline constexpr const char* kManifestName = "manifest";
inline constexpr const char* kManifestSignatureName = "manifest.sig";
inline constexpr const char* kSuiteIdentifier = "com.omberlux.pelkos";

// The reasons a copy does not check out.
inline constexpr const char* kRequirementUnreadable = "PELK's signature requirement could not be read";
inline constexpr const char* kNotSigned = "it is not code signed";
inline constexpr const char* kSignatureUnreadable = "its signature could not be read";
inline constexpr const char* kNotSignedByUs = "it is not signed by PELK";
// "its signature does not check out (" + the path inside the copy + ")".
std::string doesNotCheckOut(std::string_view path);

using SigningKey = std::array<uint8_t, 32>;

struct BundleManifest {
  std::string identifier;
  std::string build;    // as written; its reader decides what it counts as
  std::string version;
  std::map<std::string, std::string> digests;  // path inside the copy -> lower-case hex SHA-256
  bool operator==(const BundleManifest&) const = default;

  // None for a line that is neither a "# key value" line nor a digest line, or a path listed twice.
  static std::optional<BundleManifest> read(std::string_view text);
  std::string text() const;
};

// The public half of the key release copies are signed with (base64 of the 32 raw bytes).
inline constexpr const char* kReleaseSigningKey = "tdAzlAB44KPCBFdzoOGEzpgbCCyeF9Bt6gwqpIaJYNs=";
// The key copies are checked under: the release key unless the build was given another (the test
// key, for builds whose installs sign with it).
std::string_view builtInSigningKey();
// The raw key of a base64 text; none unless it is 32 bytes.
std::optional<SigningKey> signingKeyOf(std::string_view base64);
// The key as a PEM public key, the form openssl reads.
std::string signingKeyPem(const SigningKey& key);

// The hex SHA-256 of a regular file, read without following a link; none when it cannot be read.
std::optional<std::string> fileDigest(const std::string& path);

// Nothing when the copy checks out under the key; else the reason.
std::optional<std::string> signatureProblem(const std::string& copy, std::string_view keyBase64 = builtInSigningKey(),
                                            std::string_view identifier = kSuiteIdentifier);

// The manifest of every regular file under the copy (the manifest and its signature left out),
// with the build and short version. Answers the sentence of the first failure: a file that is
// neither a folder nor a regular file, or one that cannot be read.
Result<BundleManifest, std::string> manifestOf(const std::string& copy, const std::string& build,
                                               const std::string& version);
// Writes the manifest of the copy and its signature under the private key (raw 32 bytes).
Result<void, std::string> signCopy(const std::string& copy, const SigningKey& privateKey, const std::string& build,
                                   const std::string& version);
// The raw private key of an Ed25519 private key in PEM; the sentence why not otherwise.
Result<SigningKey, std::string> privateKeyOfPem(std::string_view pem);

}  // namespace pelk::spine
