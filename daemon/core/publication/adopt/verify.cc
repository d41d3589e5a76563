/*
 * Decides whether one fetched manifest may stand for the change the feed announced. The checks run
 * from cheap to costly: the key's text, the device in it, the hash of the bytes, then opening, and
 * last the content of the opened row, so each can rely on those before it. Afterwards refusal_of()
 * turns the outcome of a fetch into a refusal for a given change, asking not_its_row() when a row
 * came back.
 */
#include "daemon/core/publication/adopt/verify.h"

#include "daemon/core/index/paths.h"
#include "daemon/core/publication/adopt/committed_name.h"
#include "daemon/core/publication/manifest/sealing.h"
#include "platform/crypto.h"
#include "platform/text.h"

namespace pelk::adopt {
namespace {

using platform::quoted;

// Exactly 32 lowercase hex digits; uppercase is refused, so an id has one spelling only.
bool public_id(const std::string& id) {
  if (id.size() != 32) return false;
  for (char ch : id) {
    if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
  }
  return true;
}

}  // namespace

Result<manifest::CommittedRow, std::string> verify(const Identity& identity, const Change& change,
                                                   std::span<const uint8_t> sealed) {
  if (!change.manifest_key) return Err(std::string("a live change that names no manifest"));
  const std::string& key = *change.manifest_key;

  // Only the text after the drive's prefix is parsed, so another drive's key leaves this empty and
  // gets the same sentence as a malformed one.
  std::optional<CommittedName> named;
  if (key.starts_with(identity.prefix)) named = committed_name(std::string_view(key).substr(identity.prefix.size()), 'm');
  if (!named) return Err("key " + quoted(key) + " is not d/<drive>/c/<device>/m/<sha256> on this drive");

  // A head carries no device; any well-formed one in its key passes.
  if (!change.device.empty() && change.device != named->device) {
    return Err("the feed names device " + quoted(change.device) + " as its publisher, the key names " + named->device);
  }

  // The hash comes before any attempt to open: a wrong object costs one hash, never a decryption.
  std::string digest = platform::to_hex(platform::sha256(sealed));
  if (digest != named->name) return Err("sha256 of the bytes is " + digest + ", the key names " + named->name);

  // Stays empty both without a cipher and when opening fails, so both end in one sentence.
  std::optional<manifest::CommittedRow> row;
  if (identity.cipher) {
    row = manifest::open_committed(*identity.cipher, identity.prefix, change.public_id, change.version, sealed);
  }
  if (!row) return Err(std::string("it does not open as this file at this version on this drive (key or AAD)"));

  for (const std::string& pack : row->packs) {
    if (!committed_name(pack, 'p')) return Err("pack " + quoted(pack) + " is not a committed pack name");
  }
  if (!index::is_one_component(row->name)) return Err("name " + quoted(row->name) + " is not one path component");
  if (!public_id(row->parent_public_id)) return Err("parent " + quoted(row->parent_public_id) + " is not a public id");

  // Where the next block must start: 0, then 262144, then 262244 for blocks of 262144 and 100
  // bytes. A hole, an overlap or a wrong order breaks the match.
  uint64_t sum = 0;
  for (const manifest::CommittedBlock& b : row->blocks) {
    if (b.byte_offset != sum) return Err(std::string("its blocks do not tile the file"));
    sum += b.len;
  }
  // An empty file passes with no blocks, as 0 equals 0; a folder's size is not compared.
  if (!row->dir && sum != row->size) return Err(std::string("its blocks do not cover the file size"));
  return std::move(*row);
}

std::optional<std::string> not_its_row(const Change& change, const manifest::CommittedRow& row) {
  if (row.public_id == change.public_id && row.version == change.version) return std::nullopt;
  return "key " + quoted(change.manifest_key.value_or("")) + " holds the manifest of " + row.public_id + " v" +
         std::to_string(row.version) + ", not of this file at this version";
}

std::optional<std::string> refusal_of(const Change& change, const Got& got) {
  if (got.kind == Got::Kind::Refused) return got.text;
  if (got.row) return not_its_row(change, *got.row);
  return std::nullopt;
}

}  // namespace pelk::adopt
