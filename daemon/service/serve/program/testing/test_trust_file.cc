// The daemon program built for tests that need a daemon holding its peers to a trust file, as an
// installed daemon does: its trust file is the one a test writes (root-owned) at a path in the
// build tree, listing this daemon and the test program as the application.
#include "daemon/service/serve/peer/trust_file.h"

namespace pelk::peer {

std::string built_trust_file() { return PELK_TEST_TRUST_FILE; }

}  // namespace pelk::peer
