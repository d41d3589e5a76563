#include "platform/curl/curl_global.h"

#include <curl/curl.h>

#include <mutex>

namespace pelk::platform {

void curl_global_ready() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {

// Every program that can call libcurl links this file, so this runs on its main thread at load.
[[maybe_unused]] const bool kReadyAtLoad = (curl_global_ready(), true);

}  // namespace

}  // namespace pelk::platform
