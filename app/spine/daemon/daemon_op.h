// DaemonOp: the operations the application sends. Each case has a fixed position; its wire opcode
// is looked up by that position in one table, the only mapping (the order of the cases is not the
// order of the opcodes).
//
// Thread-safety: constant data.
#pragma once

#include <array>
#include <cstdint>

namespace pelk::app {

enum class DaemonOp : uint8_t {
  read, metadata, list, readRange, pin, readiness, cacheStatus, largestCacheLimit, driveLimit,
  clearCache, drives, reach, transfers, saving, refusals, capabilities, search, commit, create,
  del, rename, commitStaged, child, changes, treePage, trashList, trashRestore, trashStats,
  refusedPublications, signIn, driveKeys, grant, addDrive, namesToFix, freeing, filesHere,
  uploads, recover, activity, storeStatus, storeCheck, storeMove, storeLeaving, storeAway,
  openElsewhere, versions, restoreVersion, trashRestoreTo,
};
// `delete` is a C++ keyword: the case is spelt `del`.

inline constexpr size_t kDaemonOpCount = 48;

inline constexpr std::array<uint8_t, kDaemonOpCount> daemonOpcodeTable = {
    1,  2,  3,  4,  5,  45, 6,  50, 56, 7,  8,  9,  19, 31, 36, 15, 24, 10, 11, 12, 13, 14, 32, 40,
    41, 26, 27, 29, 49, 35, 39, 47, 48, 57, 58, 59, 60, 61, 62, 51, 52, 53, 54, 55, 66, 33, 34, 46,
};

constexpr uint8_t opcode(DaemonOp op) { return daemonOpcodeTable[static_cast<size_t>(op)]; }

// Capability bits of the daemon's capability word.
inline constexpr uint64_t CAP_SEARCH = 0x40;
inline constexpr uint64_t CAP_READINESS = 0x200000;
inline constexpr uint64_t CAP_NAMES_TO_FIX = 0x80000000;

}  // namespace pelk::app
