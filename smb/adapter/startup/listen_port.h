// The loopback port pelkos-smb listens on. Each home's agent takes a port of its own, so a second
// person on the computer (or a second home of one account) is served beside the first instead of
// failing on its port: the port it recorded last when that is free (so mounts made before a restart
// keep their address), else the preferred one (14459), else any free loopback port. Agent mode
// records the port it bound in smb/port of the group container, beside the share password, where
// the application reads it to mount and probe the server; it is written once the listener is bound
// and before the shares are published or announced, so whoever reads those finds the port too.
//
// The record: the port in decimal, no line feed, 0600, replaced durably like the password.
//
// Thread-safety: no shared state; start-up binds once, on its one coroutine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "platform/paths.h"
#include "platform/result.h"
#include "smb/adapter/startup/settings.h"
#include "smb/server/server/smb_server.h"

namespace pelk::smb::adapter {

// smb/port in the group container.
std::string port_record_path(const platform::Places& places);

// The recorded port: the file's text trimmed of white space, a port parse_port accepts; none when
// the file is missing, unreadable, a link or holds anything else.
std::optional<uint16_t> recorded_port(const std::string& path);

// The ports a choosing bind tries, in order, each once: the recorded one, the preferred one, then 0
// (whichever port the system finds free).
std::vector<uint16_t> ports_to_try(std::optional<uint16_t> recorded, uint16_t preferred);

// Binds the server's listener on 127.0.0.1 and gives the port bound. An exact port is tried alone;
// otherwise ports_to_try over the record (when `record` names one) moves on only from a port that
// is taken (EADDRINUSE), saying in one line of the log which port it took instead. With `record`
// the bound port is written there before this returns. Errors: the bind's own ("bind
// 127.0.0.1:{port}: {why}"); "no loopback port to listen on: " + each try's error, joined by "; ";
// the record's "{path}: ... " when it cannot be written.
asio::awaitable<Result<uint16_t, std::string>> bind_listener(SmbServer& server, ListenPort wanted,
                                                            std::optional<std::string> record);

}  // namespace pelk::smb::adapter
