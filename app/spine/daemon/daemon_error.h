// DaemonError: every way a request to the daemon can fail, as a value. It carries no sentence of
// its own; where a caller shows one it writes it, usually from the daemon's text in the payload.
//
// Thread-safety: a plain value.
#pragma once

#include <cstdint>
#include <string>

namespace pelk::app {

struct DaemonError {
  enum Kind : uint8_t {
    daemonError,    // any refusal status but the four below; `text` is the daemon's
    replyTooLarge,  // the header announced more than 0x10000000 bytes; `length` holds it
    unsafeName,     // a listed name is not a safe file name (raised by listing builders)
    stale,          // 0xFB (`kept` true: the stale save was kept as a conflict copy) or 0xFC
    replaced,       // 0xF9: the content was replaced while being read
    notEmpty,       // 0xFD: a folder is not empty
    notConnected,   // no socket, no usable path, the connect or a write failed
    shortRead,      // the reply ended early, a read failed or timed out
  };
  Kind kind = notConnected;
  std::string text;
  bool kept = false;
  uint32_t length = 0;

  bool operator==(const DaemonError&) const = default;

  // A stable rendering of the case and its payload, for outcome texts and logs:
  // "daemonError(\"no drive\")", "replyTooLarge(268435457)", "stale(true, \"...\")", "shortRead".
  std::string description() const;
};

// A refusal's text as a person reads it: without the failure stamp the daemon ends every refusal
// with (" [op {12 hex digits}, class {class}]"), which only its log needs.
std::string withoutFailureStamp(std::string text);

// The error of a reply whose status is not success, from its (repaired) body text.
DaemonError errorOfStatus(uint8_t status, std::string text);

}  // namespace pelk::app
