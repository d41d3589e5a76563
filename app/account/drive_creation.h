// Creating a drive at the gateway: what its answer comes to, and the sentences the drive-creation
// sheet (through `creation`) and the account's note show for each outcome. The drive name is the
// one already trimmed and composed (driveNameTrimmed); the organisation name is the session's.
//
//   auto made = DriveCreationReply::read(status, body, name, orgName);
//   if (made.id) { ... hand the drive to the daemon ... } else { creation = failed(made.sheet); note = made.note; }
//
// Thread-safety: pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelk::app::account {

struct DriveCreationReply {
  std::optional<std::string> id;  // the new drive's id: a 201 with a text "id"
  std::string sheet;              // otherwise: the sentence the creation fails with
  std::string note;               // and the one the action answers

  // 201 with an id; 400 "name_not_windows_safe" with a text "error"; 403; 409; anything else
  // (a 201 without an id, another 400, any other status) could not be created.
  static DriveCreationReply read(long status, std::string_view body, const std::string& name,
                                 const std::string& orgName);
};

// The gateway made the drive and this device's daemon did not take it: the person reads that it
// exists at PELK and that creating it again adds it here without making a second one.
std::string madeButNotAddedSentence(const std::string& name, const std::string& why);

// "Created <name>. It appears in a moment."
std::string createdSentence(const std::string& name);

}  // namespace pelk::app::account
