// The rows of the transfers list and the daemon replies they are read from: files this device
// uploads or downloads (operation 19), saves the SMB server is still landing (the `landings`
// board), and uploads other devices are making (operation 60).
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/spine/daemon/wire_text.h"
#include "app/spine/landings/landing_line.h"

namespace pelk::app::models {

// One line of the SMB server's `landings` board, as the landing notices read it too.
using app::LandingLine;
using app::stateOfWord;
using app::stateWord;
using app::kNeverLandedWord;

// The daemon's state bits a row is read by.
inline constexpr uint8_t kStoppedKeptOffline = 0x20;  // a download of a file kept offline that stopped
// In the drive's warm set: being fetched for its pin now. Every download the daemon is fetching
// carries it; only beside kStoppedKeptOffline is it a retry that waits for the cloud to answer.
inline constexpr uint8_t kBeingFetched = 0x40;

struct Transfer {
  enum class Action : uint8_t { tryAgain, signIn, freeUpSpace, showCopy };

  // The drive's label for a daemon row (the daemon names its rows by label), the share name for a
  // landing row.
  std::string drive;
  uint64_t fileID = 0;
  uint64_t size = 0;
  uint64_t local = 0;  // bytes of the file held on this device
  uint64_t owed = 0;   // bytes still owed to the cloud: nonzero for an upload
  uint8_t flags = 0;
  std::string path;
  std::optional<uint8_t> stop;  // 1 paused, 2 sign-in needed, 3 no room, any other value stopped
  std::optional<double> bytesPerSecond;
  std::optional<LandingLine> landing;
  bool sessionEnded = false;

  bool operator==(const Transfer&) const = default;

  bool isUpload() const { return owed != 0; }
  // A kept-offline download that stopped and is being fetched again: the daemon retries it by
  // itself while the cloud does not answer.
  bool waitsForCloud() const { return owed == 0 && (flags & kStoppedKeptOffline) && (flags & kBeingFetched); }
  // drive + "/" + the file id in decimal.
  std::string identity() const;
  // What is left to move: for a landing, what is not prepared yet; for an upload, what is owed
  // (never above the size); for a download, what is not here yet.
  uint64_t bytesLeft() const;
};

struct UploadFromElsewhere {
  enum class State : uint8_t { progressing, stalled, silent };

  std::string drive;
  uint64_t fileID = 0;
  uint64_t size = 0;
  uint64_t sent = 0;
  State state = State::progressing;
  uint64_t quietMs = 0;  // how long it has been stalled or its device silent; 0 while progressing
  std::string device;
  std::string path;
  std::string line;  // the daemon's sentence about it

  bool operator==(const UploadFromElsewhere&) const = default;
  std::string identity() const;
};

// The body of operation 19 that asks for each row's stop reason.
inline const Bytes kTransfersWithReasons = {0x01};

// Operation 19's reply: a u32 count, the rows, then nothing or one stop byte per row. Any other
// tail, a cut row or a reply under 4 bytes reads as none.
std::optional<std::vector<Transfer>> decodeTransfers(BodyView reply);
// Operation 60's reply: a u32 count and the records, ending exactly after the last; a state byte
// of 3 or more reads as none.
std::optional<std::vector<UploadFromElsewhere>> decodeUploadsElsewhere(BodyView reply);

}  // namespace pelk::app::models
