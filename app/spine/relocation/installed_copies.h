// The copies standing in the Applications folders and their versions, as their manifests name
// them (read, not checked: the judgement checks them).
// Thread-safety: any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/spine/links/app_move.h"
#include "app/spine/relocation/app_move.h"

namespace pelk::spine::AppMove {

// A manifest's build text as a whole decimal number: an optional "+" or "-" then digits only.
// Anything else, an empty text or a value outside the signed 64-bit range gives 0.
int64_t buildNumberOf(std::string_view text);
// The build of the copy's manifest; 0 without a readable manifest or build.
int64_t bundleBuild(const std::string& copy);

// The folders "/opt/pelkDrive" (or the given one, for tests) and "<home>/.local/opt/pelkDrive", in
// that order, that hold a folder: each with its build and short version ("?" when missing).
std::vector<InstalledCopy> installedCopies(const std::string& home,
                                           const std::string& systemCopy = kSystemApplications);

}  // namespace pelk::spine::AppMove
