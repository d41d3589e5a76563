// The fixed texts every derived key and value of a drive depends on. They are part of the on-disk and
// on-the-wire format: every sealed block, block-file name, snapshot, presence name and key envelope
// of every drive is made with them, so none of them may ever change. Used as bytes: no terminator,
// no length prefix.
#pragma once

#include <string_view>

namespace pelk::cipher {

// Message of the keyed hash (under a block key) whose first 12 bytes are that block's nonce.
inline constexpr std::string_view kBlockNonceLabel = "pelk blk nce";
// Key derivation context of the AES-256 key that names block files.
inline constexpr std::string_view kBlockNameContext = "pelkDrive 2026 blk names";
// Message of the keyed hash (under the name key) that a store's marker records as its names check.
inline constexpr std::string_view kNamesCheckText = "pelkDrive names check1";
// Key derivation context of the AES-256-GCM key of index snapshots and manifest records.
inline constexpr std::string_view kSnapshotKeyContext = "pelkDrive 2026-01-05 index snapshot key 1";
// Key derivation context of the drive's snapshot namespace (a folder name, public).
inline constexpr std::string_view kSnapshotNamespaceContext = "pelkDrive 2026-01-05 snapshot namespace v1";
// Key derivation context of the root key of presence-name keys.
inline constexpr std::string_view kPresenceKeyContext = "pelkDrive 2026-01-05 presence name key 1";
// Key derivation contexts of the wrap keys of key-envelope stanzas.
inline constexpr std::string_view kX25519WrapContext = "pelkDrive 2026-01-05 key envelope x25519 wrap v001";
inline constexpr std::string_view kSecretWrapContext = "pelkDrive 2026-01-05 key envelope secret wrap v001";

static_assert(kBlockNonceLabel.size() == 12);
static_assert(kBlockNameContext.size() == 24);
static_assert(kNamesCheckText.size() == 22);
static_assert(kSnapshotKeyContext.size() == 41);
static_assert(kSnapshotNamespaceContext.size() == 42);
static_assert(kPresenceKeyContext.size() == 40);
static_assert(kX25519WrapContext.size() == 50);
static_assert(kSecretWrapContext.size() == 50);
static_assert(kX25519WrapContext != kSecretWrapContext);

}  // namespace pelk::cipher
