// How every gateway request of the application is framed: the URL from a base address and a path,
// the rule that keeps a token from travelling in clear, and the request's few headers.
// Thread-safety: pure, apart from the gateway log line of a refused address.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/account/gateway_retry.h"

namespace pelk::app::account {

using QueryItems = std::vector<std::pair<std::string, std::string>>;

// The URL of a request: the base with the path appended as a path component (a path prefix of the
// base is kept), then the query items, percent-encoded, when there are any. None when the base is
// not a URL with a host, or when it may not carry a request: only https, or plain http to this
// machine's loopback for a test, may. A refused scheme is logged on the gateway log as
// "a gateway must be https, or loopback for a test, not " + the quoted base.
std::optional<std::string> gatewayURL(std::string_view base, std::string_view path, const QueryItems& query = {});

// A request with a 60-second timeout (the retry policy sends each attempt with 20): the method,
// "authorization: Bearer " + token when `bearer` is set, and with a body "content-type:
// application/json". No other header.
GatewayRetry::Request frameRequest(std::string url, std::string method, std::optional<std::string_view> bearer,
                                   std::optional<std::string> body);

// A JSON body, compact, or none when there is none or it cannot be written (text that is not
// UTF-8): the settings and people senders then send nothing and answer failed.
std::optional<std::string> jsonBody(const std::optional<nlohmann::json>& body);

}  // namespace pelk::app::account
