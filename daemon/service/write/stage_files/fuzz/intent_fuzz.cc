// Intent files and parked notes of staged saves, read after a crash or planted by anyone who can
// write the staging folder. Reading never crashes; an intent it accepts, written out again in the
// form the mount writes, reads back the same.
#include <cstdio>

#include "daemon/service/write/stage_files/intent.h"
#include "daemon/service/write/stage_files/note.h"
#include "testing/fuzz.h"

namespace {

std::string hex(std::string_view bytes) {
  std::string out;
  char pair[3];
  for (unsigned char b : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", b);
    out += pair;
  }
  return out;
}

std::string written(const pelk::service::stage_files::Intent& intent) {
  std::string out = intent.drive ? "pelk-landing 2\ndrive " + *intent.drive + "\n" : "pelk-landing 1\n";
  out += "id " + std::to_string(intent.id) + "\nversion " + std::to_string(intent.version) + "\nparent " +
         std::to_string(intent.parent) + "\nname " + hex(intent.name) + "\n";
  if (intent.session) {
    char session[40];
    std::snprintf(session, sizeof session, "%llx", static_cast<unsigned long long>(intent.session->id));
    out += "session " + std::string(session) + " " + std::to_string(intent.session->staged) + "\n";
  }
  if (intent.unknown) out += "unknown\n";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::service::stage_files;
  const std::string_view text = pelk::fuzz::text(data, size);
  (void)parse_note(text);
  auto intent = parse_intent(text);
  if (!intent.ok()) {
    pelk::fuzz::check(!intent.error().empty(), "an intent was refused without words");
    return 0;
  }
  auto again = parse_intent(written(*intent));
  pelk::fuzz::check(again.ok(), "an accepted intent, written out again, is refused");
  pelk::fuzz::check(again->drive == intent->drive && again->id == intent->id && again->version == intent->version &&
                        again->parent == intent->parent && again->name == intent->name &&
                        again->session == intent->session && again->unknown == intent->unknown,
                    "an accepted intent, written out again, reads back differently");
  return 0;
}
