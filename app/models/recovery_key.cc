/*
 * Turns typed text into a 16-byte secret, or into a refusal that says what is wrong with it, and
 * derives from that secret the private keys, public keys, fingerprint and short id. `parse` runs
 * its checks from the most local to the most general: characters, length, group checks, the
 * whole-key check, version, and last the expected id. Buffers that hold secret material go through
 * one `wipe` function, which also reports to the test hook. The two sentence functions at the end
 * word the same refusals for different readers.
 */
#include "app/models/recovery_key.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/crypto.h"
#include "platform/unicode.h"

namespace pelk::app::models {
namespace {

// Shared by the whole process and atomic, since keys may be wiped on a worker thread while another
// thread sets the hook.
std::atomic<RecoveryWipeHook> wipeHook{nullptr};

// OPENSSL_cleanse is used because a compiler may drop a plain memset on a buffer that is about to
// die. The hook is loaded once into a local, so resetting it to null meanwhile cannot come between
// the test and the call. It runs after the overwrite and so sees zeros.
void wipe(std::string_view what, std::span<uint8_t> bytes) {
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
  if (RecoveryWipeHook hook = wipeHook.load()) hook(what, bytes);
}

// The buffers parse works in, wiped whichever way parse ends.
struct Working {
  // One alphabet value, 0 to 31, for each typed character, check characters included.
  std::array<uint8_t, kRecoveryKeyLength> values{};
  // 7 groups of 4 data characters at 5 bits each make 140, one bit to a byte: 4 of version, 128 of
  // secret, 8 of check.
  std::array<uint8_t, 140> bits{};
  std::array<uint8_t, 16> secret{};
  // `parse` has many returns; wiping in the destructor covers them all without a call at each.
  ~Working() {
    wipe("typed values", values);
    wipe("bits", bits);
    wipe("working secret", secret);
  }
};

// The alphabet's value of an ASCII character after case folding and the three readings, or -1.
int valueOf(char32_t c) {
  // Folding comes first so that i, l and o get the same readings as their capitals.
  if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
  if (c == 'I' || c == 'L') return 1;
  if (c == 'O') return 0;
  // The cast to char would cut a larger code point down to some other character, so callers pass
  // ASCII only. The position is the value: Y gives 30, and U, which is not in the alphabet, gives
  // -1.
  const size_t at = kRecoveryAlphabet.find(static_cast<char>(c));
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Tab, line feed, form feed, carriage return, space and hyphen. Other spacing, such as a
// non-breaking space, is not skipped and ends up refused as a bad character.
bool isSeparator(char32_t c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32 || c == '-'; }

// Joins with "and" throughout: 2, 5 and 6 come out as "2 and 5 and 6".
std::string decimalList(const std::vector<int>& numbers) {
  std::string out;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i) out += " and ";
    out += std::to_string(numbers[i]);
  }
  return out;
}

using Pkdf = std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)>;
using PkdfCtx = std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)>;

// HKDF-SHA256 of the secret under the recovery salt; all zeros only if the library has no HKDF.
Key32 derive(std::span<const uint8_t, 16> secret, std::string_view info) {
  Key32 out{};
  Pkdf kdf(EVP_KDF_fetch(platform::crypto_context(), "HKDF", nullptr), EVP_KDF_free);
  if (!kdf) return out;
  PkdfCtx ctx(EVP_KDF_CTX_new(kdf.get()), EVP_KDF_CTX_free);
  if (!ctx) return out;
  // A writable array because the parameter constructor takes a non-const char pointer; the length
  // 0 passed with it makes OpenSSL measure the string.
  char digest[] = "SHA256";
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<uint8_t*>(secret.data()), secret.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(kRecoverySalt.data()),
                                        kRecoverySalt.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()), info.size()),
      OSSL_PARAM_construct_end(),
  };
  if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1) out.fill(0);
  return out;
}

// The plain array that `derive` returns does not wipe itself, so it is overwritten here once the
// self-wiping holder has its copy.
SecretKey32 derivedKey(std::span<const uint8_t, 16> secret, std::string_view info) {
  Key32 raw = derive(secret, info);
  SecretKey32 key(raw);
  wipe("derived key", raw);
  return key;
}

}  // namespace

void setRecoveryWipeHook(RecoveryWipeHook hook) { wipeHook.store(hook); }

// Moving an array copies its bytes, so without this wipe the source would still hold the key.
SecretKey32::SecretKey32(SecretKey32&& other) noexcept : bytes_(other.bytes_) { wipe("derived key", other.bytes_); }

SecretKey32& SecretKey32::operator=(SecretKey32&& other) noexcept {
  // Without this test a self-move would wipe the key it is meant to keep.
  if (this != &other) {
    bytes_ = other.bytes_;
    wipe("derived key", other.bytes_);
  }
  return *this;
}

// Also runs for moved-from keys, so the hook can be told of more than one wipe for one derived
// key.
SecretKey32::~SecretKey32() { wipe("derived key", bytes_); }

// Copies; the caller's buffer still holds the secret and stays the caller's to wipe.
RecoveryKey::RecoveryKey(std::span<const uint8_t, 16> secret) { std::copy(secret.begin(), secret.end(), secret_.begin()); }

RecoveryKey::RecoveryKey(RecoveryKey&& other) noexcept : secret_(other.secret_) { wipe("key secret", other.secret_); }

RecoveryKey::~RecoveryKey() { wipe("key secret", secret_); }

// Works from the right, doubling every other value starting with the last, and adds the two
// base-32 digits of each product. For 2000 the only product is 1 * 2, the sum is 2 and the check
// is 30, which is Y: hence the group 2000Y.
uint8_t RecoveryKey::groupCheck(std::span<const uint8_t, 4> values) {
  unsigned sum = 0;
  unsigned factor = 2;
  for (size_t i = values.size(); i-- > 0;) {
    const unsigned product = factor * values[i];
    sum += product / 32 + product % 32;
    factor = factor == 2 ? 1 : 2;
  }
  // The outer remainder turns 32 into 0 when the sum is a multiple of 32, as for the group 00000.
  return static_cast<uint8_t>((32 - sum % 32) % 32);
}

// Hashes 33 bytes: 16 of salt, 1 of version, 16 of secret. Because the version is among them, a
// version misread from the first character is normally caught here too.
uint8_t RecoveryKey::keyCheck(uint8_t version, std::span<const uint8_t, 16> secret) {
  std::array<uint8_t, kRecoverySalt.size() + 1 + 16> input{};
  std::copy(kRecoverySalt.begin(), kRecoverySalt.end(), input.begin());
  input[kRecoverySalt.size()] = version;
  std::copy(secret.begin(), secret.end(), input.begin() + kRecoverySalt.size() + 1);
  std::array<uint8_t, 32> digest = platform::sha256(input);
  const uint8_t check = digest[0];
  wipe("check input", input);
  // The digest is computed from the secret, so it is wiped as well as the input.
  wipe("check input", digest);
  return check;
}

std::string RecoveryKey::keyIDText(const Key32& fingerprint) {
  const uint32_t top = (uint32_t{fingerprint[0]} << 24) | (uint32_t{fingerprint[1]} << 16) |
                       (uint32_t{fingerprint[2]} << 8) | fingerprint[3];
  std::string id;
  // Each shift brings the next 5 bits to the bottom, and the lowest 2 of the 32 go unused. A
  // fingerprint starting 08 00 00 00 gives 1 and then five zeros: "100-000".
  for (int shift : {27, 22, 17, 12, 7, 2}) {
    if (shift == 12) id += '-';
    id += kRecoveryAlphabet[(top >> shift) & 31];
  }
  return id;
}

std::string RecoveryKey::normaliseKeyID(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '-' || c == ' ') continue;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

std::string RecoveryKey::displayKeyID(std::string_view text) {
  const std::string id = normaliseKeyID(text);
  // The id may come from outside, so text that is not six alphabet characters is replaced by a
  // fixed phrase and not shown.
  const bool shown = id.size() == 6 && std::all_of(id.begin(), id.end(), [](char c) {
    return kRecoveryAlphabet.find(c) != std::string_view::npos;
  });
  return shown ? id.substr(0, 3) + "-" + id.substr(3) : "a key this device cannot display";
}

Result<RecoveryKey, RecoveryKey::Refusal> RecoveryKey::parse(std::string_view typed,
                                                             std::optional<std::string_view> expectedKeyID) {
  Working w;
  // Counts every character that is not a separator, including bad ones and those past 35, so that
  // group numbers and the length checks come out right.
  int count = 0;
  std::optional<Refusal::Character> bad;
  const auto* bytes = reinterpret_cast<const uint8_t*>(typed.data());
  const int32_t length = static_cast<int32_t>(typed.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c = 0;
    // Moves `i` past one code point and gives a negative value for an ill-formed sequence; `start`
    // keeps where it began so its bytes can be quoted.
    U8_NEXT(bytes, i, length, c);
    if (c >= 0 && isSeparator(static_cast<char32_t>(c))) continue;
    const int value = c >= 0 && c < 0x80 ? valueOf(static_cast<char32_t>(c)) : -1;
    if (value < 0) {
      // The first bad character is the one reported; later ones do not replace it.
      if (!bad) {
        std::string shown;
        if (c >= 0) {
          shown.assign(typed.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
        } else {
          // The raw bytes would make the refusal's text invalid UTF-8, so the replacement
          // character stands in for them.
          platform::append_utf8(shown, 0xFFFD);
        }
        // `count` does not yet include this character: the sixth sees 5, and 5 / 5 + 1 gives group
        // 2.
        bad = Refusal::Character{std::move(shown), count / 5 + 1};
      }
    } else if (count < kRecoveryKeyLength) {
      // Characters past the 35th are counted but not stored, which keeps the write inside the
      // array.
      w.values[static_cast<size_t>(count)] = static_cast<uint8_t>(value);
    }
    ++count;
  }

  if (bad) return Err(Refusal{*bad});
  if (count == kPerDriveKeyLength) return Err(Refusal{Refusal::PerDriveKey{}});
  // Must come before the version is read: the buffer starts as zeros, so an empty entry would
  // otherwise be taken for version 0.
  if (count == 0) return Err(Refusal{Refusal::Length{0}});
  // The version is the top 4 of the first character's 5 bits; the last one belongs to the secret.
  // Both 2 and 3 therefore mean version 1.
  const auto version = static_cast<uint8_t>(w.values[0] >> 1);
  if (count != kRecoveryKeyLength) {
    if (version == kRecoveryKeyVersion) return Err(Refusal{Refusal::Length{count}});
    // No check has run yet, so the first character may itself be mistyped. A starting A, value 10,
    // reads as version 5, and the refusal leaves both explanations open.
    return Err(Refusal{Refusal::VersionOrTypo{version}});
  }

  std::vector<int> failing;
  for (int g = 0; g < 7; ++g) {
    const std::span<const uint8_t, 4> data(w.values.data() + 5 * g, 4);
    // All seven groups are tried before refusing, so the person learns of every failing group at
    // once.
    if (groupCheck(data) != w.values[static_cast<size_t>(5 * g + 4)]) failing.push_back(g + 1);
  }
  if (!failing.empty()) return Err(Refusal{Refusal::Typo{std::move(failing)}});

  // The 28 data characters, 5 bits each, most significant first: version, secret, check byte.
  size_t bit = 0;
  for (int g = 0; g < 7; ++g) {
    for (int k = 0; k < 4; ++k) {
      const uint8_t v = w.values[static_cast<size_t>(5 * g + k)];
      for (int b = 4; b >= 0; --b) w.bits[bit++] = (v >> b) & 1;
    }
  }
  for (size_t i = 0; i < 16; ++i) {
    uint8_t byte = 0;
    // Skips the 4 version bits: byte 0 takes bits 4 to 11 and byte 15 takes bits 124 to 131, which
    // leaves 132 to 139 for the check.
    for (size_t b = 0; b < 8; ++b) byte = static_cast<uint8_t>((byte << 1) | w.bits[4 + 8 * i + b]);
    w.secret[i] = byte;
  }
  uint8_t check = 0;
  for (size_t b = 0; b < 8; ++b) check = static_cast<uint8_t>((check << 1) | w.bits[132 + b]);

  if (keyCheck(version, w.secret) != check) {
    if (version == kRecoveryKeyVersion) return Err(Refusal{Refusal::WholeKeyCheck{}});
    return Err(Refusal{Refusal::VersionOrTypo{version}});
  }
  // Every check has passed by now, so the version is taken as typed correctly and the refusal no
  // longer suggests a typo.
  if (version != kRecoveryKeyVersion) return Err(Refusal{Refusal::Version{version}});

  RecoveryKey key(w.secret);
  if (expectedKeyID) {
    // Finding the id takes two derivations and a hash, so it is done only when there is an id to
    // compare. Both sides are normalised, so hyphens, spaces and case make no difference.
    const std::string typedID = key.publics().keyID;
    if (normaliseKeyID(typedID) != normaliseKeyID(*expectedKeyID)) {
      return Err(Refusal{Refusal::AnotherKey{displayKeyID(*expectedKeyID), typedID}});
    }
  }
  return key;
}

// The info text is what separates this key from the signing key; both come from the same secret
// and salt.
SecretKey32 RecoveryKey::agreementKey() const { return derivedKey(secret_, "x25519"); }

SecretKey32 RecoveryKey::signingKey() const { return derivedKey(secret_, "ed25519"); }

RecoveryKey::Publics RecoveryKey::publics() const {
  Publics p;
  {
    // The inner scope ends the private keys' lives, and so wipes them, before the hashing starts.
    const SecretKey32 agreement = agreementKey();
    const SecretKey32 signing = signingKey();
    // Any 32 bytes load as either key (X25519 clamps), so neither half can be missing.
    p.x25519 = account::x25519PublicOf(agreement.raw()).value_or(Key32{});
    p.ed25519 = account::ed25519PublicOf(signing.raw()).value_or(Key32{});
  }
  // 19 bytes of label and two public keys of 32 make 83. The order is part of the fingerprint:
  // changing it would change every key id. These bytes are public, so they are not wiped.
  std::array<uint8_t, kRecoveryKeyIDLabel.size() + 64> input{};
  std::copy(kRecoveryKeyIDLabel.begin(), kRecoveryKeyIDLabel.end(), input.begin());
  std::copy(p.x25519.begin(), p.x25519.end(), input.begin() + kRecoveryKeyIDLabel.size());
  std::copy(p.ed25519.begin(), p.ed25519.end(), input.begin() + kRecoveryKeyIDLabel.size() + 32);
  p.fingerprint = platform::sha256(input);
  p.keyID = keyIDText(p.fingerprint);
  return p;
}

// The visitor needs an overload for each kind of refusal; a new kind without one does not compile.
std::string RecoveryKey::Refusal::errorDescription() const {
  struct Say {
    std::string operator()(const Character& c) const {
      return "Group " + std::to_string(c.group) + " has \u201c" + c.character + "\u201d, which is not in any recovery key.";
    }
    std::string operator()(const Length& l) const {
      return "A recovery key has 35 characters. This has " + std::to_string(l.count) + ".";
    }
    std::string operator()(const Typo& t) const {
      if (t.groups.size() == 1) return "Group " + std::to_string(t.groups[0]) + " has a typo.";
      return "Groups " + decimalList(t.groups) + " have typos.";
    }
    std::string operator()(const Version& v) const {
      return "This is a version " + std::to_string(v.version) +
             " recovery key, from a newer PELK DRIVE. Update PELK DRIVE to use it.";
    }
    std::string operator()(const VersionOrTypo& v) const {
      return "Check group 1 for a typo. If it is right, this is a version " + std::to_string(v.version) +
             " key from a newer PELK DRIVE.";
    }
    std::string operator()(const AnotherKey& a) const {
      return "This is recovery key " + a.typed + ". Your organisation's key is " + a.expected + ".";
    }
    std::string operator()(const PerDriveKey&) const {
      return "This is a per-drive key, not your organisation's recovery key.";
    }
    std::string operator()(const WholeKeyCheck&) const {
      return "Every group checks, but the key as a whole does not. Two typos may cancel out.";
    }
  };
  return std::visit(Say{}, value);
}

// Quotes no key ids and, U apart, no typed characters, unlike `errorDescription`.
std::string RecoveryKey::Refusal::kitSentence() const {
  struct Say {
    std::string operator()(const Character& c) const {
      // I, L and O are read as digits and do not get here, which leaves U as the one letter
      // outside the alphabet. The character is kept as typed, so both cases are compared.
      if (c.character == "U" || c.character == "u") {
        return "The letter U isn't used in a Recovery Kit key. Check that character.";
      }
      return "Group " + std::to_string(c.group) +
             " has a character that isn't used in a Recovery Kit key. Check it against your Recovery Kit.";
    }
    std::string operator()(const Length& l) const {
      return "That is " + std::to_string(l.count) + " characters. The key has 35, in 7 groups of 5.";
    }
    std::string operator()(const Typo& t) const {
      if (t.groups.size() == 1) {
        return "Group " + std::to_string(t.groups[0]) + " doesn't look right. Check it against your Recovery Kit.";
      }
      return "Groups " + decimalList(t.groups) + " don't look right. Check them against your Recovery Kit.";
    }
    std::string operator()(const Version&) const { return newer(); }
    // Gives the same advice as a confirmed version, without mentioning a possible typo in group 1.
    std::string operator()(const VersionOrTypo&) const { return newer(); }
    std::string operator()(const AnotherKey&) const {
      return "That key doesn't belong to this organization's Recovery Kit. Look for the one made for it.";
    }
    std::string operator()(const PerDriveKey&) const {
      return "That is the key for one drive, not your Recovery Kit key. Your Recovery Kit key has 7 groups of 5.";
    }
    std::string operator()(const WholeKeyCheck&) const {
      return "Every group looks right, but the key as a whole doesn't. Check it against your Recovery Kit.";
    }
    static std::string newer() { return "This key is from a newer PELK DRIVE. Update PELK DRIVE, then try again."; }
  };
  return std::visit(Say{}, value);
}

}  // namespace pelk::app::models
