/*
 * Turns a ProtoError into one line of text by visiting its variant; the visitor has one lambda per
 * case and no catch-all, so a case added to the variant fails to compile until it gets its text
 * here.
 */
#include "smb/protocol/proto_error.h"

#include <cstdio>

#include "platform/overloaded.h"

namespace pelk::smb {

std::string ProtoError::display() const {
  return std::visit(
      platform::Overloaded{
          [](const Malformed& m) { return "malformed wire frame: " + m.text; },
          [](const UnsupportedDialect& d) {
            // Four hex digits and the terminating zero take five bytes, so any uint16_t fits;
            // 0x311 prints as 0311.
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04x", d.dialect);
            return std::string("unsupported dialect: 0x") + hex;
          },
          [](const Auth& a) { return "auth failure: " + a.text; },
          [](const Crypto& c) { return "crypto failure: " + c.text; },
          [](const Io& i) { return "io error: " + i.error.text; },
          [](const Codec& c) { return "codec error: " + c.error.text(); },
      },
      what);
}

}  // namespace pelk::smb
