// Placeholder until the soundtrack player lands: no sound, beat clock from tick 0.
#include "music/ZEB_Music.h"

void MusicStart() {}
void MusicStop() {}
