#include "extensions/finder/nautilus/launch_policy.h"

gboolean
pelk_launch_policy_request (PelkLaunchPolicy *policy, gint64 now_us)
{
  if (policy->running)
    return FALSE;
  if (policy->started_once && now_us - policy->last_start_us < PELK_LAUNCH_SPACING_US)
    return FALSE;
  policy->running = TRUE;
  policy->started_once = TRUE;
  policy->last_start_us = now_us;
  return TRUE;
}

void
pelk_launch_policy_died (PelkLaunchPolicy *policy)
{
  policy->running = FALSE;
}
