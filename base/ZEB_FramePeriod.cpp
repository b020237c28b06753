// The program-wide frame period (see ZEB_FramePeriod.h).
#include "base/ZEB_FramePeriod.h"

namespace {
double framePeriodSeconds = 1.0 / 60.0;
}

double FramePeriodSeconds()
{
    return framePeriodSeconds;
}

void SetFramePeriodSeconds(double seconds)
{
    framePeriodSeconds = seconds;
}
