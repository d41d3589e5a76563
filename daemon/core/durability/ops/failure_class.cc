/*
 * Looks up a failure class's log word and case name in one constant table.
 */
#include "daemon/core/durability/ops/failure_class.h"

namespace pelk::ops {
namespace {

struct Names {
  std::string_view word;
  std::string_view name;
};

// Indexed by the case's value, so the order must follow the enum: Disk is 1 and kNames[1] is
// "disk".
constexpr Names kNames[] = {
    {"auth", "Auth"},         {"disk", "Disk"},           {"quota", "Quota"},         {"object-store", "ObjectStore"},
    {"metadata", "Metadata"}, {"app-compat", "AppCompat"}, {"transport", "Transport"}, {"unclassified", "Unclassified"},
};

}  // namespace

std::string_view FailureClass::display() const { return kNames[case_].word; }
std::string_view FailureClass::debug() const { return kNames[case_].name; }

}  // namespace pelk::ops
