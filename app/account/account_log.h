// The "account" log of sign-in, device identity, enrolment, approvals and founding: one logger that
// every part of the account layer writes through.
// Thread-safety: a logger value; any thread.
#pragma once

#include "platform/desktop/app_log.h"

namespace pelk::app::account {

const desktop::AppLogger& accountLog();

}  // namespace pelk::app::account
