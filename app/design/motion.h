#pragma once
// The motion tokens as Qt easing curves. A timing curve is its cubic Bezier; a spring is the
// closed form of a damped spring released from rest at 0 towards 1, with natural frequency
// 2*pi/response and the token's damping fraction, run until it stays within 0.001 of its end.
// Qt's own SpringAnimation takes other parameters, so every spring goes through here.
//
// Thread-safety: functions over the immutable token table (a spring's run found once, under a
// once-flag); callable from any thread.

#include <QEasingCurve>
#include <string_view>

#include "app/design/tokens/tokens.h"

namespace pelk::design {

// Position of a spring at `seconds` after release (0 at release, 1 at rest).
double springPosition(double response, double damping, double seconds);

// A timing curve's value at `progress` of its run (the y of the point whose x is `progress`).
double bezierY(const MotionToken& curve, double progress);

// The first time from which the spring stays within 0.001 of 1.
double springSettleSeconds(double response, double damping);

// The easing over the token's whole run: a curve's exact Bezier, a spring's closed form over its settle
// time (exactly 1 at the end), linear for a plain duration.
QEasingCurve easingFor(const MotionToken& token);

// The run in whole milliseconds: a curve's or duration's seconds, a spring's settle time rounded
// up. 0 means the change happens at once.
int durationMs(const MotionToken& token);

}  // namespace pelk::design
