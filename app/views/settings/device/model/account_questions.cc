/*
 * Builds the Account page's questions as SettingsConfirm values, which the caller shows; nothing
 * is signed out or removed here. Fields left unset keep SettingsConfirm's defaults.
 */
#include "app/views/settings/device/model/account_questions.h"

#include "app/account/device_sentences.h"

namespace pelk::app::views {

SettingsConfirm signOutThisDeviceQuestion(int64_t uploading) {
  SettingsConfirm question = SettingsConfirm::signOutThisDevice(uploading);
  // Zero and negative counts both mean nothing is owed. Title, verb and undo stay as the shared
  // question has them.
  if (uploading < 1) {
    question.body = "Files already on this device stay.";
    question.alternate.reset();
  }
  return question;
}

SettingsConfirm signOutOtherDeviceQuestion(const std::string& name) {
  SettingsConfirm q;
  q.title = "Sign " + name + " out?";
  q.body = account::DeviceSentences::signOutCostLine(name, 1);
  q.verb = "Sign out";
  q.who = name + " only.";
  q.notified = "PELK DRIVE on " + name + " says it\u2019s signed out the next time it connects.";
  return q;
}

// For this device `name` goes unused: the texts say "This device" and "here".
SettingsConfirm removeDeviceQuestion(const std::string& name, bool thisDevice) {
  SettingsConfirm q;
  q.title = thisDevice ? "Remove this device?" : "Remove " + name + "?";
  q.body = (thisDevice ? std::string("This device") : name) +
           " loses access to your files and is signed out now. To use it again, sign in " +
           (thisDevice ? "here" : "on it") + ": it shows a 6-character code that has to be approved before your files open.";
  q.verb = thisDevice ? "Remove this device" : "Remove";
  q.destructive = true;
  // Left unset for this device, since the notice is about another device's next connection.
  if (!thisDevice) q.notified = "PELK DRIVE on " + name + " says its access was removed the next time it connects.";
  return q;
}

}  // namespace pelk::app::views
