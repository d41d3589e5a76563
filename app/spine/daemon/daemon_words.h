// The one rewording of a daemon sentence before a person reads it. The daemon speaks of "this Mac"
// and "another Mac" (its logs and peers match those words); the application says "this device" and
// "another device", and names the other Mac-words a sentence can carry as a Linux person knows them.
//
// Thread-safety: a pure function.
#pragma once

#include <string>
#include <string_view>

namespace pelk::app {

// In this order: "this Mac" and "another Mac" become "this device" and "another device" (a capital
// starting a sentence kept); "other Macs", "other Mac" and "a Mac" become "other computers", "other
// computer" and "a computer" (each as whole words, case-sensitive, so a device named "Studio Mac"
// keeps its name); "PELK Drive" becomes "PELK DRIVE"; every straight apostrophe becomes "’".
std::string rewordForDisplay(std::string_view text);

}  // namespace pelk::app
