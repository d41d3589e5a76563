// libcurl's process-wide setup, done once and on the main thread.
//
// The setup loads the TLS library's configuration, which leaves state owned by the thread that
// ran it. Done lazily on a short-lived worker, that state is freed only as the worker exits, and a
// program that exits at the same moment (a test, or the application quitting) can see it neither
// freed nor owned. So the setup runs while the program loads, before any thread of ours starts;
// `curl_global_ready()` is there for callers to name it (and runs it, once, if loading did not).
// Thread-safety: safe from any thread.
#pragma once

namespace pelk::platform {

void curl_global_ready();

}  // namespace pelk::platform
