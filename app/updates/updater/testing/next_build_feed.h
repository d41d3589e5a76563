// The copy as it stands, offered as its own next build on a loopback feed: copied aside, signed as
// the next build, packed and served, so a copy tried on this machine (tools/try) can be shown an
// update and install it without any release feed.
// Thread-safety: call it before the feed is asked, as LoopbackFeed::offer.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/updates/updater/testing/loopback_feed.h"
#include "platform/result.h"

namespace pelk::app::updates::testing {

// The copy at `copy`, left as it is, offered on `feed` as build `build`, version `version`, signed
// with `key`; `aside` is a folder the signed copy is made in and removed from. An error names what
// could not be done.
inline Result<void, std::string> offerCopyAsNextBuild(LoopbackFeed& feed, const std::string& copy,
                                                      const spine::SigningKey& key, const std::string& build,
                                                      const std::string& version, const std::string& aside,
                                                      const std::string& notes) {
  std::error_code ec;
  if (!std::filesystem::is_directory(copy, ec)) return Err(copy + " is not a copy's folder");
  const std::string next = aside + "/next-build-" + std::to_string(::getpid());
  std::filesystem::remove_all(next, ec);
  std::filesystem::copy(copy, next,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, ec);
  if (ec) {
    std::filesystem::remove_all(next, ec);
    return Err("the copy could not be copied to " + next + ": " + ec.message());
  }
  auto signedNext = spine::signCopy(next, key, build, version);
  std::string archive = signedNext.ok() ? packed(entriesOf(next)) : std::string();
  std::filesystem::remove_all(next, ec);
  if (!signedNext.ok()) return Err("the next build could not be signed: " + signedNext.error());
  if (archive.empty()) return Err("the next build could not be packed");
  feed.offer(version, build, archive, key, notes);
  return {};
}

}  // namespace pelk::app::updates::testing
