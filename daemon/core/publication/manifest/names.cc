/*
 * Builds the object keys and associated data of manifests from the cipher's namespace and the file
 * id; a manifest's key is made through folder and so through join.
 */
#include "daemon/core/publication/manifest/names.h"

#include <cstdio>

namespace pelk::manifest {
namespace {

std::string hex16(int64_t id) {
  char out[17];
  // Going through unsigned keeps the width at 16 digits for a negative id: -1 prints as sixteen
  // f's.
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(static_cast<uint64_t>(id)));
  return out;
}

}  // namespace

std::string aad(const cipher::Cipher& cipher, int64_t id) { return cipher.snapshot_namespace() + "/" + hex16(id); }

std::string folder(std::string_view prefix, const cipher::Cipher& cipher) {
  // Ends in a slash, so key can append the id directly.
  return join(prefix, "manifests/" + cipher.snapshot_namespace() + "/");
}

std::string key(std::string_view prefix, const cipher::Cipher& cipher, int64_t id) {
  return folder(prefix, cipher) + hex16(id);
}

std::string join(std::string_view prefix, std::string_view relative) {
  while (!prefix.empty() && prefix.front() == '/') prefix.remove_prefix(1);
  while (!prefix.empty() && prefix.back() == '/') prefix.remove_suffix(1);
  if (prefix.empty()) return std::string(relative);
  std::string out(prefix);
  out += '/';
  out += relative;
  return out;
}

}  // namespace pelk::manifest
