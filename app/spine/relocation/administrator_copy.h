// The administrator's copy into "/opt/pelkDrive": pkexec (or, for root, the shell at once) runs a
// fixed script with the paths and the signing key as its positional arguments only, never inside
// its text: it copies the source to a temporary copy beside the destination with "cp -a", checks
// the manifest's signature under the key ("openssl pkeyutl -verify -rawin") and every file against
// it ("sha256sum -c"), refuses anything the manifest does not list, tests twice that nothing
// stands at the destination and renames with "mv -n", removing the temporary copy on every exit.
// It succeeds only when "<destination>/bin/pelkDrive" is there afterwards.
// Thread-safety: any thread; the call blocks while the person answers the password prompt.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/desktop/administrator.h"

namespace pelk::spine::AppMove {

std::string adminInstallScript();
// "/bin/sh", "-c", the script, "pelk-install", source, temporary, destination, the key as PEM.
std::vector<std::string> adminInstallArguments(const std::string& source, const std::string& temporary,
                                               const std::string& destination, const std::string& keyPem);

struct AdministratorCalls {
  desktop::AdministratorRunner runner = desktop::AdministratorRunner::live();
  // The public key the script checks under, as PEM (the built-in key's by default).
  std::string keyPem;
  // After the copy: whether the copy it came from went to the Trash (trashSourceCopy).
  std::function<bool(const std::string& source, const std::string& installed)> trashSource;
};

// True when the copy now stands at the destination (the source offered to the Trash then); else
// writes "administrator copy to /Applications not done (osascript %d: %{public}s); using
// ~/Applications" with the status and the error text.
bool administratorCopy(const std::string& source, const std::string& destination, const AdministratorCalls& calls);

}  // namespace pelk::spine::AppMove
