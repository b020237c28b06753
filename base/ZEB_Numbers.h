// Whole numbers read from script and settings text without wrapping: sscanf's
// "%d" turns 99999999999 into 1215752191 (and is undefined for it); this reader
// says how large the number really is, so that a limit check can refuse it.
#pragma once

// Reads a decimal integer where sscanf's "%d" would (leading blanks, an optional
// sign). The value is clamped to the long long range when it does not fit, which
// every limit of ours still refuses. Returns the character after the digits, or
// null when the text holds no number there.
const char* ScanWholeNumber(const char* text, long long* value);
