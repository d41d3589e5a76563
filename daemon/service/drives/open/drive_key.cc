/*
 * Settles which id and which key a drive root opens with. opening_id gives the id that drive_key
 * later compares with the one inside the envelope. Without an envelope file, drive_key reads the
 * bare key and hands it to migrate_key; with one, open_envelope tries the handed-down key and
 * turns to upgrade_to_x25519 when that does not open. Both report through one EnvelopeAttempt,
 * whose two fields decide the end: a key is returned, a failure with a vouched key lets an equal
 * bare key serve, and any other failure goes back as text.
 */
#include "daemon/service/drives/open/drive_key.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "daemon/core/durability/durable/durable.h"
#include "daemon/core/sealing/envelope/device_secret.h"
#include "daemon/core/sealing/envelope/envelope.h"
#include "daemon/core/sealing/private/private.h"
#include "daemon/service/drives/handover/migrate_key.h"
#include "daemon/service/drives/open/drive_id.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "platform/files.h"

namespace pelk::service {
namespace {

// Follows symbolic links, and any failure of stat, not just absence, counts as no file.
bool is_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The system's words for a failure, without the path the caller names itself.
std::string reason(const IoError& error) { return error.code != 0 ? std::strerror(error.code) : error.text; }

void narrow_logged(const std::string& path, const std::string& label, std::string_view what) {
  if (auto widened = private_files::narrow(path)) {
    say(label + ": " + private_files::widened_line(path, what, *widened));
  }
}

// What the envelope path found: the key, or the failure E; `vouched` is a key some stanza opened
// to even when the path failed later (an upgrade that could not be written).
struct EnvelopeAttempt {
  // Starts as a failure, so an attempt that no step has filled in cannot pass for a key.
  Result<cipher::Key, std::string> key = Err(std::string());
  std::optional<cipher::Key> vouched;
};

// `cannot` is the opening of the read error, which lets the check after a write say "cannot
// re-read" and be told apart in the log. A parse error carries the label but not the path.
Result<envelope::Envelope, std::string> read_envelope(const std::string& path, const std::string& label,
                                                      std::string_view cannot) {
  auto text = platform::read_file(path);
  if (!text.ok()) return Err(label + ": " + std::string(cannot) + " " + path + ": " + reason(text.error()));
  auto parsed = envelope::Envelope::parse(*text);
  if (!parsed.ok()) return Err(label + ": " + parsed.error());
  return std::move(*parsed);
}

// An envelope this Mac opens only through its older device secret gains a stanza sealed to this
// Mac's handed-down key; nothing else in the envelope is touched.
void upgrade_to_x25519(const std::string& root, const std::string& path, const std::string& label,
                       const handover::DeviceKey& entry, EnvelopeAttempt& attempt) {
  // Starts from the file as it is on disk now, since the whole envelope is rendered and written
  // back below.
  auto again = read_envelope(path, label, "cannot read");
  if (!again.ok()) {
    attempt.key = Err(again.error());
    return;
  }
  // A stanza under this name means the copy exists and the handed-down secret is the wrong one.
  // Returning here leaves the envelope unwritten and the device secret untried, and no second
  // stanza is added under the same name.
  if (again->x25519_sender_public(entry.recipient)) {
    attempt.key = Err(label + ": this drive already holds a copy sealed to this Mac as " + entry.recipient +
                      ", and what the app handed down did not open it. The Keychain key the app agreed with is not "
                      "the one this stanza was sealed to; sign out and in again, or open the drive with its recovery "
                      "key");
    return;
  }
  narrow_logged(platform::join(root, envelope::kSecretFile), label, "this Mac's copy of this drive's key");
  auto local = envelope::open_local(root);
  if (!local.ok()) {
    attempt.key = Err(label + ": this drive has no copy of its key sealed to this Mac, and the older device secret "
                              "beside it did not open either (" +
                      local.error().text +
                      "). The drive's blocks are intact and unchanged; open it with its recovery key, or from a Mac "
                      "that already holds a sealed copy");
    return;
  }
  // Set before the steps that can still fail. If adding, writing or re-reading goes wrong,
  // drive_key can then compare a bare key with this one and serve the drive from it.
  attempt.vouched = *local;
  // Changes the envelope in memory; the file changes at the durable write that follows.
  if (auto added = again->add_x25519(entry.recipient, entry.public_key(), *local); !added.ok()) {
    attempt.key = Err(label + ": " + added.error().text);
    return;
  }
  if (auto written = durable::write(path, again->render()); !written.ok()) {
    attempt.key = Err(written.error().text);
    return;
  }
  auto reread = read_envelope(path, label, "cannot re-read");
  if (!reread.ok()) {
    attempt.key = Err(reread.error());
    return;
  }
  // Looks for the recipient's name among the stanzas now on disk; it does not try to open the new
  // one.
  bool found = std::any_of(reread->stanzas.begin(), reread->stanzas.end(),
                           [&](const envelope::Stanza& s) { return s.recipient() == entry.recipient; });
  if (!found) {
    attempt.key = Err(label + ": wrote a stanza for this Mac into " + path +
                      " and it was not there on re-read; the drive's other copies are untouched");
    return;
  }
  say(label + ": sealed this drive's key to this Mac's Keychain key as recipient " + entry.recipient +
      " (t:sec04). This mount opened from the older device secret, which is the last time it will: from the next "
      "mount the drive opens from the new stanza");
  // The key is reported last, once the stanza has been seen on disk, because a successful attempt
  // lets drive_key remove the bare key.
  attempt.key = *local;
}

EnvelopeAttempt open_envelope(const std::string& root, const std::string& path, const std::string& drive_id,
                              const std::string& label, const handover::DeviceKeys& keys) {
  EnvelopeAttempt attempt;
  narrow_logged(path, label, "this drive's key envelope");
  auto parsed = read_envelope(path, label, "cannot read");
  if (!parsed.ok()) {
    attempt.key = Err(parsed.error());
    return attempt;
  }
  // An envelope sealed for another drive does not vouch for this one: opening it as that drive
  // would serve one drive's blocks under another's id.
  if (parsed->drive != drive_id) {
    say(label + ": this drive's id file says " + drive_id + " but its key is sealed for " + parsed->drive +
        "; refusing to open it as either");
    attempt.key = Err(label + ": this drive's id file says " + drive_id + " but its key is sealed for " + parsed->drive);
    return attempt;
  }
  // The ids are equal by now, so this is also the entry for drive_id. Without an entry the
  // function returns before the device secret is looked at, even if that secret is in the root.
  std::optional<handover::DeviceKey> entry = keys.find(parsed->drive);
  if (!entry) {
    attempt.key = Err(label + ": this drive's key is sealed, and this Mac has not handed down the means to open its "
                              "own copy. A drive opens from a stanza sealed to this Mac's Keychain key, which arrives "
                              "when the app signs in; nothing on disk opens it without that (t:sec04). Open the app "
                              "and sign in, or open the drive with its recovery key");
    return attempt;
  }
  auto opened = parsed->open_with_x25519_shared(entry->recipient, entry->shared(), entry->public_key());
  if (opened.ok()) {
    attempt.key = *opened;
    attempt.vouched = *opened;
    return attempt;
  }
  // Reached both when the envelope has no stanza for this Mac and when it has one that did not
  // open; upgrade_to_x25519 tells the two apart by the recipient's name.
  upgrade_to_x25519(root, path, label, *entry, attempt);
  return attempt;
}

// The envelope gave the key: a bare key still beside it is removed.
void remove_bare(const std::string& root, const std::string& bare, const std::string& label) {
  // Settling comes first, and if it fails the bare key is not touched. Nothing here is returned to
  // the caller: the drive already has its key, so a failed removal is logged and the open goes on.
  auto settled = handover::settle_sealed(root);
  std::optional<std::string> failure;
  if (!settled.ok()) {
    failure = settled.error();
  } else if (auto removed = durable::remove(bare); !removed.ok()) {
    failure = removed.error().text;
  }
  // Three outcomes: no failure, a failure with the bare file still there, and a failure with the
  // file already gone, which means the removal took place but was not confirmed as durable.
  if (!failure) {
    say(label + ": removed the bare drive key at " + bare + "; its envelope was already in place");
  } else if (is_file(bare)) {
    say(label + ": WARNING: this drive's key is sealed, but the bare 32-byte key is STILL at " + bare +
        " and could not be removed (" + *failure + "). Anything that can read that file can read every block of "
        "this drive");
  } else {
    say(label + ": WARNING: removed the bare drive key at " + bare + ", but not durably (" + *failure +
        "). The next start removes it again if a power cut brings it back");
  }
}

}  // namespace

Result<std::string, std::string> opening_id(const std::string& root) {
  const std::string id_path = platform::join(root, "id");
  const std::string envelope_path = platform::join(root, "key.envelope");
  struct stat st {};
  // lstat sees a dangling link as present, and an error other than ENOENT is left for drive_id to
  // meet when it reads the file. errno is tested before is_file, whose own stat could change it.
  if (::lstat(id_path.c_str(), &st) != 0 && errno == ENOENT && is_file(envelope_path)) {
    auto sealed = read_envelope(envelope_path, root, "cannot read");
    // The envelope's id is checked before it becomes the id file, since drive_id would refuse a
    // malformed one at the next open.
    if (sealed.ok() && valid_drive_id(sealed->drive)) {
      PELK_TRY(write_drive_id(root, sealed->drive));
      say(root + ": this drive's id file is missing but its key is sealed for " + sealed->drive +
          "; opening as the latter and writing it to " + id_path);
      return sealed->drive;
    }
  }
  return drive_id(root);
}

Result<cipher::Key, std::string> read_key(const std::string& path) {
  if (auto widened = private_files::narrow(path)) say(private_files::widened_line(path, "this drive's key", *widened));
  auto text = platform::read_file(path);
  if (!text.ok()) return Err("cannot read this drive's key at " + path + ": " + reason(text.error()));
  cipher::Key key{};
  // The bytes are raw and nothing is trimmed, so 32 bytes followed by a newline count as 33 and
  // are refused. The copy below relies on this check, as a longer text would run past the end of
  // the array.
  if (text->size() != key.size()) {
    return Err(path + " is " + std::to_string(text->size()) + " bytes, expected " + std::to_string(key.size()));
  }
  std::copy(text->begin(), text->end(), key.begin());
  return key;
}

Result<OpenedKey, std::string> drive_key(const std::string& root, const std::string& drive_id, const std::string& label,
                                         const handover::DeviceKeys& keys) {
  const std::string path = platform::join(root, envelope::kEnvelopeFile);
  const std::string bare = platform::join(root, "key");

  if (!is_file(path)) {
    // A failure returns read_key's own text, without the label.
    PELK_ASSIGN(cipher::Key key, read_key(bare));
    // The key is already in hand, so the drive opens whether or not the migration works; the
    // result only chooses the log line. After a failure, a bare file still in place is reported as
    // not sealed, and one that is gone as sealed but not durably.
    auto migrated = handover::migrate_key(root, drive_id, key);
    if (migrated.ok()) {
      say(label + ": sealed this drive's key into " + path + " and removed the bare key at " + bare + " (t:sec02)");
    } else if (is_file(bare)) {
      say(label + ": WARNING: could not seal this drive's key (" + migrated.error() + "); it is still the bare 32 "
          "bytes at " + bare + ". The drive is serving normally and will try again on the next start");
    } else {
      say(label + ": WARNING: sealed this drive's key into " + path + " and removed the bare key at " + bare +
          ", but not durably (" + migrated.error() + "). The next start removes it again if a power cut brings it "
          "back");
    }
    return OpenedKey{key, std::nullopt};
  }

  EnvelopeAttempt attempt = open_envelope(root, path, drive_id, label, keys);
  if (attempt.key.ok()) {
    // The bare file goes only after the envelope has yielded a key, so the root is not left
    // without a way to open.
    if (is_file(bare)) remove_bare(root, bare, label);
    return OpenedKey{*attempt.key, std::nullopt};
  }
  const std::string& failure = attempt.key.error();
  if (is_file(bare)) {
    // A bare file of the wrong size or one that cannot be read ends the open with read_key's error
    // in place of the envelope's.
    PELK_ASSIGN(cipher::Key key, read_key(bare));
    // Both halves are needed. If the device secret opened to a key and only the upgrade's write
    // failed, a bare file with that same key serves, with a note; a different key, or no vouched
    // key at all, falls through to the refusal.
    if (attempt.vouched && *attempt.vouched == key) {
      return OpenedKey{key, label + ": WARNING: this drive's key envelope at " + path + " did not open (" + failure +
                                "), so the drive is opening from the bare 32-byte key at " + bare +
                                " instead. That file is what t:sec02 exists to remove: while it is in use no "
                                "recovery key protects this drive and a second Mac cannot be given access"};
    }
    say(label + ": REFUSING the bare drive key at " + bare + ": no stanza of " + path +
        " opened to it, and a key the envelope does not vouch for would serve this drive and seal its new saves "
        "under the wrong key");
  }
  return Err(label + ": this drive's key envelope at " + path + " did not open (" + failure +
             "), and there is no other copy of its key on this Mac. The drive's blocks are intact and unchanged; open "
             "it with its recovery key, or from a Mac that still holds a sealed copy");
}

}  // namespace pelk::service
