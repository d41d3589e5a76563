/*
 * Keeps a shared set of the keys being written: reserve puts a key in, and either release or the
 * callback from into_reservations takes it out.
 */
#include "smb/adapter/backend/writer_key.h"

#include "platform/log.h"
#include "platform/text.h"

namespace pelk::smb::adapter {

std::string debug_form(const Key& key) {
  if (const auto* id = std::get_if<KeyId>(&key)) return "Id(" + std::to_string(id->id) + ")";
  const auto& name = std::get<KeyName>(key);
  return "Name(" + std::to_string(name.parent) + ", " + platform::quoted(name.name) + ")";
}

Reservation& Reservation::operator=(Reservation&& other) noexcept {
  if (this != &other) {
    // The key held so far must leave the registry before key_ is overwritten, or nothing could
    // remove it later.
    release();
    key_ = std::move(other.key_);
    registry_ = std::move(other.registry_);
  }
  return *this;
}

void Reservation::release() {
  if (!registry_) return;
  registry_->lock()->erase(key_);
  registry_.reset();
}

Reservations Reservation::into_reservations() && {
  Reservations held;
  // Moving the registry out leaves this object's destructor nothing to erase, so the key stays
  // taken until the callback runs.
  auto registry = std::move(registry_);
  held.add([registry, key = key_] { registry->lock()->erase(key); });
  return held;
}

SmbResult<Reservation> reserve(const std::shared_ptr<WriterRegistry>& registry, Key key) {
  // One insert under the lock both tests and takes the key, so two callers cannot both win it.
  if (!registry->lock()->insert(key).second) {
    log_line("pelkos-smb: refused a second writer for " + debug_form(key));
    return Err(SmbError(SmbError::Sharing));
  }
  return Reservation(std::move(key), registry);
}

}  // namespace pelk::smb::adapter
