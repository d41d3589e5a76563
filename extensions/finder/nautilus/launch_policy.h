// PelkLaunchPolicy: when the module starts pelk-finder. The module holds no daemon client of its
// own (the daemon does not admit the file manager's executable), so every request needs the
// child. It is started at the first request, once per file-manager process; after it dies the next
// request starts it again, but never sooner than 5 s after the last start, so a child that dies at
// once does not fork on every item the file manager shows. Requests in between are answered from
// the emblem store alone.
//
// Times are the caller's monotonic microseconds (g_get_monotonic_time in the module), passed in so
// the rule can be checked without waiting.
//
// Thread-safety: none; the module calls it on the file manager's main thread only.
#pragma once

#include <glib.h>

G_BEGIN_DECLS

#define PELK_LAUNCH_SPACING_US (5 * G_USEC_PER_SEC)

typedef struct {
  gboolean running;
  gboolean started_once;
  gint64 last_start_us;
} PelkLaunchPolicy;

#define PELK_LAUNCH_POLICY_INIT { FALSE, FALSE, 0 }

// A request arrived at `now_us`: TRUE when the caller is to start pelk-finder now (the policy
// then counts it as running until pelk_launch_policy_died).
gboolean pelk_launch_policy_request (PelkLaunchPolicy *policy, gint64 now_us);

// The child exited, or could not be started at all.
void pelk_launch_policy_died (PelkLaunchPolicy *policy);

G_END_DECLS
