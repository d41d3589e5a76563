// pelk_make_volume_mark OUT.cc: draws the product mark, packs it as an ICNS image and writes it to
// OUT.cc as the byte array the adapter serves as the volume icon when a drive has none of its own.
// The build runs it; the file it writes is never edited by hand.
//
// Every element holds a PNG image, ic04 and ic05 included (their older raw-pixel form is not used;
// current readers take PNG in every slot). The `info` element is this XML property list, naming
// the icon:
//   <?xml version="1.0" encoding="UTF-8"?>
//   <plist version="1.0"><dict><key>name</key><string>pelkDrive</string></dict></plist>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/icons/icns_writer.h"
#include "platform/desktop/icons/png_encode.h"
#include "smb/adapter/icon/mark_art.h"

namespace {

using pelk::desktop::IcnsElement;

struct Slot {
  std::array<char, 4> type;
  int pixels;
};

// The elements in the order the image carries them, with the pixels each slot holds (the "@2x"
// slots hold twice their nominal size).
constexpr Slot kSlots[] = {
    {{'i', 'c', '1', '2'}, 64},  {{'i', 'c', '0', '7'}, 128}, {{'i', 'c', '1', '3'}, 256},
    {{'i', 'c', '0', '8'}, 256}, {{'i', 'c', '0', '4'}, 16},  {{'i', 'c', '1', '4'}, 512},
    {{'i', 'c', '0', '5'}, 32},  {{'i', 'c', '1', '1'}, 32},
};

constexpr std::string_view kInfo =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict><key>name</key><string>pelkDrive</string></dict></plist>\n";

int fail(const std::string& why) {
  std::fprintf(stderr, "pelk_make_volume_mark: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: pelk_make_volume_mark OUT.cc");
  const std::string out = argv[1];

  std::map<int, std::vector<uint8_t>> pngs;  // each size is drawn once
  std::vector<IcnsElement> elements;
  for (const Slot& slot : kSlots) {
    auto found = pngs.find(slot.pixels);
    if (found == pngs.end()) {
      auto png = pelk::desktop::encode_png(pelk::smb::adapter::draw_mark(slot.pixels), slot.pixels);
      if (!png.ok()) return fail("cannot encode the " + std::to_string(slot.pixels) + "-pixel mark: " + png.error());
      found = pngs.emplace(slot.pixels, std::move(png).value()).first;
    }
    elements.push_back({slot.type, found->second});
  }
  elements.push_back({{'i', 'n', 'f', 'o'}, std::vector<uint8_t>(kInfo.begin(), kInfo.end())});
  const std::vector<uint8_t> icns = pelk::desktop::icns_file(elements);

  std::string text =
      "// Written by pelk_make_volume_mark at build time: the built-in volume mark as ICNS bytes.\n"
      "#include <cstddef>\n#include <cstdint>\n\n"
      "namespace pelk::smb::adapter::mark_data {\n\n"
      "extern const uint8_t kBytes[];\nextern const size_t kLength;\n\n"
      "const uint8_t kBytes[] = {";
  char hex[8];
  for (size_t i = 0; i < icns.size(); ++i) {
    if (i % 20 == 0) text += "\n   ";
    std::snprintf(hex, sizeof hex, " 0x%02x,", icns[i]);
    text += hex;
  }
  text += "\n};\nconst size_t kLength = " + std::to_string(icns.size()) + ";\n\n}  // namespace pelk::smb::adapter::mark_data\n";

  // Written beside and renamed into place, so a failed run leaves no half file for the build to use.
  const std::string temporary = out + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return fail("cannot create " + temporary);
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written) {
    std::remove(temporary.c_str());
    return fail("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), out.c_str()) != 0) {
    std::remove(temporary.c_str());
    return fail("cannot rename " + temporary + " to " + out);
  }
  return 0;
}
