/*
 * Builds store keys and associated data from the same parts, so that they agree on the object's
 * name. Keys start from folder(), which carries the store prefix; associated data start from the
 * bare namespace, so moving a store to another prefix does not change them.
 */
#include "daemon/core/durability/snapshot/names.h"

#include <cstdio>

#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/publication/manifest/names.h"
#include "platform/crypto.h"

namespace pelk::snapshot {

std::string join(std::string_view prefix, std::string_view path) { return manifest::join(prefix, path); }

std::string folder(std::string_view prefix, const cipher::Cipher& cipher) {
  return join(prefix, "snapshots/" + cipher.snapshot_namespace() + "/");
}

std::string head_key(std::string_view prefix, const cipher::Cipher& cipher) {
  return folder(prefix, cipher) + "HEAD";
}

std::string body_name(uint64_t generation, const BodyId& id) {
  // 2^64 - 1 has 20 digits, and the 21st character holds the terminator. The padding makes
  // generation 9 sort before 10, which plain decimals would not.
  char digits[21];
  std::snprintf(digits, sizeof digits, "%020llu", static_cast<unsigned long long>(generation));
  return std::string(digits) + "-" + platform::to_hex(id);
}

std::string body_key(std::string_view prefix, const cipher::Cipher& cipher, uint64_t generation, const BodyId& id) {
  return folder(prefix, cipher) + body_name(generation, id);
}

std::string head_aad(const cipher::Cipher& cipher) { return cipher.snapshot_namespace() + "/HEAD"; }

std::string body_aad(const cipher::Cipher& cipher, uint64_t generation, const BodyId& id) {
  return cipher.snapshot_namespace() + "/" + body_name(generation, id);
}

// Plain appending, with no separator added: "/d/" and "x" give "/d/x".
std::string sidecar(std::string_view path, std::string_view suffix) {
  std::string named(path);
  named += suffix;
  return named;
}

}  // namespace pelk::snapshot
