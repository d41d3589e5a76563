// Key and Reservation: one writer per file on a share. A Key names what a writer holds: the id of
// an existing item, or a parent folder and a name not created yet (the name as the client sent
// it, not folded). A Reservation holds one key in the share's writer registry and removes it when
// it goes.
//
// Thread-safety: the registry is behind its own lock, taken only for an insert, a removal or a
// membership test. A Reservation belongs to one owner at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <variant>

#include "smb/adapter/file/reservations.h"
#include "smb/protocol/smb_error.h"
#include "smb/server/runtime/locked.h"

namespace pelk::smb::adapter {

struct KeyId {
  uint64_t id = 0;
  auto operator<=>(const KeyId&) const = default;
};
struct KeyName {
  uint64_t parent = 0;
  std::string name;
  auto operator<=>(const KeyName&) const = default;
};
using Key = std::variant<KeyId, KeyName>;

// "Id(42)", or "Name(7, \"a.txt\")" with control characters escaped.
std::string debug_form(const Key& key);

using WriterRegistry = Locked<std::set<Key>>;

class Reservation {
 public:
  Reservation(Key key, std::shared_ptr<WriterRegistry> registry) : key_(std::move(key)), registry_(std::move(registry)) {}
  Reservation(Reservation&& other) noexcept = default;
  Reservation& operator=(Reservation&& other) noexcept;
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;
  ~Reservation() { release(); }

  const Key& key() const { return key_; }
  void release();
  // Hands the key over to the file handle's reservations, which release it when they go.
  Reservations into_reservations() &&;

 private:
  Key key_;
  std::shared_ptr<WriterRegistry> registry_;
};

// Takes the key: Sharing (with "pelkos-smb: refused a second writer for {}") when it is held.
SmbResult<Reservation> reserve(const std::shared_ptr<WriterRegistry>& registry, Key key);

}  // namespace pelk::smb::adapter
