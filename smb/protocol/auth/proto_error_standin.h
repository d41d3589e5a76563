// TEMPORARY: the subset of the codec layer's ProtoError these modules use, until it is merged in.
#pragma once

#include <string>
#include <variant>

#include "platform/result.h"

namespace pelk::smb {

struct ProtoError {
  struct Auth { std::string text; };
  struct Crypto { std::string text; };
  using Case = std::variant<Auth, Crypto>;
  Case what;
  // The variant starts as its first alternative, so a default-constructed error is an Auth with
  // empty text.
  ProtoError() = default;
  ProtoError(Auth a) : what(std::move(a)) {}
  ProtoError(Crypto c) : what(std::move(c)) {}
  // The Auth returned here becomes a ProtoError through the non-explicit constructor above.
  static ProtoError auth(std::string text) { return Auth{std::move(text)}; }
  static ProtoError crypto(std::string text) { return Crypto{std::move(text)}; }
  template <class C>
  bool is() const { return std::holds_alternative<C>(what); }
  template <class C>
  const C* as() const { return std::get_if<C>(&what); }
  std::string display() const {
    if (auto* a = as<Auth>()) return "auth failure: " + a->text;
    // With two alternatives, whatever is not Auth is Crypto; given a third, std::get would throw
    // here.
    return "crypto failure: " + std::get<Crypto>(what).text;
  }
};

template <class T>
using ProtoResult = Result<T, ProtoError>;

}  // namespace pelk::smb
