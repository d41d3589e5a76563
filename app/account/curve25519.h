// The account layer's names for the curve operations, which live in the platform layer so that the
// application's own copy check (below the account layer) shares them.
// Thread-safety: pure; any thread.
#pragma once

#include "platform/curve25519.h"

namespace pelk::app::account {

using platform::Key32;
using platform::Signature64;
using platform::x25519NewPrivate;
using platform::ed25519NewPrivate;
using platform::x25519PublicOf;
using platform::ed25519PublicOf;
using platform::x25519Agree;
using platform::ed25519Sign;
using platform::ed25519Verify;
using platform::base64;
using platform::base64Decoded;

}  // namespace pelk::app::account
