/*
 * Keeps three blip render states that all acts share, so a single flash call for a style recolours
 * every blip drawn with that state, and builds the objective icon from a labelled picture in an
 * image set. The icon looks its picture up once, in its constructor, and rendering afterwards
 * needs only the stored numbers.
 */
#include "DravexGame/WorldMap/ActFigureParts.h"

#include "DravexGame/WorldMap/WorldMapWidgets.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "TarnBase/Resources/ResourceManager.h"

namespace {

constexpr const char* kIconSet = "MinionTaskFeedback.is";

struct TBlipStates {
    TRenderState mStates[3]{TRenderState("ActBlipNormal"), TRenderState("ActBlipObjective"),
                            TRenderState("ActBlipPlain")};
    TBlipStates() {
        for (TRenderState& state : mStates) {
            if (AlphaRenderStateP) state.AssignFrom(*AlphaRenderStateP);
            state.mAlphaBlend = true;
        }
    }
};

} // namespace

TRenderState& GetActBlipRenderState(int32_t which) {
    static TBlipStates states;
    // An index outside 0 to 2, such as -1 or 3, falls back to the plain state instead of reading
    // past the array.
    return states.mStates[which >= ActBlipNormal && which <= ActBlipPlain ? which : ActBlipPlain];
}

void FlashActBlipRenderState(int32_t style, float t) {
    const uint32_t alpha = ActBlipAlpha(style == ActBlipObjective, t);
    // The alpha goes into the top byte over white: 0x80 gives 0x80FFFFFF.
    GetActBlipRenderState(style == ActBlipObjective ? ActBlipObjective : ActBlipNormal).mTextureFactor =
        (alpha << 24) | 0x00FFFFFFu;
}

std::string ObjectiveIconName(const char* linkFile) {
    std::string name = linkFile ? linkFile : "";
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

TActObjectiveIcon::TActObjectiveIcon(const TVector3& position, const char* pictureName) : mPosition(position) {
    TResource* resource = GetResourceManager().GetResource(kIconSet, 0);
    if (auto* set = dynamic_cast<TImageSet*>(resource)) {
        mImage = set->GetLabelID(pictureName);
        if (mImage != TImageSet::NotFound)
            mTextureID = set->GetImageRecord(mImage).mTextureID;
        else
            mImage = -1;
    }
    // Given back even when the resource is no image set, since only numbers are kept from it.
    if (resource) resource->ReleaseRef();
}

void TActObjectiveIcon::Render() {
    if (!HasPicture()) return;
    TGraphicsLog::Get().Record("TActObjectiveIcon::Draw", {mPosition.x, mPosition.y, mPosition.z, kSize}, mTextureID,
                               this);
}
