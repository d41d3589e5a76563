/*
 * Records each device page action as a line of text and answers it later with a scripted or
 * default outcome.
 */
#include "app/views/settings/device/testing/scripted_device_service.h"

#include <QMetaEnum>

namespace pelk::app::views::testing {

void ScriptedDeviceService::setNotification(NotificationKind kind, bool on, SettingsAnswer a) {
  answer("setNotification", std::string(rawValue(kind)) + (on ? " on" : " off"), std::move(a));
}

void ScriptedDeviceService::openSystemSettings(SystemSettingsPlace place, SettingsAnswer a) {
  answer("openSystemSettings", QMetaEnum::fromType<SystemSettingsPlace>().valueToKey(static_cast<int>(place)),
         std::move(a));
}

void ScriptedDeviceService::answer(const std::string& name, const std::string& argument, SettingsAnswer a) {
  calls.push_back(argument.empty() ? name : name + " " + argument);
  // The answer is looked up and not removed, so it serves repeated calls of that action until
  // replaced or cleared.
  const auto set = answers.find(name);
  answerLater(std::move(a), set != answers.end() ? set->second : SettingsOutcome::done("Saved."));
}

}  // namespace pelk::app::views::testing
