// SmbError: every failure that crosses the share backend interfaces, and every path refusal. The
// server answers each with its NT status. Io carries what went wrong in the system: a kind that
// callers inspect (not found, connection refused, timed out, invalid data, unexpected end of file,
// write zero, other) and the system's own text; it may also carry a typed detail that callers test
// for by type (IoDetail), the text then being the detail's own.
//
// Thread-safety: plain values; a carried detail is immutable and shared between copies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/io_error.h"
#include "platform/result.h"

namespace pelk::smb {

// A value an Io error carries so that callers can tell one failure from another by its type rather
// than by its words.
class IoDetail {
 public:
  virtual ~IoDetail() = default;
  // What the error displays.
  virtual std::string text() const = 0;
  // Whether other is the same detail (same type, same fields).
  virtual bool same_as(const IoDetail& other) const = 0;
};

class SmbError {
 public:
  enum Kind : uint8_t {
    NotFound,
    PathNotFound,
    AccessDenied,
    Exists,
    NotEmpty,
    IsDirectory,
    NotADirectory,
    NameInvalid,
    Sharing,
    NotSupported,
    Offline,
    DiskFull,
    Io,
  };
  enum class IoKind : uint8_t { NotFound, ConnectionRefused, TimedOut, Other, InvalidData, UnexpectedEof, WriteZero };

  SmbError(Kind kind = Io) : kind_(kind) {}
  static SmbError io(IoKind kind, std::string text);
  // Io carrying detail; its text is the detail's.
  static SmbError io(IoKind kind, std::shared_ptr<const IoDetail> detail);
  // An operating-system failure as Io, its kind taken from the errno.
  static SmbError io(const IoError& e);

  Kind kind() const { return kind_; }
  // Meaningful for Io only.
  IoKind io_kind() const { return io_kind_; }
  const std::string& io_text() const { return io_text_; }
  // The carried detail when it is a D, else null.
  template <class D>
  const D* io_detail() const {
    return dynamic_cast<const D*>(detail_.get());
  }

  uint32_t to_nt_status() const;
  // "not found", "path not found", ..., "io: {text}".
  std::string display() const;
  // The variant's name; Io shows its error as a one-field tuple: Io("...").
  std::string debug() const;

  bool operator==(const SmbError& other) const;

 private:
  Kind kind_;
  IoKind io_kind_ = IoKind::Other;
  std::string io_text_;
  std::shared_ptr<const IoDetail> detail_;
};

template <class T>
using SmbResult = Result<T, SmbError>;

}  // namespace pelk::smb
