// Which trust file a daemon holds its peers to. The administrator's root-owned file wins wherever
// it exists, listing every copy the administrator trusted; where it does not, a person's own copy
// is held to the person's file, which its install and its first start write. A file at the
// administrator's place that cannot be read still wins: the person's file never stands in for an
// administrator's that is broken.
// Thread-safety: free functions over their arguments; any thread.
#pragma once

#include <sys/types.h>

#include <string>

#include "daemon/service/serve/peer/trust_file.h"

namespace pelk::peer {

// Where a daemon looks for its trust.
struct TrustPlaces {
  std::string administrator;  // built_trust_file(); empty: this build names none, and so trusts no file
  std::string person;         // person_trust_file(...); empty: none
  uid_t uid = 0;              // the daemon's own: the person's file must be this user's
};

// ${XDG_CONFIG_HOME:-$HOME/.config}/pelkDrive/trust, from the configuration home so found.
std::string person_trust_file(const std::string& config_home);

// The configuration home the environment names: XDG_CONFIG_HOME when set and not empty, else
// $HOME/.config, as the application's places read it, so that both name the same file. Read at
// start, before any thread.
std::string config_home_from_environment(const std::string& home);

// Whether anything is at the administrator's place: a file that is gone (or a folder above it) is
// absent; anything else, a file that cannot be looked at included, is there.
bool administrator_trust_present(const std::string& path);

struct ChosenTrust {
  enum class Form { None, Administrator, Person };
  Form form = Form::None;
  std::string path;  // the file held to; empty with None
  TrustList list;    // empty when the file cannot be read
  std::string why;   // why the chosen file counts for nothing; empty when it was read
};

ChosenTrust choose_trust(const TrustPlaces& places);

// The places of this daemon: the build's administrator's file and, unless the build names none,
// the person's file of the configuration home, held to uid.
TrustPlaces trust_places(const std::string& config_home, uid_t uid);

}  // namespace pelk::peer
