// WireError: why a frame could not be read or written. The kind decides what the connection does
// with it: a peer that closed or hung up ends the connection quietly, anything else is logged.
#pragma once

#include <string>

namespace pelk::wire {

struct WireError {
  enum Kind {
    InvalidData,    // the bytes break the format: "frame too large", "short body", "not utf-8"
    UnexpectedEnd,  // the stream ended inside a frame (or before one began)
    WriteZero,      // a write accepted no byte
    System,         // the system refused the read or write; code holds its errno
  };
  Kind kind = System;
  int code = 0;
  std::string text;

  // A peer that went away: the end of input, or a write into a connection it closed.
  bool peer_left() const;
};

}  // namespace pelk::wire
