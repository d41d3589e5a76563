// Random bytes from the kernel (getrandom), for nonces, secrets, ids and probe names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelk::platform {

// Fills the buffer. The kernel's generator does not fail once seeded; a failure here means the
// process cannot make secrets at all, so it aborts with a message rather than hand out weak bytes.
void random_bytes(void* buf, size_t len);
uint64_t random_u64();
// len random bytes as lower-case hex.
std::string random_hex(size_t len);
// A version-4 UUID in its usual text form: 36 characters, hex digits in groups of 8, 4, 4, 4 and
// 12 joined by hyphens, in the case asked for.
enum class HexCase { lower, upper };
std::string random_uuid(HexCase hex_case);

}  // namespace pelk::platform
