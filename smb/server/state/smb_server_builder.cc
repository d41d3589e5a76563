/*
 * Collects a server's description through chained setters, which store values without refusing
 * any, and turns it into shared state in build_state. All checks there run before anything is
 * moved out of the builder, so a refused build leaves the description as it was. A successful one
 * consumes the shares and credentials.
 */
#include "smb/server/state/smb_server_builder.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/random.h"
#include "smb/server/state/share_key.h"

namespace pelk::smb {
namespace {

std::array<uint8_t, 16> random_uuid_v4() {
  std::array<uint8_t, 16> guid{};
  platform::random_bytes(guid.data(), guid.size());
  // Sets the version and variant bits a random UUID must carry and leaves the rest random: 0xFF
  // becomes 0x4F here and 0xBF in byte 8.
  guid[6] = static_cast<uint8_t>((guid[6] & 0x0F) | 0x40);
  guid[8] = static_cast<uint8_t>((guid[8] & 0x3F) | 0x80);
  return guid;
}

std::string chosen_server_name(const std::optional<std::string>& configured) {
  if (configured) return *configured;
  const char* host = std::getenv("HOSTNAME");
  // An empty HOSTNAME counts as unset, while a configured name is used even when empty.
  if (host && *host) return host;
  return std::string(kDefaultServerName);
}

}  // namespace

bool is_reserved_user_name(std::string_view name) {
  constexpr std::string_view kAnonymous = "anonymous";
  // The length test comes first because std::equal reads as many characters of kAnonymous as name
  // has.
  return name.size() == kAnonymous.size() &&
         std::equal(name.begin(), name.end(), kAnonymous.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
         });
}

SmbServerBuilder& SmbServerBuilder::user(std::string name, std::string_view password) {
  // Only a new name is appended, so a repeated one keeps its first place while its credentials are
  // replaced below.
  if (std::find(user_order_.begin(), user_order_.end(), name) == user_order_.end()) {
    user_order_.push_back(name);
  }
  creds_.insert_or_assign(std::move(name), ntlm::UserCreds::from_password(password));
  return *this;
}

SmbServerBuilder& SmbServerBuilder::share(Share share) {
  shares_.push_back(std::move(share));
  return *this;
}

SmbServerBuilder& SmbServerBuilder::listen(asio::ip::tcp::endpoint address) {
  listen_ = address;
  return *this;
}

SmbServerBuilder& SmbServerBuilder::server_name(std::string name) {
  server_name_ = std::move(name);
  return *this;
}

SmbServerBuilder& SmbServerBuilder::server_guid(std::array<uint8_t, 16> guid) {
  server_guid_ = guid;
  return *this;
}

SmbServerBuilder& SmbServerBuilder::max_read(uint32_t bytes) {
  max_read_ = bytes;
  return *this;
}

SmbServerBuilder& SmbServerBuilder::max_write(uint32_t bytes) {
  max_write_ = bytes;
  return *this;
}

Result<std::shared_ptr<ServerState>, BuildError> SmbServerBuilder::build_state() && {
  using Kind = BuildError::Kind;
  for (const auto& name : user_order_) {
    if (is_reserved_user_name(name)) return Err(BuildError{Kind::ReservedUserName, name, {}});
    if (name.empty()) return Err(BuildError{Kind::EmptyUserName, {}, {}});
  }
  std::set<std::string> keys;
  for (const auto& s : shares_) {
    // Compares folded keys, so Docs and DOCS collide here instead of the second being silently
    // dropped by the share map.
    if (!keys.insert(share_key(s.name)).second) return Err(BuildError{Kind::DuplicateShare, s.name, {}});
    if (s.public_choices > 1) return Err(BuildError{Kind::DoublePublic, s.name, {}});
    // A restricted share with no users passes the build; the checks below concern listed users
    // only.
    if (s.users.empty()) continue;
    if (s.access != ShareAccess::Restricted) return Err(BuildError{Kind::PublicMixedWithUsers, s.name, {}});
    for (const auto& u : s.users) {
      if (!creds_.contains(u)) return Err(BuildError{Kind::UnknownUser, s.name, u});
    }
  }
  if (!listen_) return Err(BuildError{Kind::MissingListenAddr, {}, {}});

  ServerConfig config;
  config.server_name = chosen_server_name(server_name_);
  config.listen = *listen_;
  config.max_read = max_read_;
  config.max_write = max_write_;
  config.server_guid = server_guid_ ? *server_guid_ : random_uuid_v4();
  std::vector<std::shared_ptr<ShareBindings>> bindings;
  // Moving empties the shares, which is fine only because no check after this point can refuse the
  // build.
  for (auto& s : shares_) bindings.push_back(ShareBindings::from_share(std::move(s)));
  return ServerState::make(std::move(config), std::move(creds_), std::move(bindings));
}

}  // namespace pelk::smb
