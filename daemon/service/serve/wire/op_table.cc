/*
 * Turns a hand-written list of operations into a 256-slot table at compile time, so that finding
 * an operation is one index by its opcode byte. A number that is not listed yields no entry, and
 * unknown_opcode() words the message for it.
 */
#include "daemon/service/serve/wire/op_table.h"

#include <array>
#include <cstdio>

namespace pelk::service {
namespace {

// These sentences fill the last field of the entries reserved to the application; 47 and 48 share
// this one. An entry that anyone may call leaves the field empty.
constexpr std::string_view kSeal = "only the PELK Drive app may seal a drive key or add a drive; this process is not it";
constexpr std::string_view kCheck =
    "only the PELK Drive app may check a disk for a drive's offline files; this process is not it";
constexpr std::string_view kMove = "only the PELK Drive app may move a drive's offline files; this process is not it";
constexpr std::string_view kLeaving =
    "only the PELK Drive app may let go of a drive's storage disk; this process is not it";
constexpr std::string_view kAway =
    "only the PELK Drive app may answer for a drive's storage disk; this process is not it";
constexpr std::string_view kLimit = "only the PELK Drive app may set a drive's cache limit; this process is not it";
constexpr std::string_view kRecover =
    "only the PELK Drive app may open a drive with a recovery key; this process is not it";

constexpr Scope F = Scope::Fleet;
constexpr Scope D = Scope::Drive;

// Each number must appear once: by_number() would let a later row silently replace an earlier one.
// The order of the rows has no other effect.
constexpr OpEntry kEntries[] = {
    {1, D, "hydrate", "", ""},
    {2, D, "metadata", "", ""},
    {3, D, "list", "", ""},
    {4, D, "hydrateRange", "", ""},
    {5, D, "pin", "", ""},
    {6, F, "stats", "", ""},
    {7, F, "clear", "", ""},
    {8, F, "drives", "OP_DRIVES", ""},
    {9, F, "reach", "OP_REACH", ""},
    {10, D, "commit", "", ""},
    {11, D, "create", "", ""},
    {12, D, "delete", "", ""},
    {13, D, "rename", "", ""},
    {14, D, "commitTo", "", ""},
    {15, F, "capabilities", "", ""},
    {16, D, "", "", ""},
    {17, D, "", "", ""},
    {18, D, "", "", ""},
    {19, F, "transfers", "OP_TRANSFERS", ""},
    {20, D, "", "", ""},
    {21, D, "", "", ""},
    {22, D, "", "", ""},
    {23, D, "", "", ""},
    {24, D, "search", "", ""},
    {25, D, "", "", ""},
    {26, D, "trashList", "", ""},
    {27, D, "trashRestore", "", ""},
    {28, D, "", "", ""},
    {29, D, "trashStats", "", ""},
    {30, D, "", "", ""},
    {31, F, "saving", "OP_SAVING", ""},
    {32, D, "child", "OP_CHILD", ""},
    {33, D, "versions", "", ""},
    {34, D, "restoreVersion", "", ""},
    {35, F, "session", "", ""},
    {36, F, "refusals", "", ""},
    {37, D, "", "", ""},
    {38, D, "", "OP_FREE", ""},
    {39, F, "driveKey", "", ""},
    {40, D, "changes", "", ""},
    {41, D, "treePage", "", ""},
    {42, D, "", "", ""},
    {43, D, "", "", ""},
    {44, D, "", "", ""},
    {45, D, "readiness", "", ""},
    {46, D, "restoreTo", "", ""},
    {47, F, "grant", "", kSeal},
    {48, F, "adopt", "", kSeal},
    {49, D, "publishRefused", "", ""},
    {50, F, "limit", "", ""},
    {51, F, "storeStatus", "OP_STORE_STATUS", ""},
    {52, F, "storeCheck", "OP_STORE_CHECK", kCheck},
    {53, F, "storeMove", "OP_STORE_MOVE", kMove},
    {54, F, "storeLeaving", "", kLeaving},
    {55, F, "storeAway", "", kAway},
    {56, F, "driveLimit", "OP_DRIVE_LIMIT", kLimit},
    {57, D, "namesToFix", "", ""},
    {58, F, "freeing", "", ""},
    {59, D, "filesHere", "", ""},
    {60, F, "uploadsElsewhere", "", ""},
    {61, F, "recover", "OP_RECOVER", kRecover},
    {62, D, "activity", "", ""},
    {66, F, "openElsewhere", "", ""},
};

// Slots start out empty and only listed numbers fill them. 63 is not listed, so its slot has no
// value, while 16 is found even though its texts are empty.
constexpr std::array<std::optional<OpEntry>, 256> by_number() {
  std::array<std::optional<OpEntry>, 256> table{};
  for (const OpEntry& e : kEntries) table[e.op] = e;
  return table;
}

// Being constexpr, the table is complete before any code runs and never changes, so connection
// threads can read it without a lock.
constexpr auto kTable = by_number();

}  // namespace

// A uint8_t ends at 255, so the index cannot leave the 256 slots.
std::optional<OpEntry> find_op(uint8_t op) { return kTable[op]; }

std::string unknown_opcode(uint8_t op) {
  char hex[8];
  // A byte takes at most two hex digits and the terminator, so the buffer is large enough. There
  // is no zero padding: 5 reads as 0x5 and 200 as 0xc8.
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(op));
  return std::string("unknown opcode 0x") + hex;
}

}  // namespace pelk::service
