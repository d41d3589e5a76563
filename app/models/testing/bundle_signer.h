// Signs a copy of the application for the tests: a manifest of every regular file under the folder
// (the manifest and its signature left out) with the identifier, build and version, and its
// Ed25519 signature under the given private key.
// Thread-safety: any thread; one folder at a time.
#pragma once

#include <filesystem>
#include <string>

#include "app/account/curve25519.h"
#include "app/models/bundle_manifest.h"
#include "platform/files.h"

namespace pelk::app::models::testing {

inline bool signBundle(const std::string& copy, const account::Key32& privateKey,
                       const std::string& identifier = kSuiteIdentifier, const std::string& build = "120",
                       const std::string& version = "1.2") {
  BundleManifest manifest{identifier, build, version, {}};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(copy)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().lexically_relative(copy).string();
    if (path == kManifestName || path == kManifestSignatureName) continue;
    auto digest = fileDigest(entry.path().string());
    if (!digest) return false;
    manifest.digests[path] = *digest;
  }
  const std::string text = manifest.text();
  auto signature = account::ed25519Sign(privateKey, text);
  if (!signature) return false;
  return platform::replace_file(platform::join(copy, kManifestName), text, 0644).ok() &&
         platform::replace_file(platform::join(copy, kManifestSignatureName),
                                std::string(signature->begin(), signature->end()), 0644)
             .ok();
}

// The base64 text of a private key's public half, as the build is given the suite's key.
inline std::string publicKeyText(const account::Key32& privateKey) {
  auto pub = account::ed25519PublicOf(privateKey);
  return pub ? account::base64(*pub) : std::string();
}

}  // namespace pelk::app::models::testing
