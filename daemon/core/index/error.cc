/*
 * Words each IndexError twice: display() gives sentences for people, debug() gives case and field
 * names for logs. Both hand the held variant to std::visit with a stateless function object that
 * has one overload per case, so the compiler picks the text and no default branch exists. A case
 * added to IndexError::Case does not build until Display and Debug can each take it.
 */
#include "daemon/core/index/error.h"

#include <cstdio>

namespace pelk::index {


namespace {

// Signed fields go through n and unsigned ones through u, because the wrong one changes the
// number: an offset of -1 prints as "-1" here, but as 18446744073709551615 through u. The uint32_t
// fields widen into u without loss.
std::string n(int64_t v) { return std::to_string(v); }
std::string u(uint64_t v) { return std::to_string(v); }

// Paths go in as they are, except in BadPath, where the path itself is what was refused and quotes
// make an empty or oddly spelled one visible. A `reason` held as const char* is read only when the
// text is built, so it must be non-null and still alive then; string literals are.
struct Display {
  std::string operator()(const IndexError::Db& e) const { return "index: " + e.error.display(); }
  std::string operator()(const IndexError::NewerSchema& e) const {
    return "index.sqlite was written by a newer PELK Drive (schema " + n(e.found) +
           ") and needs a build that reads at least schema " + n(e.floor) + "; this build reads " +
           n(kSchemaVersion) +
           ". Nothing was changed. To serve the drive, install the newer build again; or, to stay on this build, "
           "move index.sqlite and its -wal and -shm files out of the drive's folder, and the next start rebuilds "
           "the index from the backend (manifest::rebuild, when no index snapshot this build can read is there) "
           "and sets aside, never deletes, any bytes it cannot place";
  }
  std::string operator()(const IndexError::DirtyMap& e) const {
    return e.path + ": " + n(e.dirty) + " blocks unsynced, refusing to replace map";
  }
  std::string operator()(const IndexError::BadMap& e) const { return e.path + ": block map " + e.reason; }
  // Old length first, then the new one: file 12, block 3, was 4096, now 1024 reads "file 12 block
  // 3: len 4096 -> 1024, remap the file instead".
  std::string operator()(const IndexError::LenChanged& e) const {
    return "file " + n(e.file_id) + " block " + u(e.idx) + ": len " + u(e.was) + " -> " + u(e.now) +
           ", remap the file instead";
  }
  std::string operator()(const IndexError::NoBlock& e) const {
    return "file " + n(e.file_id) + " has no block " + u(e.idx);
  }
  // Both numbers are signed, so a negative offset or length shows as the value that was refused.
  std::string operator()(const IndexError::BadLocation& e) const {
    return "location " + e.okey + ": offset " + n(e.offset) + " len " + n(e.sealed_len) + " is not a byte range";
  }
  std::string operator()(const IndexError::PayloadLive& e) const {
    return "payload " + e.key + ": " + n(e.live) + " objects still referenced or dirty, refusing to forget it";
  }
  std::string operator()(const IndexError::InUse& e) const { return e.path + ": " + e.reason; }
  std::string operator()(const IndexError::SnapshotHold& e) const { return "payload GC refused: " + e.text; }
  std::string operator()(const IndexError::BadPath& e) const { return quoted(e.path) + ": " + e.reason; }
  std::string operator()(const IndexError::NotADirectory& e) const { return e.path + ": not a folder"; }
  std::string operator()(const IndexError::IsADirectory& e) const { return e.path + ": is a folder"; }
  std::string operator()(const IndexError::NotEmpty& e) const { return e.path + ": not empty"; }
  // The ending promises that nothing was kept, so this case belongs where the transaction rolls
  // back, as IndexCore::transaction does on any error its body returns.
  std::string operator()(const IndexError::Stale& e) const {
    return "item " + n(e.id) + ": " + e.reason + "; nothing was installed";
  }
  // The version shown is the winning one, not that of the copy kept here.
  std::string operator()(const IndexError::Conflicted& e) const {
    return "file " + e.public_id + ": another Mac's version " + u(e.version) +
           " won; this Mac's copy is kept and publishes nothing until the conflict is resolved";
  }
  std::string operator()(const IndexError::NotPending& e) const {
    return "file " + e.public_id + ": that publication op is no longer the pending one";
  }
  std::string operator()(const IndexError::ExpectedMoved& e) const {
    return "file " + e.public_id + ": a publication sealed against version " + u(e.expected) +
           " cannot be sent, the file is at version " + u(e.now) + " here";
  }
  // Unlike Stale, this does not say the save failed: the outcome is open until the next start
  // settles it, so a caller must not take it as proof that nothing landed.
  std::string operator()(const IndexError::InstallUnknown& e) const {
    return "item " + n(e.id) + ": its save may have landed (" + e.why +
           "); nothing shows it now, and the next start publishes it whole or takes it out";
  }
  // The change is already committed and readable here; only its durability is in doubt. The
  // std::string around `what` is needed because two C strings cannot be joined with +. `newly` is
  // left out of this text and appears only in the debug form.
  std::string operator()(const IndexError::OpUnknown& e) const {
    return std::string(e.what) + " committed and is visible, but flushing the index failed (" + e.why +
           "): whether it survives a power cut is not known";
  }
};

// Field names are typed by hand, so renaming a field in error.h does not change them here. Texts
// are quoted so that a comma or brace inside a path cannot be taken for the end of a field.
struct Debug {
  // Prints the raw message and code, where the display form uses SqlError's own wording.
  std::string operator()(const IndexError::Db& e) const {
    return "Db(" + quoted(e.error.message) + ", code " + n(e.error.code) + ")";
  }
  std::string operator()(const IndexError::NewerSchema& e) const {
    return "NewerSchema { found: " + n(e.found) + ", floor: " + n(e.floor) + " }";
  }
  std::string operator()(const IndexError::DirtyMap& e) const {
    return "DirtyMap { path: " + quoted(e.path) + ", dirty: " + n(e.dirty) + " }";
  }
  std::string operator()(const IndexError::BadMap& e) const {
    return "BadMap { path: " + quoted(e.path) + ", reason: " + quoted(e.reason) + " }";
  }
  std::string operator()(const IndexError::LenChanged& e) const {
    return "LenChanged { file_id: " + n(e.file_id) + ", idx: " + u(e.idx) + ", was: " + u(e.was) +
           ", now: " + u(e.now) + " }";
  }
  std::string operator()(const IndexError::NoBlock& e) const {
    return "NoBlock { file_id: " + n(e.file_id) + ", idx: " + u(e.idx) + " }";
  }
  std::string operator()(const IndexError::BadLocation& e) const {
    return "BadLocation { okey: " + quoted(e.okey) + ", offset: " + n(e.offset) + ", sealed_len: " +
           n(e.sealed_len) + " }";
  }
  std::string operator()(const IndexError::PayloadLive& e) const {
    return "PayloadLive { key: " + quoted(e.key) + ", live: " + n(e.live) + " }";
  }
  std::string operator()(const IndexError::InUse& e) const {
    return "InUse { path: " + quoted(e.path) + ", reason: " + quoted(e.reason) + " }";
  }
  std::string operator()(const IndexError::SnapshotHold& e) const { return "SnapshotHold(" + quoted(e.text) + ")"; }
  std::string operator()(const IndexError::BadPath& e) const {
    return "BadPath { path: " + quoted(e.path) + ", reason: " + quoted(e.reason) + " }";
  }
  std::string operator()(const IndexError::NotADirectory& e) const {
    return "NotADirectory { path: " + quoted(e.path) + " }";
  }
  std::string operator()(const IndexError::IsADirectory& e) const {
    return "IsADirectory { path: " + quoted(e.path) + " }";
  }
  std::string operator()(const IndexError::NotEmpty& e) const { return "NotEmpty { path: " + quoted(e.path) + " }"; }
  std::string operator()(const IndexError::Stale& e) const {
    return "Stale { id: " + n(e.id) + ", reason: " + quoted(e.reason) + " }";
  }
  std::string operator()(const IndexError::Conflicted& e) const {
    return "Conflicted { public_id: " + quoted(e.public_id) + ", version: " + u(e.version) + " }";
  }
  std::string operator()(const IndexError::NotPending& e) const {
    return "NotPending { public_id: " + quoted(e.public_id) + " }";
  }
  std::string operator()(const IndexError::ExpectedMoved& e) const {
    return "ExpectedMoved { public_id: " + quoted(e.public_id) + ", expected: " + u(e.expected) + ", now: " +
           u(e.now) + " }";
  }
  std::string operator()(const IndexError::InstallUnknown& e) const {
    return "InstallUnknown { id: " + n(e.id) + ", why: " + quoted(e.why) + " }";
  }
  // The one form that shows `newly`, the count carried along with the error.
  std::string operator()(const IndexError::OpUnknown& e) const {
    return "OpUnknown { what: " + quoted(e.what) + ", why: " + quoted(e.why) + ", newly: " + u(e.newly) + " }";
  }
};

}  // namespace

// A default-constructed IndexError holds Db, the variant's first alternative, so it too has a
// text.
std::string IndexError::display() const { return std::visit(Display{}, what); }
std::string IndexError::debug() const { return std::visit(Debug{}, what); }

}  // namespace pelk::index
