// What ejecting a drive would interrupt, as the check for files open under its mount finds it:
// some files (how many, and the programs holding them), unknown (why the check could not tell),
// or none. The eject question's cost line is made from it.
// Thread-safety: a plain value.
#pragma once

#include <string>

namespace pelk::spine {

struct EjectProbe {
  enum class Kind { some, unknown, none };
  Kind kind = Kind::none;
  int count = 0;    // some: the holders
  std::string who;  // some: the programs holding them, in one phrase
  std::string why;  // unknown: why the check could not tell

  static EjectProbe some(int count, std::string who) { return {Kind::some, count, std::move(who), {}}; }
  static EjectProbe unknown(std::string why) { return {Kind::unknown, 0, {}, std::move(why)}; }
  static EjectProbe none() { return {}; }
  bool operator==(const EjectProbe&) const = default;
};

}  // namespace pelk::spine
