/*
 * Pure decisions over a caller-owned struct: the due check reads it, and the other calls record
 * what happened for the next check.
 */
#include "extensions/finder/nautilus/launch_policy.h"

gboolean
pelk_launch_policy_due (const PelkLaunchPolicy *policy, gint64 now_us)
{
  if (policy->running)
    return FALSE;
  /* Without started_once, the initial zero would hold back a first request at 3 s; a start at 7 s
     blocks until exactly 12 s. */
  if (policy->started_once && now_us - policy->last_start_us < PELK_LAUNCH_SPACING_US)
    return FALSE;
  if (policy->put_off && now_us - policy->put_off_us < PELK_LAUNCH_PUT_OFF_US)
    return FALSE;
  return TRUE;
}

void
pelk_launch_policy_started (PelkLaunchPolicy *policy, gint64 now_us)
{
  policy->running = TRUE;
  policy->started_once = TRUE;
  policy->last_start_us = now_us;
  policy->put_off = FALSE;
}

void
pelk_launch_policy_put_off (PelkLaunchPolicy *policy, gint64 now_us)
{
  policy->put_off = TRUE;
  policy->put_off_us = now_us;
}

gboolean
pelk_launch_policy_request (PelkLaunchPolicy *policy, gint64 now_us)
{
  if (!pelk_launch_policy_due (policy, now_us))
    return FALSE;
  pelk_launch_policy_started (policy, now_us);
  return TRUE;
}

void
pelk_launch_policy_died (PelkLaunchPolicy *policy)
{
  /* The start time stays, so spacing runs from the start, not the death. */
  policy->running = FALSE;
}
