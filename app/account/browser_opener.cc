/*
 * Looks the opener up, runs it with the URL and waits for its exit status. openSignInPage turns
 * each failure into the same Unavailable error, so a missing program and a non-zero exit look
 * alike to its caller.
 */
#include "app/account/browser_opener.h"

#include "platform/desktop/process_run.h"
#include "platform/desktop/program_path.h"

namespace pelk::app::account {

std::optional<std::string> openerPath(std::string_view program) {
  return desktop::findProgram(program, desktop::processSearchPath());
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
