// StoreError: the failure of one operation of the snapshot store interface, whatever store
// (object store or local folder) stands behind it. Callers decide by its kind: a missing object is
// an answer, a lost conditional write is a race to retry, a short answer is content that does not
// fit the request, and everything else is a failure of the store.
//
// Thread-safety: a plain value.
#pragma once

#include <string>

namespace pelk::snapshot {

struct StoreError {
  enum class Kind {
    Missing,   // no object under the key
    Content,   // the object exists, but its size does not fit the request (or the answer is unusable)
    Conflict,  // a conditional write found another version than it expected
    Failed,    // any other failure: I/O, transport, a key the store cannot hold
  };

  Kind kind = Kind::Failed;
  std::string message;

  static StoreError missing(std::string m) { return {Kind::Missing, std::move(m)}; }
  static StoreError content(std::string m) { return {Kind::Content, std::move(m)}; }
  static StoreError conflict(std::string m) { return {Kind::Conflict, std::move(m)}; }
  static StoreError failed(std::string m) { return {Kind::Failed, std::move(m)}; }

  // "no object at {message}" for Missing; the message alone for the others.
  std::string text() const;
};

}  // namespace pelk::snapshot
