/*
 * Lays out an ICNS file in one pass over a buffer whose full length is worked out first, because
 * the header states that length before any element is written.
 */
#include "platform/desktop/icons/icns_writer.h"

namespace pelk::desktop {
namespace {

void put_type(std::vector<uint8_t>& out, const std::array<char, 4>& type) {
  for (char c : type) out.push_back(static_cast<uint8_t>(c));
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

}  // namespace

std::vector<uint8_t> icns_file(const std::vector<IcnsElement>& elements) {
  // Eight bytes for the file header and eight for each element's: data of 100 and 50 bytes gives 8
  // + 108 + 58 = 174.
  size_t total = 8;
  for (const IcnsElement& e : elements) total += 8 + e.data.size();
  std::vector<uint8_t> out;
  out.reserve(total);
  put_type(out, {'i', 'c', 'n', 's'});
  put_u32(out, static_cast<uint32_t>(total));
  for (const IcnsElement& e : elements) {
    put_type(out, e.type);
    put_u32(out, static_cast<uint32_t>(8 + e.data.size()));
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  return out;
}

}  // namespace pelk::desktop
