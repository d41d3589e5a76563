// The key envelope file. A parsed envelope is opened with a fixed device secret and a fixed X25519
// agreement for every recipient it names, and written out again: the rewrite reads back as the same
// envelope (what a rewrite could not keep is refused when read).
#include <algorithm>

#include "daemon/core/sealing/envelope/envelope.h"
#include "testing/fuzz.h"

namespace pelk::envelope {
namespace {

Key filled(uint8_t byte) {
  Key k;
  k.fill(byte);
  return k;
}

bool same_stanzas(const Envelope& a, const Envelope& b) {
  return a.drive == b.drive && a.stanzas.size() == b.stanzas.size() &&
         std::equal(a.stanzas.begin(), a.stanzas.end(), b.stanzas.begin(),
                    [](const Stanza& x, const Stanza& y) { return x.head == y.head && x.body == y.body; });
}

}  // namespace
}  // namespace pelk::envelope

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::envelope;
  auto parsed = Envelope::parse(pelk::fuzz::text(data, size));
  if (!parsed.ok()) {
    pelk::fuzz::check(!parsed.error().empty(), "an envelope was refused without a sentence");
    return 0;
  }
  const Envelope& env = *parsed;
  (void)env.open_with_secret(filled(2));
  for (const Stanza& s : env.stanzas) {
    (void)s.kind();
    (void)s.arg();
    if (s.kind() == "x25519") {
      (void)env.x25519_sender_public(s.recipient());
      (void)env.open_with_x25519_shared(s.recipient(), filled(3), filled(4));
    }
  }

  auto rewritten = Envelope::parse(env.render());
  pelk::fuzz::check(rewritten.ok(), "a rendered envelope does not parse");
  pelk::fuzz::check(rewritten->stanzas.size() == env.stanzas.size(), "a rendered envelope lost or gained stanzas");
  pelk::fuzz::check(same_stanzas(*rewritten, env), "a rendered envelope reads back changed");
  return 0;
}
