/*
 * Works out where the two trust files would be, picks one and reads it. The choice rests on
 * whether something is at the administrator's place, not on whether it reads well, and a failed
 * read leaves an empty list with its reason.
 */
#include "daemon/service/serve/peer/trust_choice.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"

namespace pelk::peer {

std::string person_trust_file(const std::string& config_home) {
  return platform::join(platform::join(config_home, "pelkDrive"), "trust");
}

std::string config_home_from_environment(const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config) return config;
  return platform::join(home, ".config");
}

bool administrator_trust_present(const std::string& path) {
  struct stat st {};
  // lstat doesn't follow a link, so a dangling link counts as present.
  if (::lstat(path.c_str(), &st) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

ChosenTrust choose_trust(const TrustPlaces& places) {
  ChosenTrust chosen;
  if (places.administrator.empty()) return chosen;
  // With no person's path to fall back on, the administrator's is chosen even when absent, and the
  // result then says why it can't be read.
  const bool administrators = administrator_trust_present(places.administrator) || places.person.empty();
  chosen.form = administrators ? ChosenTrust::Form::Administrator : ChosenTrust::Form::Person;
  chosen.path = administrators ? places.administrator : places.person;
  auto list = administrators ? read_trust_file(chosen.path) : read_person_trust_file(chosen.path, places.uid);
  if (list) {
    chosen.list = std::move(*list);
  } else {
    chosen.why = list.error();
  }
  return chosen;
}

TrustPlaces trust_places(const std::string& config_home, uid_t uid) {
  TrustPlaces places;
  places.administrator = built_trust_file();
  if (!places.administrator.empty()) places.person = person_trust_file(config_home);
  places.uid = uid;
  return places;
}

}  // namespace pelk::peer
