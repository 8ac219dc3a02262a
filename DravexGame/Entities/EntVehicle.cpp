/*
 * Reads a vehicle's description from text and draws the wake that trails one particular boat.
 * Animations and sounds go into arrays indexed by transport status, which the two getters look up.
 * The wake sprite is made in AddToGame, then placed, scrolled and faded in Process, and freed in
 * Destroy or the destructor. Its pointer steers all of this: while it is null, Process does only
 * the building block's work.
 */
#include "DravexGame/Entities/EntVehicle.h"

#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/TwoStageSprite.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>

namespace {

// Positions match the case numbers in ReadAscii, so the two must change together.
const char* const kKeys[] = {"---",
                             "ArrivingAnimation",
                             "LeavingAnimation",
                             "IdleTravellingAnimation",
                             "IdleArrivedAnimation",
                             "ArrivalSound",
                             "LeavingSound",
                             "TravellingSound",
                             "StationarySound",
                             "VehicleMovementSpeed",
                             "VisiblePassengers",
                             "SpawnPointDummyName",
                             "BoardPointDummyName",
                             "DefaultDisembarkAnimation",
                             "DefaultEmbarkAnimation",
                             "ActivatesCrates",
                             "DockDummy",
                             "StartDistance",
                             "VehicleApproachPositionOffset",
                             "HideDuringInterior"};
constexpr int kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);

uint32_t ValueID() { return TResource::StrToID(KeywordValue().GetData()); }

} // namespace

TError TEntVehicleDescription::ReadAscii(TAsciiInFilter& filter) {
    // This is the result handed back at the end; the keys below never change it.
    TError result = TEntBuildingBlockDescription::ReadAscii(filter);
    for (;;) {
        int key = MatchKeywordArray(kKeys, &filter, kKeyCount);
        if (key <= 0) break; // "---" closes the block
        switch (key) {
        case 1: mAnimations[2] = ValueID(); break;
        case 2: mAnimations[3] = ValueID(); break;
        // Travelling has two status slots, 1 and 4, so one key fills both; TravellingSound does
        // the same for the sounds. Slots 0 and 6 have no key and stay 0.
        case 3: mAnimations[1] = mAnimations[4] = ValueID(); break;
        case 4: mAnimations[5] = ValueID(); break;
        case 5: mSounds[2] = ValueID(); break;
        case 6: mSounds[3] = ValueID(); break;
        case 7: mSounds[1] = mSounds[4] = ValueID(); break;
        case 8: mSounds[5] = ValueID(); break;
        case 9: ReadKeywordFloat(mVehicleMovementSpeed); break;
        case 10: mVisiblePassengers = KeywordValueIsTrue(); break;
        case 11: mSpawnPointDummyName = KeywordValue().GetData(); break;
        case 12: mBoardPointDummyName = KeywordValue().GetData(); break;
        case 13: mDefaultDisembarkAnimation = ValueID(); break;
        case 14: mDefaultEmbarkAnimation = ValueID(); break;
        case 15: mActivatesCrates = KeywordValueIsTrue(); break;
        case 16: mDockDummy = KeywordValue().GetData(); break;
        case 17: ReadKeywordFloat(mStartDistance); break;
        case 18: ReadKeywordVector(&mVehicleApproachPositionOffset); break;
        case 19: mHideDuringInterior = true; break;
        default: break;
        }
    }
    return result;
}

uint32_t TEntVehicleDescription::GetStatusAnimation(int32_t status) const {
    // Statuses outside 0 to 6 give 0, the same answer as a status with no animation, so callers
    // need no range check of their own.
    return status >= 0 && status < kStatusCount ? mAnimations[status] : 0;
}

uint32_t TEntVehicleDescription::GetStatusSound(int32_t status) const {
    return status >= 0 && status < kStatusCount ? mSounds[status] : 0;
}

// --- Vehicle ---

TEntVehicle::TEntVehicle(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                         uint32_t entityID)
    : TEntBuildingBlock(position, orientation, description, entityID) {
    LinkProcessList(this);
}

// Destroy leaves the pointer null, so the sprite is not deleted a second time here.
TEntVehicle::~TEntVehicle() { delete mWake; }

const TEntVehicleDescription* TEntVehicle::GetVehicleDescription() const {
    // Null when there is no description or it is of another type.
    return dynamic_cast<const TEntVehicleDescription*>(GetDescription());
}

namespace {

// The model's y axis is its front and x its right; both wake placements rely on this pair.
TVector3 Forward(const TQuaternion& orientation) { return orientation * TVector3(0.0f, 1.0f, 0.0f); }
TVector3 Right(const TQuaternion& orientation) { return orientation * TVector3(1.0f, 0.0f, 0.0f); }

} // namespace

void TEntVehicle::AddToGame(TPlayer* player) {
    TEntBuildingBlock::AddToGame(player);
    const TEntityDescription* description = GetDescription();
    // The test on mWake keeps a repeated call from making a second sprite and losing the first.
    if (mWake || !description || description->GetDescriptionID() != kWakeDescriptionID) return;
    mWake = new TTwoStageSprite;
    const TRectangle whole(0.0f, 1.0f, 0.0f, 1.0f);
    mWake->SetStageImage(0, TResource::StrToID("Effect_Wake_B_01.tga"), whole);
    mWake->SetStageImage(1, TResource::StrToID("Effect_Wake_A_01.tga"), whole);
    mWake->SetSize(TVector2(kWakeWidth, kWakeLength));
    mWake->SetWorldPosition(GetPosition(), Right(GetOrientation()), Forward(GetOrientation()));
    mWake->SetColour(0xFFFFFFFFu);
    mWake->SetRenderState(Sprite2DRenderStateP);
    mWake->AddToWorld(EffectSpriteLayer);
    mLastWakePosition = GetPosition();
}

void TEntVehicle::Process() {
    TEntBuildingBlock::Process();
    if (!mWake) return;
    TVector3 forward = Forward(GetOrientation());
    TVector3 position = GetPosition();
    // Lifts the wake slightly above the boat's origin and sets it five units back: an unturned
    // boat at (0, 0, 0) has its wake at (0, -5, 0.1).
    position.z += 0.1f;
    position.AddMul(forward, -5.0f);
    mWake->SetWorldPosition(position, Right(GetOrientation()), forward);
    // Four repeats along the wake, moving on once a second.
    float time = GetGameTimer().GetFrameTimeSeconds();
    // Keeps the fractional part of the time: 2.3 gives 2.3 - round(1.8) = 0.3. The step back at
    // each whole second does not show, since the image repeats every whole unit.
    float scroll = time - std::round(time - 0.5f);
    // Passing the stage's own texture back changes only the rectangle. At a scroll of 0.3 it runs
    // from 0.3 to -3.7, a span of four repeats.
    mWake->SetStageImage(0, mWake->GetStageTextureID(0), TRectangle(0.0f, 1.0f, scroll, scroll - 4.0f));
    float step = GetGameTimer().GetFrameStepSeconds();
    // An exact comparison of wake positions, so turning on the spot also counts as moving, because
    // it swings the point five units behind.
    bool moved = !(position == mLastWakePosition);
    // Changes by the frame's seconds, so a full fade takes one second at any frame rate.
    mWakeOpacity = std::clamp(mWakeOpacity + (moved ? step : -step), 0.0f, 1.0f);
    // Opacity goes into the top byte over white: 0.75 gives 191, or 0xBFFFFFFF. The clamp above
    // keeps the value within that byte.
    mWake->SetColour((uint32_t(mWakeOpacity * 255.0f) << 24) | 0x00FFFFFFu);
    mLastWakePosition = position;
}

void TEntVehicle::Destroy() {
    delete mWake; // leaves its world
    // Process and GetWake test or return this pointer, so it must not outlive the sprite.
    mWake = nullptr;
    TEntBuildingBlock::Destroy();
}
