/*
 * Answers from the operation number alone with the sentence that refuses a reserved operation, or
 * with nothing for any other number. Who is calling is not looked at here, so a caller must settle
 * that itself before it sends the sentence. The views returned point at string literals and never
 * dangle.
 */
#include "daemon/service/listener/reserved_ops.h"

namespace pelk::listener {

std::optional<std::string_view> reserved_refusal(uint8_t op) {
  switch (op) {
    case 47:
    case 48:
      return "only the PELK Drive app may seal a drive key or add a drive; this process is not it";
    case 52:
      return "only the PELK Drive app may check a disk for a drive's offline files; this process is not it";
    case 53:
      return "only the PELK Drive app may move a drive's offline files; this process is not it";
    case 54:
      return "only the PELK Drive app may let go of a drive's storage disk; this process is not it";
    case 55:
      return "only the PELK Drive app may answer for a drive's storage disk; this process is not it";
    case 56:
      return "only the PELK Drive app may set a drive's cache limit; this process is not it";
    case 61:
      return "only the PELK Drive app may open a drive with a recovery key; this process is not it";
    default:
      return std::nullopt;
  }
}

}  // namespace pelk::listener
