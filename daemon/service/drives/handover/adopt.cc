/*
 * Adds a drive folder to this Mac from a request's id, label and stanza. adopt first settles the
 * cases that need no new folder: a drive in the fleet, where at most the label changes, and a
 * folder already holding this id. Otherwise it checks the stanza, and fill writes the files into a
 * hidden work folder and renames that onto the target. The stanza is checked before the work
 * folder is made, so a refused one leaves nothing behind.
 */
#include "daemon/service/drives/handover/adopt.h"

#include <filesystem>
#include <system_error>

#include "daemon/core/durability/durable/durable.h"
#include "daemon/core/sealing/drive/label.h"
#include "daemon/core/sealing/envelope/envelope.h"
#include "daemon/service/drives/handover/migrate_key.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "platform/text.h"

namespace pelk::service::handover {
namespace {

namespace fs = std::filesystem;

wire::OpResult sentence(std::string text) { return Err(wire::OpError(wire::Sentence{std::move(text)})); }

wire::OpResult byte(uint8_t b) { return wire::Bytes{b}; }

std::string_view trailing_trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Creates one folder (mode 0777 before the umask); an existing folder is fine when parents are made.
Result<void, std::string> make_folder(const std::string& path, bool parents) {
  std::error_code ec;
  if (parents) {
    fs::create_directories(path, ec);
  } else {
    fs::create_directory(path, ec);
  }
  if (ec) return Err(path + ": " + ec.message());
  return {};
}

void remove_tree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// Step 8 on: the drive's files in the work folder, renamed onto the target.
Result<void, std::string> fill(const std::string& work, const std::string& target, const std::string& id,
                               std::string_view label, const std::optional<std::string>& envelope_text) {
  if (auto w = durable::write(platform::join(work, "id"), id); !w.ok()) return Err(w.error().text);
  if (envelope_text) {
    if (auto w = durable::write(platform::join(work, "key.envelope"), *envelope_text); !w.ok()) {
      return Err(w.error().text);
    }
  } else {
    // With no envelope the drive is new: its key is written as a plain file because migrate_key is
    // given only the folder, and a failure there still comes before the rename.
    auto key = envelope::new_recovery_key();
    if (!key.ok()) return Err(key.error().text);
    std::string bytes(key->begin(), key->end());
    if (auto w = durable::write(platform::join(work, "key"), bytes); !w.ok()) return Err(w.error().text);
    if (auto m = migrate_key(work); !m.ok()) return Err(m.error());
  }
  const std::string folder = id.substr(id.size() - 12);
  // An unusable label does not fail the request; the drive is added without one and the log names
  // the folder it goes by.
  if (drive::name_ok(label)) {
    if (auto set = drive::set_label(work, label); !set.ok()) return Err(set.error());
  } else {
    say("pelkos-daemon: drive " + id + ": " + platform::quoted(label) +
        " is not a usable drive name here, so it is called " + folder + " until renamed");
  }
  std::error_code ec;
  // Last step: work and target share a parent folder, and the target must not appear before its
  // files are complete.
  fs::rename(work, target, ec);
  if (ec) return Err(work + ": " + ec.message());
  return {};
}

}  // namespace

// The 32 symbols leave out i, l, o and u, and upper case is refused. Since '/' and '.' cannot pass
// either, adopt can build folder names from the id's last 12 characters.
bool drive_id_ok(std::string_view id) {
  static constexpr std::string_view kAlphabet = "0123456789abcdefghjkmnpqrstvwxyz";
  if (id.size() != kDriveIdLength) return false;
  for (char c : id) {
    if (kAlphabet.find(c) == std::string_view::npos) return false;
  }
  return true;
}

wire::OpResult adopt(Fleet& fleet, const wire::Request& request, const std::optional<std::string>& drives_dir) {
  wire::Body body(request.body);
  auto id_text = body.str();
  if (!id_text.ok()) return sentence(id_text.error().text);
  auto label = body.str();
  if (!label.ok()) return sentence(label.error().text);
  auto stanza = body.str();
  if (!stanza.ok()) return sentence(stanza.error().text);
  const std::string id(*id_text);

  if (!drive_id_ok(id)) {
    return sentence(platform::quoted(id) + " is not a " + std::to_string(kDriveIdLength) + "-character Crockford drive id");
  }
  for (size_t i = 0; i < fleet.size(); ++i) {
    if (fleet.slot(i)->id() != id) continue;
    // A drive renamed for everyone reaches this Mac only as the application hands its new name
    // again: the label is the one place the drive list reads its name from.
    const std::string& root = fleet.slot(i)->root();
    // An unusable or unchanged label writes nothing and still answers 0.
    if (drive::name_ok(*label) && drive::label(root, "").name != *label) {
      if (auto set = drive::set_label(root, *label); !set.ok()) return sentence(set.error());
      say("pelkos-daemon: drive " + id + " is called " + platform::quoted(*label) + " now");
    }
    return byte(0);
  }
  if (!drives_dir) {
    return sentence("this Mac has no drives folder (PELKOS_DRIVES_DIR is unset), so a drive cannot be added to it");
  }
  const std::string folder = id.substr(id.size() - 12);
  const std::string target = platform::join(*drives_dir, folder);
  std::error_code ec;
  // An added drive joins the fleet only at the next start, so asking again before that ends here
  // with 0. A different id with the same last 12 characters also lands here and is refused.
  if (fs::exists(target, ec)) {
    auto found = platform::read_file(platform::join(target, "id"));
    if (!found.ok() || platform::trim_white_space(*found) != id) {
      return sentence(target + " already exists and is not drive " + id + "; nothing was written");
    }
    return byte(0);
  }

  std::optional<std::string> envelope_text;
  if (!stanza->empty()) {
    // The request's own id goes into the header line, and trimming first makes the text end in
    // exactly one newline.
    std::string text = std::string(envelope::kVersion) + " " + id + "\n" + std::string(trailing_trimmed(*stanza)) + "\n";
    // Parsed only as a check; the text itself is what gets written.
    auto parsed = envelope::Envelope::parse(text);
    if (!parsed.ok()) return sentence(parsed.error());
    if (parsed->stanzas.size() != 1 || parsed->stanzas[0].kind() != "x25519") {
      return sentence("a received drive must carry exactly one x25519 stanza, the copy sealed to this Mac");
    }
    envelope_text = std::move(text);
  }

  if (auto made = make_folder(*drives_dir, true); !made.ok()) return sentence(made.error());
  const std::string work = platform::join(*drives_dir, ".adopt-" + folder);
  // Clears what an interrupted earlier attempt left, so none of its files are renamed into the
  // target.
  remove_tree(work);
  if (auto made = make_folder(work, false); !made.ok()) return sentence(made.error());
  if (auto filled = fill(work, target, id, *label, envelope_text); !filled.ok()) {
    remove_tree(work);
    return sentence(filled.error());
  }
  say("pelkos-daemon: " + target + ": " + (envelope_text ? "received" : "created") + " drive " + id +
      "; it is served from the next start");
  return byte(1);
}

}  // namespace pelk::service::handover
