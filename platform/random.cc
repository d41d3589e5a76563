/*
 * Draws every value from random_bytes, which either fills the whole buffer or ends the process, so
 * the hex and UUID formatters have no failure to pass on.
 */
#include "platform/random.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pelk::platform {

void random_bytes(void* buf, size_t len) {
  auto* p = static_cast<uint8_t*>(buf);
  size_t done = 0;
  // getrandom may give fewer bytes than asked, so each round asks only for the rest; a call
  // interrupted by a signal is simply repeated.
  while (done < len) {
    ssize_t n = ::getrandom(p + done, len - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "pelkos-core: the kernel's random generator failed (%s); stopping\n", std::strerror(errno));
      std::abort();
    }
    done += static_cast<size_t>(n);
  }
}

uint64_t random_u64() {
  uint64_t v;
  random_bytes(&v, sizeof v);
  return v;
}

std::string random_hex(size_t len) {
  static const char digits[] = "0123456789abcdef";
  std::string raw(len, '\0');
  random_bytes(raw.data(), len);
  std::string out;
  out.reserve(len * 2);
  for (unsigned char c : raw) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string random_uuid(HexCase hex_case) {
  uint8_t b[16];
  random_bytes(b, sizeof b);
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  // The low six bits stay random: 0xFF becomes 0xBF, so this byte's first digit is 8, 9, a or b.
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // variant 10
  const char* digits = hex_case == HexCase::upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < sizeof b; i++) {
    // At two digits a byte, the hyphens fall after 8, 12, 16 and 20 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += digits[b[i] >> 4];
    out += digits[b[i] & 15];
  }
  return out;
}

}  // namespace pelk::platform
