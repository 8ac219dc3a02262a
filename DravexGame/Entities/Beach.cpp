// TEntBeach: a forest whose model holds the island's sand cliffs, slopes and
// surf. The cliffs and slopes draw after the ground they rise from and the
// waves with the water shaders.
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/Entities/Forest.h"
#include "DravexGame/Visuals/Lighting/VertexShaders.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <iterator>

namespace {

// The names become IDs once, so ApplyMeshLooks compares numbers instead of strings. The beach and
// desert sets get the same treatment.
const uint32_t kCliffTextures[8] = {
    TResource::StrToID("Beach_CliffSand_A_01.tga"),     TResource::StrToID("Beach_CliffSand_A_02.tga"),
    TResource::StrToID("Beach_Slope_LeadIn_A_01.tga"),  TResource::StrToID("Beach_Slope_LeadOut_A_01.tga"),
    TResource::StrToID("Desert_CliffSand_A_01.tga"),    TResource::StrToID("Desert_CliffSand_A_02.tga"),
    TResource::StrToID("Desert_Slope_LeadIn_A_01.tga"), TResource::StrToID("Desert_Slope_LeadOut_A_01.tga"),
};
const uint32_t kOceanWave = TResource::StrToID("Effect_Ocean_Wave_A_01.tga");
const uint32_t kBeachWave = TResource::StrToID("Effect_Beach_Wave_A_01.tga");

} // namespace

// The base class goes first, so whatever it does to the model on joining the game is done before
// the looks are set over it.
void TEntBeach::AddToGame(TPlayer* player) {
    TEntForest::AddToGame(player);
    ApplyMeshLooks();
}

void TEntBeach::ApplyMeshLooks() {
    if (!mClump) return;
    // Meshes are told apart by their first texture alone; one that matches none of the known IDs
    // keeps its depth and render state.
    for (int32_t i = 0; i < mClump->GetNumMeshHeaders(); ++i) {
        auto* mesh = dynamic_cast<TEntityRenderMeshHeader*>(mClump->GetMeshHeader(i));
        // The textured test has to stay ahead of the read of mTextureNames[0]. The cast gives null
        // for a header of another kind, which is passed over.
        if (!mesh || !mesh->IsTextured()) continue;
        uint32_t texture = TResource::StrToID(mesh->mTextureNames[0].c_str());
        // Cliffs and slopes change only their depth and keep their own render state, while the
        // waves below take a new state as well.
        if (std::find(std::begin(kCliffTextures), std::end(kCliffTextures), texture) != std::end(kCliffTextures)) {
            mesh->SetOverrideDepth(100.0f);
        } else if (texture == kOceanWave) {
            mesh->SetOverrideDepth(20.0f);
            mesh->SetRenderState(GetOceanRenderState());
        } else if (texture == kBeachWave) {
            mesh->SetOverrideDepth(10.0f);
            mesh->SetRenderState(GetBeachWavesRenderState());
        }
    }
}
