// The period of one displayed frame, in seconds, for the boxes whose motion is
// set per frame. The player sets it to the display's refresh period once the
// display is open, the offline renderer to 1 / fps; both do so before the script
// loads, since boxes read it while they set themselves up.
#pragma once

// 1/60 until set.
double FramePeriodSeconds();
void SetFramePeriodSeconds(double seconds);
