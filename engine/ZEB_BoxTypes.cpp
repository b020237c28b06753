// The keyword table of the effect boxes, in the order keywords are compared.
#include "engine/ZEB_BoxTypes.h"

#include "boxes/ZEB_BoxObjet3D.h"
#include "boxes/ZEB_BoxSprite.h"
#include "boxes/ZEB_DeformationBoxes.h"
#include "boxes/ZEB_ExplosionBoxes.h"
#include "boxes/ZEB_FDBoxes.h"
#include "boxes/ZEB_HailBoxes.h"
#include "boxes/ZEB_LightningBoxes.h"
#include "boxes/ZEB_NeighbourBlur.h"
#include "boxes/ZEB_ParticleBoxes.h"
#include "boxes/ZEB_PostProcessBoxes.h"
#include "boxes/ZEB_UtilityBoxes.h"
#include "boxes/ZEB_VoxelBoxes.h"

#include <cstring>

namespace {

// Resolves a box keyword to a row of one constant table. A row carries pointers to the Create and
// NeedsOf instantiations for its class, together with that class's gates. FindType does the
// searching; FindBoxType, FindBoxNeeds and FindBoxGates each take one column from the row it finds
// and pass its null on for an unknown keyword. BoxTypeTable hands out the same rows with their
// count. The lookups change no state, so they can run in any order.
const ZEB_BoxType BoxTypes[] = {
    {"ZEB_BoxVoxelTunnel", Create<ZEB_BoxVoxelTunnel>, NeedsOf<ZEB_BoxVoxelTunnel>, ZEB_BoxVoxelTunnel::Gates},
    {"ZEB_BoxFDTunnel", Create<ZEB_BoxFDTunnel>, NeedsOf<ZEB_BoxFDTunnel>, ZEB_BoxFDTunnel::Gates},
    {"ZEB_BoxRadialBlur", Create<ZEB_BoxRadialBlur>, NeedsOf<ZEB_BoxRadialBlur>, ZEB_BoxRadialBlur::Gates},
    {"ZEB_BoxYBlur", Create<ZEB_BoxYBlur>, NeedsOf<ZEB_BoxYBlur>, ZEB_BoxYBlur::Gates},
    {"ZEB_BoxXBlur", Create<ZEB_BoxXBlur>, NeedsOf<ZEB_BoxXBlur>, ZEB_BoxXBlur::Gates},
    {"ZEB_BoxSprite", Create<ZEB_BoxSprite>, NeedsOf<ZEB_BoxSprite>, ZEB_BoxSprite::Gates},
    {"ZEB_BoxFDBoule", Create<ZEB_BoxFDBoule>, NeedsOf<ZEB_BoxFDBoule>, ZEB_BoxFDBoule::Gates},
    {"ZEB_BoxFDVoxel", Create<ZEB_BoxFDVoxel>, NeedsOf<ZEB_BoxFDVoxel>, ZEB_BoxFDVoxel::Gates},
    {"ZEB_BoxParticules", Create<ZEB_BoxParticules>, NeedsOf<ZEB_BoxParticules>, ZEB_BoxParticules::Gates},
    {"ZEB_BoxInverseVideo", Create<ZEB_BoxInverseVideo>, NeedsOf<ZEB_BoxInverseVideo>, ZEB_BoxInverseVideo::Gates},
    {"ZEB_BoxDeformation", Create<ZEB_BoxDeformation>, NeedsOf<ZEB_BoxDeformation>, ZEB_BoxDeformation::Gates},
    {"ZEB_BoxClearSurface", Create<ZEB_BoxClearSurface>, NeedsOf<ZEB_BoxClearSurface>, ZEB_BoxClearSurface::Gates},
    {"ZEB_BoxObjet3D", Create<ZEB_BoxObjet3D>, NeedsOf<ZEB_BoxObjet3D>, ZEB_BoxObjet3D::Gates},
    {"ZEB_BoxFader", Create<ZEB_BoxFader>, NeedsOf<ZEB_BoxFader>, ZEB_BoxFader::Gates},
    {"ZEB_BoxZoomer", Create<ZEB_BoxZoomer>, NeedsOf<ZEB_BoxZoomer>, ZEB_BoxZoomer::Gates},
    {"ZEB_BoxCopier", Create<ZEB_BoxCopier>, NeedsOf<ZEB_BoxCopier>, ZEB_BoxCopier::Gates},
    {"ZEB_BoxAnimator", Create<ZEB_BoxAnimator>, NeedsOf<ZEB_BoxAnimator>, ZEB_BoxAnimator::Gates},
    {"ZEB_BouleDeforme", Create<ZEB_BouleDeforme>, NeedsOf<ZEB_BouleDeforme>, ZEB_BouleDeforme::Gates},
    {"ZEB_BoxParasitize", Create<ZEB_BoxParasitize>, NeedsOf<ZEB_BoxParasitize>, ZEB_BoxParasitize::Gates},
    {"ZEB_BoxDispersion", Create<ZEB_BoxDispersion>, NeedsOf<ZEB_BoxDispersion>, ZEB_BoxDispersion::Gates},
    {"ZEB_BoxParticules3D", Create<ZEB_BoxParticules3D>, NeedsOf<ZEB_BoxParticules3D>, ZEB_BoxParticules3D::Gates},
    {"ZEB_BoxVoxelEffect", Create<ZEB_BoxVoxelEffect>, NeedsOf<ZEB_BoxVoxelEffect>, ZEB_BoxVoxelEffect::Gates},
    {"ZEB_BoxEclair", Create<ZEB_BoxEclair>, NeedsOf<ZEB_BoxEclair>, ZEB_BoxEclair::Gates},
    {"ZEB_BoxVoxelTwist", Create<ZEB_BoxVoxelTwist>, NeedsOf<ZEB_BoxVoxelTwist>, ZEB_BoxVoxelTwist::Gates},
    {"ZEB_Box_Explosion", Create<ZEB_Box_Explosion>, NeedsOf<ZEB_Box_Explosion>, ZEB_Box_Explosion::Gates},
    {"ZEB_BoxFDPlan", Create<ZEB_BoxFDPlan>, NeedsOf<ZEB_BoxFDPlan>, ZEB_BoxFDPlan::Gates},
    {"ZEB_BoxGrelle", Create<ZEB_BoxGrelle>, NeedsOf<ZEB_BoxGrelle>, ZEB_BoxGrelle::Gates},
    {"ZEB_BoxBlur", Create<ZEB_BoxBlur>, NeedsOf<ZEB_BoxBlur>, ZEB_BoxBlur::Gates},
};

// Walks the table from the top and stops at the first match. The whole strings must be equal, so
// "ZEB_BoxParticules3D" passes over the earlier "ZEB_BoxParticules" and finds its own row. A null
// keyword is not allowed, as strcmp would read through it.
const ZEB_BoxType* FindType(const char* keyword)
{
    // By reference, because the address of the element is returned: a copy would be gone when the
    // loop ends.
    for (const ZEB_BoxType& type : BoxTypes)
        if (std::strcmp(keyword, type.keyword) == 0) return &type;
    return nullptr;
}

} // namespace

const ZEB_BoxType* BoxTypeTable(int* count)
{
    *count = static_cast<int>(sizeof BoxTypes / sizeof BoxTypes[0]);
    // The caller gets the table itself, not a copy, so it must not free it.
    return BoxTypes;
}

ZEB_BoxCreator FindBoxType(const char* keyword)
{
    const ZEB_BoxType* type = FindType(keyword);
    // Returns the function without calling it: no box exists until the caller runs it.
    return type != nullptr ? type->create : nullptr;
}

const ZEB_BoxNeeds* FindBoxNeeds(const char* keyword, const char* parameterText)
{
    const ZEB_BoxType* type = FindType(keyword);
    // The row's reader runs on each call, since the needs may depend on the text. It is handed an
    // empty string in place of null, so a NeedsFor never sees a null pointer from here.
    return type != nullptr ? &type->needs(parameterText != nullptr ? parameterText : "") : nullptr;
}

const ZEB_BoxGates* FindBoxGates(const char* keyword)
{
    const ZEB_BoxType* type = FindType(keyword);
    // Points into the table row, so the result stays valid for the rest of the run.
    return type != nullptr ? &type->gates : nullptr;
}
