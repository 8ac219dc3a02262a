#include "DravexGame/Entities/CutAway.h"

#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TCVar<bool> DF_SolidTop("DF_SolidTop", "Forces cutaways not to be cut away.", false);

namespace {

float gLowestFade = 1.0f;

// The camera and cursor of the game's 3D view come with the player's view;
// until then no frame has ground tiles to look at, and the fade stays.
TCutAwayView CurrentView() { return TCutAwayView(); }

} // namespace

float GetLowestCutAwayFade() { return gLowestFade; }
void ResetLowestCutAwayFade() { gLowestFade = 1.0f; }

TError TEntCutAwayDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntBuildingBlockDescription::ReadAscii(filter);
    if (!result) return result;
    while (MatchKeyword(&filter, 1, "CanFade") == 0) {
        const char* value = std::strchr(GetKeywordText(), '=');
        mCanFade = value && std::strncmp(value + 1, "true", 4) == 0;
    }
    return result;
}

TEntCutAway::TEntCutAway(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                         uint32_t entityID)
    : TEntBuildingBlock(position, orientation, description, entityID) {
    LinkProcessList(this);
}

TEntCutAway::~TEntCutAway() = default;

bool TEntCutAway::CanFade() const {
    auto* d = dynamic_cast<const TEntCutAwayDescription*>(GetDescription());
    return d && d->mCanFade;
}

void TEntCutAway::Process() {
    TEntBuildingBlock::Process();
    if (!IsActive() || !CanFade()) return;
    UpdateFade(GetGameTimer().GetFrameStepSeconds(), CurrentView());
}

void TEntCutAway::UpdateFade(float dt, const TCutAwayView& view) {
    if (!CanFade()) return;
    if (view.mHasGroundTiles) {
        TGameConfig* config = GetGameConfig();
        float maxHeight = config ? config->GameCamera.MaxHeight : 0.0f;
        float minAngle = config ? config->GameCamera.MinAngle : 0.0f;
        float maxAngle = config ? config->GameCamera.MaxAngle : 0.0f;
        float a = maxHeight + 0.1f;
        float h = (1.0f / (maxHeight - a) - 0.01f) * (view.mCameraHeight - a);
        // Equal angle limits would divide by zero: the angle term is then 0.
        float p = maxAngle != minAngle ? (view.mTiltAngle - minAngle) / (maxAngle - minAngle) : 0.0f;
        bool rise = view.mLooksAtOutdoors || DF_SolidTop || (view.mCameraHeight > a && h > p);
        mFade = std::clamp(mFade + (rise ? 2.0f : -2.0f) * dt, 0.0f, 1.0f);
        if (mFade > 0.0f)
            AddToWorld();
        else
            RemoveFromWorld();
    }
    gLowestFade = std::min(gLowestFade, mFade);
}
