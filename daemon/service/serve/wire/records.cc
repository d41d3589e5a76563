/*
 * Turns each reply record into bytes and back, one field after another, with nothing in the bytes
 * to tell the fields apart. A writer and its reader must therefore name the same fields in the
 * same order and widths; changing one alone shifts everything after it. Writers append to the body
 * they are given and readers advance the Body they are given, so records can follow one another in
 * one reply.
 */
#include "daemon/service/serve/wire/records.h"

namespace pelk::wire {

// Carries no id, unlike an item or a hit, so whoever reads the reply has to know which item was
// asked about.
void put_metadata(Bytes& out, const Metadata& r) {
  put_u64(out, r.size);
  put_u64(out, r.content_version);
  put_u8(out, r.flags);
  // Only the cut is shorter for a name: its length is still a u16, so the readers take names and
  // texts alike with str().
  put_name(out, r.name);
  put_u64(out, r.parent);
  put_u64(out, r.modified);
  put_u64(out, r.held_bytes);
  put_u64(out, r.owed_bytes);
  put_u8(out, r.open_modes);
}

void put_item(Bytes& out, const Item& r) {
  put_u64(out, r.id);
  put_u64(out, r.size);
  put_u64(out, r.generation);
  put_u64(out, r.modified);
  put_u8(out, r.flags);
  put_name(out, r.name);
}

// Has the same widths in the same order as put_item, so read_item would accept these bytes without
// an error and take the parent for the size.
void put_search_hit(Bytes& out, const SearchHit& r) {
  put_u64(out, r.id);
  put_u64(out, r.parent);
  put_u64(out, r.size);
  put_u64(out, r.modified);
  put_u8(out, r.flags);
  put_name(out, r.name);
}

void put_version(Bytes& out, const Version& r) {
  put_u64(out, r.id);
  put_u64(out, r.size);
  put_u64(out, r.modified);
  put_u64(out, r.retained_at);
  put_u64(out, r.expires_at);
  put_u8(out, r.current);
  put_text(out, r.actor);
}

// held_bytes follows two texts and so has no fixed offset: with a 5-byte actor and a 65,535-byte
// path it starts at 48 + 2 + 7 + 65,537 = 65,594.
void put_trash(Bytes& out, const TrashEntry& r) {
  put_u64(out, r.id);
  put_u64(out, r.size);
  put_u64(out, r.deleted_at);
  put_u64(out, r.expires_at);
  put_u64(out, r.replaced_by);
  put_u64(out, r.copy);
  put_u8(out, r.reason);
  put_u8(out, r.flags);
  put_text(out, r.actor);
  put_text(out, r.path);
  put_u64(out, r.held_bytes);
}

// An empty text still takes its two length bytes, so the shortest record is 11 bytes.
void put_presence(Bytes& out, const Presence& r) {
  put_u8(out, r.kind);
  put_u64(out, r.number);
  put_text(out, r.text);
}

void put_held_file(Bytes& out, const HeldFile& r) {
  put_text(out, r.drive);
  put_u64(out, r.id);
  put_u8(out, r.stale);
  put_u8(out, r.mine);
  put_u64(out, r.since);
  put_text(out, r.person);
  put_text(out, r.device);
  put_text(out, r.path);
}

void put_transfer(Bytes& out, const Transfer& r) {
  put_text(out, r.drive);
  put_u64(out, r.id);
  put_u64(out, r.size);
  put_u64(out, r.held_bytes);
  put_u64(out, r.owed_bytes);
  put_u8(out, r.flags);
  put_text(out, r.path);
}

// Each reader takes the fields in the order its writer puts them; the first that fails ends it.
#define PELK_READ(field, call)             \
  do {                                     \
    auto pelk_read_ = (call);              \
    if (!pelk_read_) return std::move(pelk_read_).failure(); \
    field = *pelk_read_;                   \
  } while (0)

// On a failure part way, the fields already read stay consumed: `in` is not put back to the
// record's start, and the half-filled record is dropped.
Result<Metadata, WireError> read_metadata(Body& in) {
  Metadata r;
  PELK_READ(r.size, in.u64());
  PELK_READ(r.content_version, in.u64());
  PELK_READ(r.flags, in.u8());
  // The record's std::string owns its bytes, so the result stays valid after the body is gone.
  PELK_READ(r.name, in.str());
  PELK_READ(r.parent, in.u64());
  PELK_READ(r.modified, in.u64());
  PELK_READ(r.held_bytes, in.u64());
  PELK_READ(r.owed_bytes, in.u64());
  PELK_READ(r.open_modes, in.u8());
  // Bytes after the record are no error here; they stay in `in` for the next record or for the
  // caller to check.
  return r;
}

Result<Item, WireError> read_item(Body& in) {
  Item r;
  PELK_READ(r.id, in.u64());
  PELK_READ(r.size, in.u64());
  PELK_READ(r.generation, in.u64());
  PELK_READ(r.modified, in.u64());
  PELK_READ(r.flags, in.u8());
  PELK_READ(r.name, in.str());
  return r;
}

Result<SearchHit, WireError> read_search_hit(Body& in) {
  SearchHit r;
  PELK_READ(r.id, in.u64());
  PELK_READ(r.parent, in.u64());
  PELK_READ(r.size, in.u64());
  PELK_READ(r.modified, in.u64());
  PELK_READ(r.flags, in.u8());
  PELK_READ(r.name, in.str());
  return r;
}

Result<Version, WireError> read_version(Body& in) {
  Version r;
  PELK_READ(r.id, in.u64());
  PELK_READ(r.size, in.u64());
  PELK_READ(r.modified, in.u64());
  PELK_READ(r.retained_at, in.u64());
  PELK_READ(r.expires_at, in.u64());
  PELK_READ(r.current, in.u8());
  PELK_READ(r.actor, in.str());
  return r;
}

Result<TrashEntry, WireError> read_trash(Body& in) {
  TrashEntry r;
  PELK_READ(r.id, in.u64());
  PELK_READ(r.size, in.u64());
  PELK_READ(r.deleted_at, in.u64());
  PELK_READ(r.expires_at, in.u64());
  PELK_READ(r.replaced_by, in.u64());
  PELK_READ(r.copy, in.u64());
  PELK_READ(r.reason, in.u8());
  PELK_READ(r.flags, in.u8());
  PELK_READ(r.actor, in.str());
  PELK_READ(r.path, in.str());
  PELK_READ(r.held_bytes, in.u64());
  return r;
}

Result<Presence, WireError> read_presence(Body& in) {
  Presence r;
  PELK_READ(r.kind, in.u8());
  PELK_READ(r.number, in.u64());
  PELK_READ(r.text, in.str());
  return r;
}

Result<HeldFile, WireError> read_held_file(Body& in) {
  HeldFile r;
  PELK_READ(r.drive, in.str());
  PELK_READ(r.id, in.u64());
  PELK_READ(r.stale, in.u8());
  PELK_READ(r.mine, in.u8());
  PELK_READ(r.since, in.u64());
  PELK_READ(r.person, in.str());
  PELK_READ(r.device, in.str());
  PELK_READ(r.path, in.str());
  return r;
}

Result<Transfer, WireError> read_transfer(Body& in) {
  Transfer r;
  PELK_READ(r.drive, in.str());
  PELK_READ(r.id, in.u64());
  PELK_READ(r.size, in.u64());
  PELK_READ(r.held_bytes, in.u64());
  PELK_READ(r.owed_bytes, in.u64());
  PELK_READ(r.flags, in.u8());
  PELK_READ(r.path, in.str());
  return r;
}

#undef PELK_READ

}  // namespace pelk::wire
