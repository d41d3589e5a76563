// Where a drive's index snapshots live in a store and what their sealing is bound to. Every object
// lies under the folder "snapshots/{namespace}/" behind the store prefix; a body is named by its
// zero-padded generation and its random id, so a listing in byte order is in generation order; the
// associated data name the object inside the namespace only, so an object copied under another
// name, or into another drive's folder, does not open.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelk::cipher {
class Cipher;
}

namespace pelk::snapshot {

using BodyId = std::array<uint8_t, 16>;
using Digest = std::array<uint8_t, 32>;

// The prefix with every leading and trailing "/" removed, "/" and the path; the path alone when
// nothing of the prefix is left.
std::string join(std::string_view prefix, std::string_view path);
// join(prefix, "snapshots/" + namespace + "/").
std::string folder(std::string_view prefix, const cipher::Cipher& cipher);
std::string head_key(std::string_view prefix, const cipher::Cipher& cipher);
// The generation in 20 zero-padded decimal digits, "-", and the id in 32 lower-case hex digits.
std::string body_name(uint64_t generation, const BodyId& id);
std::string body_key(std::string_view prefix, const cipher::Cipher& cipher, uint64_t generation, const BodyId& id);
// namespace + "/HEAD"; namespace + "/" + body name.
std::string head_aad(const cipher::Cipher& cipher);
std::string body_aad(const cipher::Cipher& cipher, uint64_t generation, const BodyId& id);
// The path with the suffix appended as text ("index.sqlite" + "-wal").
std::string sidecar(std::string_view path, std::string_view suffix);

}  // namespace pelk::snapshot
