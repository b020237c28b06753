// The keyword table of the effect boxes, in the order keywords are compared. The
// rows of box types still being built stay commented out until their family lands;
// until then their keywords end the program as unknown box types.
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

const ZEB_BoxType BoxTypes[] = {
    {"ZEB_BoxVoxelTunnel", Create<ZEB_BoxVoxelTunnel>},
    {"ZEB_BoxFDTunnel", Create<ZEB_BoxFDTunnel>},
    {"ZEB_BoxRadialBlur", Create<ZEB_BoxRadialBlur>},
    {"ZEB_BoxYBlur", Create<ZEB_BoxYBlur>},
    {"ZEB_BoxXBlur", Create<ZEB_BoxXBlur>},
    {"ZEB_BoxSprite", Create<ZEB_BoxSprite>},
    {"ZEB_BoxFDBoule", Create<ZEB_BoxFDBoule>},
    {"ZEB_BoxFDVoxel", Create<ZEB_BoxFDVoxel>},
    {"ZEB_BoxParticules", Create<ZEB_BoxParticules>},
    {"ZEB_BoxInverseVideo", Create<ZEB_BoxInverseVideo>},
    {"ZEB_BoxDeformation", Create<ZEB_BoxDeformation>},
    {"ZEB_BoxClearSurface", Create<ZEB_BoxClearSurface>},
    {"ZEB_BoxObjet3D", Create<ZEB_BoxObjet3D>},
    {"ZEB_BoxFader", Create<ZEB_BoxFader>},
    {"ZEB_BoxZoomer", Create<ZEB_BoxZoomer>},
    {"ZEB_BoxCopier", Create<ZEB_BoxCopier>},
    {"ZEB_BoxAnimator", Create<ZEB_BoxAnimator>},
    {"ZEB_BouleDeforme", Create<ZEB_BouleDeforme>},
    {"ZEB_BoxParasitize", Create<ZEB_BoxParasitize>},
    {"ZEB_BoxDispersion", Create<ZEB_BoxDispersion>},
    {"ZEB_BoxParticules3D", Create<ZEB_BoxParticules3D>},
    {"ZEB_BoxVoxelEffect", Create<ZEB_BoxVoxelEffect>},
    {"ZEB_BoxEclair", Create<ZEB_BoxEclair>},
    {"ZEB_BoxVoxelTwist", Create<ZEB_BoxVoxelTwist>},
    {"ZEB_Box_Explosion", Create<ZEB_Box_Explosion>},
    {"ZEB_BoxFDPlan", Create<ZEB_BoxFDPlan>},
    {"ZEB_BoxGrelle", Create<ZEB_BoxGrelle>},
    {"ZEB_BoxBlur", Create<ZEB_BoxBlur>},
};

} // namespace

ZEB_BoxCreator FindBoxType(const char* keyword)
{
    for (const ZEB_BoxType& type : BoxTypes)
        if (std::strcmp(keyword, type.keyword) == 0) return type.create;
    return nullptr;
}
