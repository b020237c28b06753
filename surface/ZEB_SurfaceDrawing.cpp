// Drawing and distortion operations (placeholder bodies).
#include "surface/ZEB_Surface.h"

void ZEB_Surface::DrawGlowLine(int, float, float, float, float) {}
void ZEB_Surface::ShiftRowsWave(float) {}
void ZEB_Surface::DisplaceByMap(const ZEB_Surface*, const ZEB_Surface*, float) {}
void ZEB_Surface::RotoWobble(const ZEB_Surface*, float, float) {}
void ZEB_Surface::RadialSmear(int, int) {}
