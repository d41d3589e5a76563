// Intent files and parked notes of staged saves, read after a crash or planted by anyone who can
// write the staging folder. Reading never crashes; an intent it accepts, written out again in the
// form the mount writes, reads back the same.
#include "daemon/service/write/stage_files/intent.h"
#include "daemon/service/write/stage_files/intent_text.h"
#include "daemon/service/write/stage_files/note.h"
#include "testing/fuzz.h"

namespace {

// The intent in the form the mount writes; a format 1 intent (no drive) as the older builds did.
std::string written(const pelk::service::stage_files::Intent& intent) {
  using namespace pelk::service::stage_files;
  std::string out = intent_head(intent.drive.value_or(""), intent.id, intent.version, intent.parent, intent.name);
  if (!intent.drive) out = "pelk-landing 1\n" + out.substr(out.find("\nid ") + 1);
  if (intent.session) out += session_line(intent.session->id, intent.session->staged);
  if (intent.unknown) out += kUnknownLine;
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
