/*
 * Builds the account logger on first use and returns that same one.
 */
#include "app/account/account_log.h"

namespace pelk::app::account {

const desktop::AppLogger& accountLog() {
  static const desktop::AppLogger log = desktop::appLogger("account");
  return log;
}

}  // namespace pelk::app::account
