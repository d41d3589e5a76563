// SmbError: every failure that crosses the share backend interfaces, and every path refusal. The
// server answers each with its NT status. Io carries what went wrong in the system: a kind that
// callers inspect (not found, connection refused, timed out, other) and the system's own text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/io_error.h"
#include "platform/result.h"

namespace pelk::smb {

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
  enum class IoKind : uint8_t { NotFound, ConnectionRefused, TimedOut, Other };

  SmbError(Kind kind = Io) : kind_(kind) {}
  static SmbError io(IoKind kind, std::string text);
  // An operating-system failure as Io, its kind taken from the errno.
  static SmbError io(const IoError& e);

  Kind kind() const { return kind_; }
  // Meaningful for Io only.
  IoKind io_kind() const { return io_kind_; }
  const std::string& io_text() const { return io_text_; }

  uint32_t to_nt_status() const;
  // "not found", "path not found", ..., "io: {text}".
  std::string display() const;
  // The variant's name; Io shows its error as a one-field tuple: Io("...").
  std::string debug() const;

  bool operator==(const SmbError&) const = default;

 private:
  Kind kind_;
  IoKind io_kind_ = IoKind::Other;
  std::string io_text_;
};

template <class T>
using SmbResult = Result<T, SmbError>;

}  // namespace pelk::smb
