/*
 * Words upload failures for people: text() prefixes the one case an UploadError holds with
 * "upload" and its cause, and kind_description() phrases an errno value for it and for the
 * buffer's waiting message.
 */
#include "daemon/core/durability/upload/upload_error.h"

#include <cerrno>
#include <cstring>

#include "platform/crypto.h"
#include "platform/overloaded.h"

namespace pelk::upload {

std::string kind_description(int kind) {
  switch (kind) {
    case ENOENT:
      return "entity not found";
    case EACCES:
    case EPERM:
      return "permission denied";
    case ENOTCONN:
      return "not connected";
    case EIO:
      return "input/output error";
    case EISDIR:
      return "is a directory";
    case ENOTDIR:
      return "not a directory";
    case ETIMEDOUT:
      return "timed out";
    case EINTR:
      return "operation interrupted";
    // Zero is no errno value, so strerror would describe it as success.
    case 0:
      return "other error";
    default: {
      std::string said = std::strerror(kind);
      // Lower case because the phrase lands inside a sentence; the unsigned char cast matters, as
      // tolower is undefined for negative values.
      if (!said.empty()) said[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(said[0])));
      return said;
    }
  }
}

std::string UploadError::text() const {
  return std::visit(platform::Overloaded{
                        [](const Io& c) { return "upload io: " + c.error.text; },
                        [](const Index& c) { return "upload index: " + c.error.display(); },
                        [](const Sink& c) { return "upload sink: " + c.text; },
                        [](const Unreadable& c) {
                          // The block's hash is left out here, unlike in a mismatch.
                          return "upload: a block of an unsent save could not be read (" + kind_description(c.kind) +
                                 ")";
                        },
                        [](const Mismatch& c) {
                          return "upload: dirty object " + platform::to_hex(c.hash) + " on disk does not match its hash";
                        },
                    },
                    case_);
}

}  // namespace pelk::upload
