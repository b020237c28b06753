// Sizes of files read whole or checked against what they claim to hold.
#pragma once

#include <cstdio>

// The byte size of an open regular file, or -1 when it is none (a directory, a
// pipe, a device) or its size cannot be told. Directories open for reading on
// Linux, and seeking to their end answers LONG_MAX: the size must come from here.
long long RegularFileSize(std::FILE* file);
