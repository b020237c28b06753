// The soundtrack: started by the script engine's Start, stopped by its destructor.
#pragma once

// Reads "[ZEB_ZIK]" of the configuration and starts the MP3 soundtrack.
void MusicStart();
// Stops and releases the playing soundtrack, if any.
void MusicStop();
