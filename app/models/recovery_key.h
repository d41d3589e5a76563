// RecoveryKey: the organisation's Recovery Kit key as a person types it, read and checked here and
// turned into the keys it stands for. The text is 35 significant characters of the Crockford
// base-32 alphabet in 7 groups of 5; each group's fifth character checks its four, and a check
// byte over the version and the secret checks the key as a whole. From the 128-bit secret HKDF-
// SHA256 derives an X25519 key-agreement key and an Ed25519 signing key, and from their publics
// come the key's fingerprint and its short id ("ABC-DEF"). Nothing typed leaves the device: only
// what is derived from the key is handed on.
//
// Secrets are wiped (OPENSSL_cleanse) the moment they are no longer needed: the typed values, the
// bit array and the working secret on every way out of `parse`, each derived private key when its
// holder goes, and the key's own secret when the key goes. Moving a key wipes the moved-from one.
// Refusals are values; nothing here logs.
//
// Thread-safety: pure computations; the constant tables are built at compile time. A RecoveryKey
// belongs to one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/account/curve25519.h"
#include "platform/result.h"

namespace pelk::app::models {

using account::Key32;

inline constexpr std::string_view kRecoveryAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
inline constexpr std::string_view kRecoverySalt = "zolt-mendarly-k7";
inline constexpr std::string_view kRecoveryKeyIDLabel = "zolt-mendarly-ux-k7";
inline constexpr int kRecoveryKeyLength = 35;
// A key of another kind, made for one drive only.
inline constexpr int kPerDriveKeyLength = 52;
inline constexpr uint8_t kRecoveryKeyVersion = 1;

// A derived private key that wipes itself when it goes. Not copyable, so no unwiped copy is made.
class SecretKey32 {
 public:
  SecretKey32() = default;
  explicit SecretKey32(const Key32& bytes) : bytes_(bytes) {}
  SecretKey32(SecretKey32&& other) noexcept;
  SecretKey32& operator=(SecretKey32&& other) noexcept;
  SecretKey32(const SecretKey32&) = delete;
  SecretKey32& operator=(const SecretKey32&) = delete;
  ~SecretKey32();

  std::span<const uint8_t> raw() const { return bytes_; }

 private:
  Key32 bytes_{};
};

class RecoveryKey {
 public:
  struct Publics {
    Key32 x25519{};
    Key32 ed25519{};
    Key32 fingerprint{};  // SHA-256 of the key-id label, x25519, ed25519
    std::string keyID;    // "ABC-DEF"
    bool operator==(const Publics&) const = default;
  };

  struct Refusal {
    // The first significant character not in the alphabet, and its group, from 1.
    struct Character {
      std::string character;
      int group = 0;
      bool operator==(const Character&) const = default;
    };
    struct Length {
      int count = 0;
      bool operator==(const Length&) const = default;
    };
    // The groups whose check character fails, ascending, from 1.
    struct Typo {
      std::vector<int> groups;
      bool operator==(const Typo&) const = default;
    };
    struct Version {
      uint8_t version = 0;
      bool operator==(const Version&) const = default;
    };
    struct VersionOrTypo {
      uint8_t version = 0;
      bool operator==(const VersionOrTypo&) const = default;
    };
    // The expected key id in its display form, and the typed key's id.
    struct AnotherKey {
      std::string expected;
      std::string typed;
      bool operator==(const AnotherKey&) const = default;
    };
    struct PerDriveKey {
      bool operator==(const PerDriveKey&) const = default;
    };
    struct WholeKeyCheck {
      bool operator==(const WholeKeyCheck&) const = default;
    };

    std::variant<Character, Length, Typo, Version, VersionOrTypo, AnotherKey, PerDriveKey, WholeKeyCheck> value;
    bool operator==(const Refusal&) const = default;

    // A sentence about the key ("Group 3 has a typo.").
    std::string errorDescription() const;
    // What the Recovery Kit entry shows for it.
    std::string kitSentence() const;
  };

  // Reads typed text (UTF-8; an ill-formed sequence counts as a character not in the alphabet).
  // With an expected key id, a key whose id differs is refused as another key.
  static Result<RecoveryKey, Refusal> parse(std::string_view typed,
                                            std::optional<std::string_view> expectedKeyID = std::nullopt);

  // Exactly 16 bytes, copied; parse is the only maker outside tests.
  explicit RecoveryKey(std::span<const uint8_t, 16> secret);
  RecoveryKey(RecoveryKey&& other) noexcept;
  RecoveryKey& operator=(RecoveryKey&&) = delete;
  RecoveryKey(const RecoveryKey&) = delete;
  RecoveryKey& operator=(const RecoveryKey&) = delete;
  ~RecoveryKey();

  // HKDF-SHA256 of the secret (salt: the recovery salt; info "x25519" or "ed25519"), 32 bytes,
  // taken as the raw private key.
  SecretKey32 agreementKey() const;
  SecretKey32 signingKey() const;
  Publics publics() const;

  std::span<const uint8_t, 16> secret() const { return secret_; }

  // The text without "-" and " ", with ASCII a-z in capitals.
  static std::string normaliseKeyID(std::string_view text);
  // "ABC-DEF" for a key id of six alphabet characters once normalised, else
  // "a key this device cannot display".
  static std::string displayKeyID(std::string_view text);
  // The check character's value for a group's four data values (Luhn mod 32).
  static uint8_t groupCheck(std::span<const uint8_t, 4> values);
  // The first byte of SHA-256 over the salt, the version byte and the secret.
  static uint8_t keyCheck(uint8_t version, std::span<const uint8_t, 16> secret);
  // The six characters of the fingerprint's top 30 bits, "-" after the third.
  static std::string keyIDText(const Key32& fingerprint);

 private:
  std::array<uint8_t, 16> secret_{};
};

// For tests: every wipe of a working buffer or a key reports the wiped bytes here, after the wipe,
// with what the buffer was ("typed values", "bits", "working secret", "check input", "derived key",
// "key secret"). Not for production use; null by default.
using RecoveryWipeHook = void (*)(std::string_view what, std::span<const uint8_t> wiped);
void setRecoveryWipeHook(RecoveryWipeHook hook);

}  // namespace pelk::app::models
