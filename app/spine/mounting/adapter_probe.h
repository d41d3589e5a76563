// adapterAnswersSmb: whether the SMB server answers an SMB2 NEGOTIATE on its loopback port. One
// 106-byte message (a session header and a NEGOTIATE offering dialect 0x0202), then whether any
// byte comes back; send and receive each wait at most 2 s. A socket that cannot be made answers
// true (nothing says the server is gone); a refused connect, a short send or silence answer false.
// The eject asks it before it unmounts.
//
// Thread-safety: any thread; blocking for up to 4 s, so callers run it in a background task.
#pragma once

#include <string>

#include "app/spine/mounting/mount_rules.h"

namespace pelk::mounting {

bool adapterAnswersSmb(const std::string& host = "127.0.0.1", int port = kSmbPort, int timeout_ms = 2000);

}  // namespace pelk::mounting
