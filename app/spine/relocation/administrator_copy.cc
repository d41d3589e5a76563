/*
 * Installs a copy with administrator rights by handing one fixed shell script to the runner, with
 * a fresh temporary path beside the destination. The script copies, tightens permissions, verifies
 * and only then renames; administratorCopy afterwards looks for the program itself before
 * reporting success and offering the source to the Trash.
 */
#include "app/spine/relocation/administrator_copy.h"

#include <sys/stat.h>

#include "app/spine/relocation/app_move.h"
#include "platform/desktop/app_log.h"
#include "platform/files.h"

namespace pelk::spine::AppMove {

// Permissions are tightened before the checks, so that what is verified is what gets renamed. "cut
// -c67-" skips 64 digest digits and two separators to reach the path. "mv -n" may leave the copy
// in place without failing, hence the test that $2 is gone.
std::string adminInstallScript() {
  // $1 source, $2 temporary copy, $3 destination, $4 the signing key (PEM). The copy is owned by
  // root, loses set-id bits and others' write bits, and must hold only folders and the regular
  // files its signed manifest lists with their digests.
  return "set -e; trap '/usr/bin/rm -rf \"$2\"' EXIT; [ ! -e \"$3\" ]; "
         "/usr/bin/cp -a --no-preserve=ownership \"$1\" \"$2\"; /usr/bin/chmod -R u-s,g-s,go-w \"$2\"; cd \"$2\"; "
         "printf '%s\\n' \"$4\" | /usr/bin/openssl pkeyutl -verify -pubin -inkey /dev/stdin -rawin -in manifest "
         "-sigfile manifest.sig >/dev/null; "
         "/usr/bin/grep -v -e '^#' -e '^$' manifest | /usr/bin/sha256sum -c --strict --quiet -; "
         "[ -z \"$(/usr/bin/find . ! -type d ! -type f)\" ]; "
         "[ \"$(/usr/bin/find . -type f ! -path ./manifest ! -path ./manifest.sig | /usr/bin/cut -c3- | LC_ALL=C "
         "/usr/bin/sort)\" = \"$(/usr/bin/grep -v -e '^#' -e '^$' manifest | /usr/bin/cut -c67- | "
         "LC_ALL=C /usr/bin/sort)\" ]; "
         "cd /; [ ! -e \"$3\" ]; /usr/bin/mv -n -T \"$2\" \"$3\"; [ ! -e \"$2\" ]; [ -f \"$3/bin/pelkDrive\" ]";
}

std::vector<std::string> adminInstallArguments(const std::string& source, const std::string& temporary,
                                               const std::string& destination, const std::string& keyPem) {
  // "pelk-install" fills $0, which makes the source $1.
  return {"/bin/sh", "-c", adminInstallScript(), "pelk-install", source, temporary, destination, keyPem};
}

bool administratorCopy(const std::string& source, const std::string& destination, const AdministratorCalls& calls) {
  const std::string temporary = temporaryCopyPath(destination);
  const desktop::ProcessOutcome outcome =
      calls.runner.run(adminInstallArguments(source, temporary, destination, calls.keyPem));
  struct stat st {};
  if (outcome.status == 0 && ::stat(platform::join(destination, kProgram).c_str(), &st) == 0) {
    // The result is ignored: the installation stands even if the source could not be trashed.
    if (calls.trashSource) calls.trashSource(source, destination);
    return true;
  }
  desktop::appLogger("host").log(
      "administrator copy to /Applications not done (osascript %d: %{public}s); using "
      "~/Applications",
      outcome.status, outcome.text);
  return false;
}

}  // namespace pelk::spine::AppMove
