/*
 * Gathers the storage record, the store set, the mounted volumes and the Watch record into
 * AwayFacts, then turns those facts into a place, a sentence and flags and writes them as bytes.
 * The second half reads no disk, lock or clock, so its result depends on its arguments alone.
 */
#include "daemon/service/workers/away/status.h"

#include <cstdio>

#include "daemon/core/stores/volume/home.h"
#include "daemon/service/workers/away/attach.h"
#include "daemon/service/workers/away/disk_calls.h"
#include "daemon/service/workers/away/watch.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::service::away {
namespace {

constexpr uint64_t kMiB = 1048576;
constexpr uint64_t kGiB = 1073741824;

uint8_t key_state(const stores::Stores& s) {
  switch (s.mac.names) {
    case stores::NamesTrust::OtherKey:
      return 1;
    case stores::NamesTrust::Unproven:
      return 2;
    default:
      return 0;
  }
}

std::string key_sentence(uint8_t state) {
  if (state == 1) {
    return "Offline files on this Mac for this drive were saved under another key, so PELK Drive leaves them as they "
           "are. Claim them with your recovery key.";
  }
  if (state == 2) {
    return "Offline files on this Mac for this drive were saved under more than one key, so PELK Drive leaves them as "
           "they are. Claim them with your recovery key.";
  }
  return "";
}

}  // namespace

std::string size_text(uint64_t bytes) {
  if (bytes < kGiB) {
    // Rounds up to whole units: 1048577 bytes give 2 MB, and one byte below the GB limit gives
    // 1024 MB. Zero bytes would give 0, which is raised to 1.
    uint64_t mb = (bytes + kMiB - 1) / kMiB;
    return std::to_string(mb == 0 ? 1 : mb) + " MB";
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / static_cast<double>(kGiB));
  return text;
}

std::string disk_name(const stores::Storage& storage) {
  return storage.home && !storage.home->name.empty() ? storage.home->name : "The disk";
}

wire::Bytes away_block(const AwayFacts& f, const std::string& note) {
  const std::string name = disk_name(f.storage);
  // Until the disk has been away for ten seconds the place is already reported, but without a
  // sentence, so a short disconnection shows no message.
  const bool told = f.away_since && f.now - *f.away_since >= kTellAfterNanos;
  Place place = Place::Away;
  std::string sentence;
  if (!f.storage.home) {
    place = Place::OnThisDevice;
  } else if (f.stores.disk) {
    const auto& v = f.stores.disk->volume;
    // A store without volume details, on a file system of kind Other, or on a volume that cannot
    // be written is reported as ReadOnly. Its sentence does not wait for the ten seconds.
    const bool sound = v && v->kind != stores::volume::FsKind::Other && v->writable;
    place = sound ? Place::Attached : Place::ReadOnly;
    if (!sound) {
      sentence = name + " can only be read right now, so offline files play from it and nothing new is kept on it. Run "
                        "a file-system check on it.";
    }
  } else if (f.named_disk_mounted) {
    place = Place::Gone;
    if (told) sentence = "A disk named " + name + " is connected but doesn't have this drive's offline files.";
  } else if (told) {
    // The order decides which sentence wins: with the fallback on, waiting saves are not mentioned
    // in it, though their numbers are still sent below.
    if (f.storage.fallback_mac) {
      sentence = name + " isn't connected. Using this Mac until it's back.";
    } else if (f.waiting_files != 0) {
      sentence = name + " isn't connected. Plug it in to use your offline files and to finish uploading " +
                 std::to_string(f.waiting_files) + (f.waiting_files == 1 ? " file" : " files") + " (" +
                 size_text(f.waiting_bytes) + ").";
    } else {
      sentence = name + " isn't connected. Plug it in to use your offline files.";
    }
  }
  uint8_t flags = 0;
  // Bit 1 says a sentence about a missing disk is present, 2 that the fallback is on, 4 that the
  // previous disk is away. A disk away for 12 s with the fallback on and no previous disk away
  // gives 1 + 2 = 3.
  if ((place == Place::Away || place == Place::Gone) && !sentence.empty()) flags |= 1;
  if (f.storage.fallback_mac) flags |= 2;
  if (f.stores.previous_state == stores::PreviousState::Away) flags |= 4;
  const uint8_t keys = key_state(f.stores);
  wire::Bytes out;
  // The order of these writes is the layout of the reply, so moving one changes what the
  // application reads.
  wire::put_u8(out, static_cast<uint8_t>(place));
  wire::put_u8(out, flags);
  wire::put_u8(out, keys);
  wire::put_text(out, name);
  wire::put_text(out, sentence);
  wire::put_text(out, note);
  wire::put_text(out, key_sentence(keys));
  wire::put_u64(out, f.waiting_files);
  wire::put_u64(out, f.waiting_bytes);
  return out;
}

Result<wire::Bytes, std::string> status(Daemon& drive, const std::string& note) {
  auto storage = stores::Storage::read(drive.root);
  if (!storage.ok()) return Err(storage.error().text);
  AwayFacts facts;
  facts.storage = std::move(*storage);
  facts.stores = stores_of(drive);
  if (facts.storage.home && !facts.stores.disk) {
    auto mounts = disk_calls().mounts();
    // A mount table that cannot be read counts as no such disk mounted, so the place falls back to
    // Away instead of failing the reply.
    facts.named_disk_mounted = mounts.ok() && stores::volume::gone(facts.storage, *mounts);
  }
  with(drive.root, [&](Watch& w) {
    facts.away_since = w.away_since;
    // Before the first count both numbers stay zero and the sentence leaves out the upload part.
    if (w.waiting_counted_at) {
      facts.waiting_files = w.waiting_files;
      facts.waiting_bytes = w.waiting_bytes;
    }
  });
  facts.now = disk_calls().now();
  return away_block(facts, note);
}

}  // namespace pelk::service::away
