// ProtoError: the error of every SMB2 codec, and of the authentication and signing steps. Request
// parsers report only Codec; the header parser only Malformed.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "platform/io_error.h"
#include "platform/result.h"
#include "smb/protocol/codec_error.h"

namespace pelk::smb {

struct ProtoError {
  struct Malformed { std::string text; };
  struct UnsupportedDialect { uint16_t dialect = 0; };
  struct Auth { std::string text; };
  struct Crypto { std::string text; };
  struct Io { IoError error; };
  struct Codec { CodecError error; };

  using Case = std::variant<Malformed, UnsupportedDialect, Auth, Crypto, Io, Codec>;
  Case what;

  ProtoError() = default;
  template <class C, class = std::enable_if_t<std::is_constructible_v<Case, C&&> &&
                                              !std::is_same_v<std::decay_t<C>, ProtoError>>>
  ProtoError(C&& c) : what(std::forward<C>(c)) {}
  // A codec failure passed up as it stands.
  ProtoError(CodecError e) : what(Codec{std::move(e)}) {}

  static ProtoError malformed(std::string text) { return Malformed{std::move(text)}; }
  static ProtoError auth(std::string text) { return Auth{std::move(text)}; }
  static ProtoError crypto(std::string text) { return Crypto{std::move(text)}; }

  template <class C>
  bool is() const { return std::holds_alternative<C>(what); }
  template <class C>
  const C* as() const { return std::get_if<C>(&what); }

  // "malformed wire frame: {}", "unsupported dialect: 0x{:04x}", "auth failure: {}",
  // "crypto failure: {}", "io error: {}", "codec error: {}".
  std::string display() const;
};

template <class T>
using ProtoResult = Result<T, ProtoError>;

}  // namespace pelk::smb
