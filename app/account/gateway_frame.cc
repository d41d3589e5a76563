/*
 * Builds the address, headers and body of a gateway request without sending anything. gatewayURL
 * refuses a base it cannot use before joining path and query to it; frameRequest then puts the
 * finished address together with the bearer and the JSON text. Refusals come back as an empty
 * optional, not as an exception.
 */
#include "app/account/gateway_frame.h"

#include <curl/curl.h>

#include "platform/desktop/app_log.h"
#include "platform/loopback.h"
#include "platform/text.h"

namespace pelk::app::account {
namespace {

// The authority of an absolute URL: what follows "scheme://" up to the path, query or fragment.
std::string_view authorityOf(std::string_view rest) { return rest.substr(0, rest.find_first_of("/?#")); }

// With flags 0 libcurl guesses no scheme, so "example.com" alone fails to parse. `host` stays null
// when a step fails, and curl_free accepts that.
bool hasHost(std::string_view base) {
  CURLU* u = curl_url();
  if (!u) return false;
  std::string text(base);
  bool ok = curl_url_set(u, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK;
  if (ok) {
    char* host = nullptr;
    ok = curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
    curl_free(host);
  }
  curl_url_cleanup(u);
  return ok;
}

// The unsigned byte keeps the table index within 0 to 15: 0xC3 gives 12 and 3, hence "%C3", where
// a negative char would index outside the table.
std::string percentEncoded(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> gatewayURL(std::string_view base, std::string_view path, const QueryItems& query) {
  // A base is an address without a query or a fragment, which the path could not follow.
  if (!hasHost(base) || base.find_first_of("?#") != std::string_view::npos) return std::nullopt;
  bool allowed = base.starts_with("https://");
  if (base.starts_with("http://")) allowed = platform::is_loopback_address(authorityOf(base.substr(7)));
  if (!allowed) {
    static const desktop::AppLogger logger = desktop::appLogger("gateway");
    logger.error("%{public}s", "a gateway must be https, or loopback for a test, not " + platform::quoted(base));
    return std::nullopt;
  }
  std::string url(base);
  while (url.ends_with('/')) url.pop_back();
  if (!path.starts_with('/')) url += '/';
  url += path;
  for (size_t i = 0; i < query.size(); ++i) {
    // The items q = "a b" and n = "1" become "?q=a%20b&n=1".
    url += i == 0 ? '?' : '&';
    url += percentEncoded(query[i].first) + "=" + percentEncoded(query[i].second);
  }
  return url;
}

GatewayRetry::Request frameRequest(std::string url, std::string method, std::optional<std::string_view> bearer,
                                   std::optional<std::string> body) {
  GatewayRetry::Request request;
  request.url = std::move(url);
  request.method = std::move(method);
  request.timeout = 60;
  if (bearer) request.headers.emplace_back("authorization", "Bearer " + std::string(*bearer));
  // An empty string still counts as a body and gets the content type; only an absent one leaves
  // both out.
  if (body) {
    request.headers.emplace_back("content-type", "application/json");
    request.body = std::move(body);
  }
  return request;
}

// None means either no body or one that dump() could not write.
std::optional<std::string> jsonBody(const std::optional<nlohmann::json>& body) {
  if (!body) return std::nullopt;
  try {
    return body->dump();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace pelk::app::account
