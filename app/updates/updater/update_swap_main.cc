// pelk-update-swap STAGED INSTALLED: run as root through pkexec, it puts the person's checked
// build in place of the administrator's copy. It takes nothing but its two arguments: the
// installed copy must be the administrator's folder itself, and the build is checked again, as
// root and under the key built into this program, on a copy the person can no longer change.
// Exit status: 0 done, 1 refused or failed (one sentence on standard error), 2 wrongly called.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/spine/links/app_move.h"
#include "app/spine/relocation/copy_manifest.h"
#include "app/updates/updater/copy_exchange.h"

int main(int argc, char** argv) {
  using namespace pelk::app::updates;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s STAGED INSTALLED\n", kSwapHelperName);
    return 2;
  }
  const std::string staged = argv[1];
  const std::string installed = argv[2];
  if (::geteuid() != 0) {
    std::fprintf(stderr, "%s: must run as root\n", kSwapHelperName);
    return 2;
  }
  if (installed != pelk::spine::kSystemApplications) {
    std::fprintf(stderr, "%s: only %s is exchanged here\n", kSwapHelperName, pelk::spine::kSystemApplications);
    return 2;
  }
  if (staged.empty() || staged.front() != '/') {
    std::fprintf(stderr, "%s: the staged build must be named by its full path\n", kSwapHelperName);
    return 2;
  }
  // Through pkexec, the build must be the asking account's own: no one can have root copy a folder
  // they could not write themselves. The folder is judged by the descriptor the copy then reads,
  // walked to without following any link, so the path cannot be turned elsewhere in between.
  std::optional<uid_t> asker;
  if (const char* named = std::getenv("PKEXEC_UID")) {
    char* end = nullptr;
    const unsigned long uid = std::strtoul(named, &end, 10);
    if (*named != '\0' && *end == '\0') asker = static_cast<uid_t>(uid);
    if (!asker) {
      std::fprintf(stderr, "%s: the staged build is not a folder of the account that asked\n", kSwapHelperName);
      return 2;
    }
  }
  auto folder = openStagedBuild(staged, asker);
  if (!folder.ok()) {
    if (asker) {
      std::fprintf(stderr, "%s: the staged build is not a folder of the account that asked\n", kSwapHelperName);
      return 2;
    }
    std::fprintf(stderr, "%s: %s\n", kSwapHelperName, folder.error().c_str());
    return 1;
  }
  ::umask(022);
  auto done = exchangeSystemCopy(folder->get(), staged, installed, pelk::spine::builtInSigningKey());
  if (!done.ok()) {
    std::fprintf(stderr, "%s: %s\n", kSwapHelperName, done.error().c_str());
    return 1;
  }
  return 0;
}
