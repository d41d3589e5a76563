// The key alone in its file, so a test-only program can be linked with the same libraries and this
// file compiled a second time under the test key, while every shipped program keeps the release key.
#include "app/spine/relocation/copy_manifest.h"

#ifndef PELK_COPY_SIGNING_KEY
#define PELK_COPY_SIGNING_KEY ""
#endif

namespace pelk::spine {

std::string_view builtInSigningKey() {
  constexpr std::string_view given = PELK_COPY_SIGNING_KEY;
  return given.empty() ? std::string_view(kReleaseSigningKey) : given;
}

}  // namespace pelk::spine
