#include "app/design/labels/drive_colour.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <string>

namespace pelk::design {
namespace {

struct Named {
  const char* name;
  const char* token;
};

constexpr Named kNames[] = {
    {"pitch", "drivePitch"},       {"obsidian", "driveObsidian"},   {"graphite", "driveGraphite"},
    {"midnight", "driveMidnight"}, {"forest", "driveForest"},       {"umber", "driveUmber"},
    {"petrol", "drivePetrol"},     {"celadon", "driveCeladon"},     {"burgundy", "driveBurgundy"},
    {"sage", "driveSage"},         {"ash", "driveAsh"},             {"olive", "driveOlive"},
    {"bronze", "driveBronze"},     {"slate", "driveSlate"},         {"pewter", "drivePewter"},
    {"denim", "driveDenim"},       {"emerald", "driveEmerald"},     {"azurite", "driveAzurite"},
    {"carmine", "driveCarmine"},   {"burntcopper", "driveBurntCopper"}, {"clay", "driveClay"},
    {"cobalt", "driveCobalt"},     {"sky", "driveSky"},             {"babygreen", "driveBabyGreen"},
    {"sand", "driveSand"},         {"lightpink", "driveLightPink"}, {"babyblue", "driveBabyBlue"},
    {"ember", "driveEmber"},       {"ochre", "driveOchre"},         {"terracotta", "driveTerracotta"},
    {"chalk", "driveChalk"},       {"black", "driveBlack"},
};

}  // namespace

const ColourToken* driveColour(std::string_view name) {
  icu::UnicodeString folded = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), int32_t(name.size())));
  folded.toLower(icu::Locale::getRoot());
  folded.findAndReplace(icu::UnicodeString(u"-"), icu::UnicodeString());
  std::string key;
  folded.toUTF8String(key);
  for (const Named& n : kNames) {
    if (key == n.name) return findColour(n.token);
  }
  return nullptr;
}

}  // namespace pelk::design
