/*
 * Maps a stored colour name to its palette token and spells the name back in separate words.
 * driveColour folds the name into a key and scans a fixed table; driveColourWords uses the token
 * found to learn where the words part, since the name itself may not show it.
 */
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

// Names here must be lower case without hyphens, or a folded key can never equal them. After
// "drive", the token must spell the same letters with a capital at each word, because
// driveColourWords walks the two side by side.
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

std::string driveColourWords(std::string_view name) {
  std::string hyphens_as_spaces(name);
  for (char& c : hyphens_as_spaces) {
    if (c == '-') c = ' ';
  }
  const ColourToken* token = driveColour(name);
  if (!token) return hyphens_as_spaces;
  // The token spells the words in camel case after "drive" ("driveBurntCopper"): each capital
  // starts a word, and the name holds those letters in order, hyphens anywhere between them.
  const std::string_view letters = token->name.substr(5);
  std::string words;
  size_t at = 0;
  for (char c : name) {
    if (c == '-') continue;
    // A letter outside ASCII folded onto the palette's: keep the palette's own words.
    if (at >= letters.size() || (static_cast<unsigned char>(c) | 0x20) != (letters[at] | 0x20)) {
      // For instance, "blac" plus the Kelvin sign folds to "black", but the sign's first byte
      // isn't k, so the letters copied so far are dropped and "black" is rebuilt from the token.
      words.clear();
      for (size_t i = 0; i < letters.size(); ++i) {
        if (i > 0 && letters[i] >= 'A' && letters[i] <= 'Z') words += ' ';
        words += char(letters[i] | 0x20);
      }
      return words;
    }
    // For "babygreen" the token letters are "BabyGreen": the capital at index 4 puts a space
    // before the g, which is copied in the caller's case.
    if (at > 0 && letters[at] >= 'A' && letters[at] <= 'Z') words += ' ';
    words += c;
    ++at;
  }
  return words;
}

}  // namespace pelk::design
