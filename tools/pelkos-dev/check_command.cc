// pelkos-dev check [FOLDER]: proves this machine can run the daemon's storage core: the crypto
// providers answer their known answers, SQLite has the index's features, BLAKE3 hashes, a durable
// replacement lands, and the folder's volume is recognised. Prints each finding and its speed.
#include <blake3.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/unicode.h"
#include "platform/volumes.h"
#include "tools/pelkos-dev/command.h"

namespace pelk::dev {
namespace {

// Runs the probes one after another and reports each through `say`, which prints the finding and
// counts a failure without stopping, so one run shows all that is wrong. Only the durable write
// and the volume lookup depend on the folder; the exit status is 0 only when no probe failed.
int check(const Args& rest) {
  using namespace pelk::platform;
  std::string folder = rest.empty() ? "/tmp" : rest[0];
  int failures = 0;
  auto say = [&](bool ok, const std::string& line) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", line.c_str());
    failures += !ok;
  };

  std::string crypto = crypto_self_check();
  say(crypto.empty(),
      crypto.empty() ? "MD4 and RC4 (legacy provider), HMAC-MD5, HMAC-SHA-256, SHA-512 and AES-128-CMAC known answers"
                     : crypto);

  // Creating the table is itself the probe: an SQLite without FTS5, or one that does not know
  // `contentless_delete` or the trigram option, refuses the statement. The database is in memory,
  // so nothing is left on disk.
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  char* err = nullptr;
  int rc = sqlite3_exec(db,
                        "CREATE VIRTUAL TABLE t USING fts5(n, content='', contentless_delete=1, "
                        "tokenize='trigram remove_diacritics 1')",
                        nullptr, nullptr, &err);
  say(rc == SQLITE_OK, std::string("SQLite ") + sqlite3_libversion() + " with contentless trigram search" +
                           (err ? std::string(": ") + err : ""));
  // `err` was copied into the line above, so it can go now; it is still null after a success,
  // which `sqlite3_free` accepts.
  sqlite3_free(err);
  sqlite3_close(db);

  std::vector<uint8_t> data(64 << 20);
  random_bytes(data.data(), data.size());
  // Started after the buffer is filled, so that making the random bytes is not counted as hashing.
  Stopwatch sw;
  blake3_hasher h;
  blake3_hasher_init(&h);
  blake3_hasher_update(&h, data.data(), data.size());
  uint8_t out[32];
  blake3_hasher_finalize(&h, out, 32);
  // A measurement with no lower limit, so it cannot fail: 0.032 s for the 64 MiB prints 2000
  // MiB/s.
  say(true, "BLAKE3 hashed 64 MiB at " + std::to_string(int(64.0 / sw.seconds())) + " MiB/s on one core");

  std::string path = join(folder, ".pelkos-dev-check");
  Stopwatch dw;
  auto w = replace_file(path, std::string(4096, 'x'));
  double ms = dw.millis();
  say(w.ok(), w ? "durable replacement of a 4 KiB file in " + std::to_string(ms) + " ms" : w.error().text);
  ::unlink(path.c_str());

  auto v = volume_of(folder);
  if (v) {
    // A network or read-only volume is reported but still counts as ok; only a failed lookup is a
    // failure.
    say(true, folder + " is on " + v->mount_point + " (" + v->fstype + ", counted as " +
                  kind_name(v->kind, v->fstype) + (v->local ? ", local" : ", network") +
                  (v->read_only ? ", read-only" : "") + "), " + std::to_string(v->free_bytes >> 20) + " MiB free");
  } else {
    say(false, v.error().text);
  }
  // The first name ends in a single precomposed é, the second in a capital E followed by a
  // combining acute accent, so equal keys need both case folding and normalisation.
  say(fold_key("Caf\xC3\xA9") == fold_key("CAFE\xCC\x81"), "name keys fold case and normal form (Unicode " +
                                                              unicode_version() + ")");
  std::printf("%s\n", failures == 0 ? "this machine can run the storage core" : "this machine cannot run the storage core");
  return failures == 0 ? 0 : 1;
}

const bool registered = register_command({{"check"}, "[FOLDER]: check this machine's crypto, SQLite, BLAKE3, durable writes and volumes", check});

}  // namespace
}  // namespace pelk::dev
