#include "app/account/browser_opener.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/desktop/process_run.h"

namespace pelk::app::account {

std::optional<std::string> openerPath(std::string_view program) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string_view::npos) return std::string(program);
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const size_t colon = folders.find(':');
    std::string folder(folders.substr(0, colon));
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + std::string(program);
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    folders = folders.substr(colon + 1);
  }
}

bool openInBrowser(const std::string& url, const BrowserOpener& opener) {
  const auto path = openerPath(opener.program);
  if (!path) return false;
  return desktop::runProcess(*path, {url}).status == 0;
}

Result<void, SignInError> openSignInPage(const std::string& url, const BrowserOpener& opener) {
  if (!openInBrowser(url, opener)) return Err(SignInError{SignInError::Unavailable{"the browser would not open"}});
  return {};
}

}  // namespace pelk::app::account
