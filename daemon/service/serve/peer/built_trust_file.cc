// The trust file this build was configured with, in a file of its own so that a test build of the
// daemon can name another one in its place.
#include "daemon/service/serve/peer/trust_file.h"

#ifndef PELK_TRUST_FILE
#define PELK_TRUST_FILE ""
#endif

namespace pelk::peer {

std::string built_trust_file() { return PELK_TRUST_FILE; }

}  // namespace pelk::peer
