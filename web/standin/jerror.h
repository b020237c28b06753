// The web build's stand-in for libjpeg's message codes (see jpeglib.h here): the
// picture reader names the one code it tells apart, which the stand-in never sets.
#pragma once

#define JERR_NO_SOI 1000
