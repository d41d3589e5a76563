// LiveDrivePeople: a drive's Access tab against the control plane: who can open the drive (the
// drive's people page, with the team's page for the roster), a person's level changed, people
// added, a person's grant removed, and who can open it chosen. Every request goes through the
// people sender with kNotOnTeam as its unavailable text; every change answers through
// answerOutcome, the drive named as it is called when the answer comes.
//
// Loads of one drive are numbered by their start: a load that answers after a later one has is
// answered with that later one's state, not its own older page, so a slow old page never puts
// back what a newer one showed. Every load is answered once.
//
// Thread-safety: GUI thread only; answers come there, after the call has returned, and none come
// once the object has gone.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/services/settings/people/drive_people.h"
#include "app/services/settings/live/live_settings_gateway.h"
#include "app/services/settings/settings_outcome.h"

namespace pelk::app::views {

class LiveDrivePeople : public QObject {
  Q_OBJECT

 public:
  using Reply = std::function<void(const SettingsOutcome&)>;

  explicit LiveDrivePeople(LiveControlPieces pieces, QObject* parent = nullptr);

  void loadDrivePeople(const std::string& drive, std::function<void(const PeopleState&)> loaded);
  void changeAccess(const PersonAccess& person, const std::string& drive, DriveAccess level,
                    std::optional<PeopleDate> ends, Reply answer);
  void addPeople(const std::vector<TeamMember>& people, const std::string& drive, DriveAccess level,
                 std::optional<PeopleDate> ends, Reply answer);
  void removeFromDrive(const PersonAccess& person, const std::string& drive, Reply answer);
  void setWhoCanOpen(const std::string& drive, WhoCanOpen who, Reply answer);

 private:
  void send(const std::string& method, const std::string& path, const std::optional<nlohmann::json>& body,
            const account::QueryItems& query, const std::string& purpose,
            std::function<void(const account::PeopleWire::Answer&)> done);
  PeopleState drivePeopleState(const std::string& drive, const account::PeopleWire::Answer& driveAnswer,
                               const account::PeopleWire::Answer& teamAnswer) const;

  LiveControlPieces pieces_;
  std::map<std::string, uint64_t> started_;  // the last load's number, by drive
  struct Answered {
    uint64_t number = 0;
    PeopleState state;
  };
  std::map<std::string, Answered> answered_;  // the latest-started load answered so far, by drive
};

}  // namespace pelk::app::views
