// Labels the benchmarks give their runs for the main's table of ratios.
#pragma once

// A run whose figures are its counters, not its wall time: left out of the table
// of wall times against one memcpy.
constexpr const char* FiguresInCounters = "figures in the counters";
