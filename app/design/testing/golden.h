#pragma once
// Compares a drawn picture with its golden image, within the slack drivers need: a pixel differs
// when a channel is more than 8 steps off, and the picture differs when more than 0.5 % of its
// pixels do (antialiasing may move an edge by a pixel between drivers). With PELK_REMAKE_GOLDENS
// set in the environment it saves the picture as the golden instead.
//
// Thread-safety: call from one thread at a time (it writes files).

#include <QString>

namespace pelk::design::testing {

// Empty when `drawn` matches `golden` (or was saved as it); otherwise the sentence saying how it
// differs, naming the copy of `drawn` kept in the temporary folder.
QString compareWithGolden(const QString& drawn, const QString& golden);

}  // namespace pelk::design::testing
