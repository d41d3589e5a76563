/*
 * Maps the status and body of a create reply to either a drive id or a pair of sentences, and
 * builds the sentences for what follows. A branch that needs a text field from the body returns
 * only if the field is there; otherwise control drops out of the chain to the generic pair at the
 * end.
 */
#include "app/account/drive_creation.h"

#include "app/account/reply_readers.h"

namespace pelk::app::account {

DriveCreationReply DriveCreationReply::read(long status, std::string_view body, const std::string& name,
                                            const std::string& orgName) {
  if (status == 201) {
    if (auto id = jsonString("id", body)) return {*id, "", ""};
  } else if (status == 400 && jsonString("code", body) == "name_not_windows_safe") {
    if (auto error = jsonString("error", body)) {
      // The gateway's text goes in as it stands, so it has to bring its own full stop: "Windows
      // can't open it." becomes "Plans wasn't created. Windows can't open it. Nothing changed."
      return {std::nullopt, name + " wasn\u2019t created. " + *error + " Nothing changed.",
              name + " wasn\u2019t created. " + *error};
    }
  } else if (status == 403) {
    return {std::nullopt, "Only the Owner and Admins of " + orgName + " make drives. Nothing changed.",
            name + " wasn\u2019t created: only the Owner and Admins make drives."};
  } else if (status == 409) {
    return {std::nullopt, orgName + " already has a drive called " + name + ". Pick another name. Nothing changed.",
            name + " wasn\u2019t created: the name is taken."};
  }
  return {std::nullopt, name + " could not be created. Nothing changed. Try again.",
          name + " could not be created. Nothing changed."};
}

std::string madeButNotAddedSentence(const std::string& name, const std::string& why) {
  // The reason lands inside brackets in mid-sentence, so it reads best as a clause without a
  // closing full stop.
  return name + " was made at PELK, but this device couldn't add it (" + why +
         "). Create it again to add it here: PELK keeps the one it made, and no second one is made.";
}

std::string createdSentence(const std::string& name) { return "Created " + name + ". It appears in a moment."; }

}  // namespace pelk::app::account
