// The period of one displayed frame, in seconds, for the boxes whose motion is
// set per frame. The start-up sets it right before the script loads (boxes read
// it while they set themselves up): the player to the display's refresh period,
// the offline renderer to 1 / fps.
#pragma once

// 1/60 until set.
double FramePeriodSeconds();
void SetFramePeriodSeconds(double seconds);
