// The two ways the application asks whether the SMB server is there.
//
// adapterListening: whether a TCP connection to the server's loopback port can be made, the
// connect bounded by a send time-out (1 s). Only a refused connection or an unreachable address
// means the server is gone; a connect that times out (a live server whose accept queue is full)
// is unsure, and the watch that forces dead mounts off asks again at its next pass rather than
// forcing a mount off under a save. A socket that cannot be made reads as listening, so a local
// shortage of descriptors never forces a mount off either.
//
// adapterAnswersSmb: whether the SMB server answers an SMB2 NEGOTIATE on its loopback port. One
// 106-byte message (a session header and a NEGOTIATE offering dialect 0x0202), then whether any
// byte comes back; send and receive each wait at most 2 s. A socket that cannot be made answers
// true (nothing says the server is gone); a refused connect, a short send or silence answer false.
// The eject asks it before it unmounts.
//
// Thread-safety: any thread; blocking (up to 1 s and 4 s), so callers run them in a background task.
#pragma once

#include <string>

#include "app/spine/mounting/mount_rules.h"

namespace pelk::mounting {

enum class Listening { yes, no, unsure };
// What a connect's outcome says: 0 yes; refused or unreachable no; anything else (a time-out) unsure.
Listening listeningAfterConnect(int error);
// `port`: the server's (smbPort).
Listening adapterListening(const std::string& host, int port, int timeout_ms = 1000);

bool adapterAnswersSmb(const std::string& host, int port, int timeout_ms = 2000);

}  // namespace pelk::mounting
