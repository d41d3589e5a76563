// The person's trust file written by a copy's first start: a copy of the person's own, started
// where neither the administrator's trust file nor the person's is there, lists its programs with
// their SHA-256 in the person's file, in the very text its install writes, so that its daemon lets
// its application add a drive, seal a drive key and open a drive with its recovery key. An
// administrator's copy is never listed this way: the administrator's trust step does that.
// Thread-safety: free functions; two starts racing each other leave one whole file, never a mix.
#pragma once

#include <string>

#include "daemon/service/serve/peer/trust_choice.h"
#include "platform/result.h"

namespace pelk::peer {

struct CopyProgram {
  const char* identifier;
  const char* name;  // in the copy's bin folder
};

// The copy's programs in the order the install lists them.
inline constexpr CopyProgram kCopyPrograms[] = {
    {kAppIdentifier, "pelkDrive"},         {kFinderIdentifier, "pelk-finder"},
    {kDaemonIdentifier, "pelkos-daemon"},  {kSmbIdentifier, "pelkos-smb"},
    {kProviderIdentifier, "pelk-provider-host"},
};

// The trust file's lines for the copy: "{identifier} {sha256} {program}" for each program, named by
// its resolved path as the daemon sees a peer's executable; the sentence says which is missing.
Result<std::string, std::string> copy_trust_text(const std::string& copy);

enum class FirstStartTrust {
  Written,             // the person's file now lists the copy
  AdministratorsThere, // the administrator's file holds this computer's trust
  PersonsThere,        // the person's file is there already (the install's, or an earlier start's)
  NotPersonsCopy,      // the copy does not lie in the person's home
  NoneNamed,           // this build names no trust file
};

// Writes the person's file for the copy when this build names a trust file, the copy lies in home,
// and neither file is there: the folder is made (or narrowed to) 0700 and must be a real folder of
// places.uid, the file is written beside itself 0600 and renamed into place only where nothing has
// appeared meanwhile. A failure's sentence says what could not be done.
Result<FirstStartTrust, std::string> write_first_start_trust(const std::string& copy, const std::string& home,
                                                             const TrustPlaces& places);

}  // namespace pelk::peer
