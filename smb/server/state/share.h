// Share: one share as described to the builder or to ConfigHandle::add_share: its name, its
// backend, who may connect (everyone, everyone read-only, or only the users it lists) and those
// users. A new share is restricted with no users. A plain value.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "smb/server/backend/share_backend.h"

namespace pelk::smb {

enum class ShareAccess : uint8_t {
  Public = 0,          // everyone, anonymous sessions included
  PublicReadOnly = 1,  // the same, read-only
  Restricted = 2,      // only the listed users
};

struct Share {
  Share(std::string name, std::shared_ptr<ShareBackend> backend)
      : name(std::move(name)), backend(std::move(backend)) {}

  // Opens the share to everyone, writable or read-only; choosing a public mode twice is refused
  // by the build.
  Share& public_read_write() { return choose_public(ShareAccess::Public); }
  Share& public_read_only() { return choose_public(ShareAccess::PublicReadOnly); }
  // Lets this registered user connect.
  Share& user(std::string user_name) {
    users.insert(std::move(user_name));
    return *this;
  }

  std::string name;
  std::shared_ptr<ShareBackend> backend;
  ShareAccess access = ShareAccess::Restricted;
  std::set<std::string> users;
  // How often a public mode was chosen.
  uint32_t public_choices = 0;

 private:
  Share& choose_public(ShareAccess mode) {
    access = mode;
    ++public_choices;
    return *this;
  }
};

}  // namespace pelk::smb
