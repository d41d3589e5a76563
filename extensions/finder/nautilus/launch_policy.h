// PelkLaunchPolicy: when the module starts pelk-finder. The module holds no daemon client of its
// own (the daemon does not admit the file manager's executable), so every request needs the
// child. It is started at the first request, once per file-manager process; after it dies the next
// request starts it again, but never sooner than 5 s after the last start, so a child that dies at
// once does not fork on every item the file manager shows. Requests in between are answered from
// the emblem store alone.
//
// A start can also be put off: the program is the account's own copy and no drive of the account
// is mounted yet. That is no start; the next request looks again, but not sooner than 1 s later, so
// a folder of many items costs one look per second rather than one per item.
//
// Times are the caller's monotonic microseconds (g_get_monotonic_time in the module), passed in so
// the rule can be checked without waiting.
//
// Thread-safety: none; the module calls it on the file manager's main thread only.
#pragma once

#include <glib.h>

G_BEGIN_DECLS

#define PELK_LAUNCH_SPACING_US (5 * G_USEC_PER_SEC)
#define PELK_LAUNCH_PUT_OFF_US (1 * G_USEC_PER_SEC)

typedef struct {
  gboolean running;
  gboolean started_once;
  gint64 last_start_us;
  gboolean put_off;
  gint64 put_off_us;
} PelkLaunchPolicy;

#define PELK_LAUNCH_POLICY_INIT { FALSE, FALSE, 0, FALSE, 0 }

// A request arrived at `now_us`: whether the caller is to try starting pelk-finder now. The caller
// then says what came of it: started (or tried and failed, which counts as a start), or put off.
gboolean pelk_launch_policy_due (const PelkLaunchPolicy *policy, gint64 now_us);
// Started at `now_us`: counted as running until pelk_launch_policy_died.
void pelk_launch_policy_started (PelkLaunchPolicy *policy, gint64 now_us);
// Not started at `now_us`, for now: looked at again from 1 s later.
void pelk_launch_policy_put_off (PelkLaunchPolicy *policy, gint64 now_us);

// pelk_launch_policy_due, then started when it is due: TRUE when the caller is to start it now.
gboolean pelk_launch_policy_request (PelkLaunchPolicy *policy, gint64 now_us);

// The child exited, or could not be started at all.
void pelk_launch_policy_died (PelkLaunchPolicy *policy);

G_END_DECLS
