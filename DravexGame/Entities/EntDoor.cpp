/*
 * Runs a door from a single "open" animation, whose clock gives the door's position and whose
 * speed gives its direction. Process handles power cuts and the broken timer on each call, then at
 * short intervals posts or cancels the guard order, asks IsWantedOpen and turns the animation
 * forwards or backwards. Damage, disabling and destruction go through BreakFor. SetBroken and
 * SetAccessLevel make the rooms rebuild their areas and the security meshes change state, so both
 * must be used instead of writing the fields in play. Load keeps the guard order as an ID, which
 * PostLoad turns back into a pointer.
 */
#include "DravexGame/Entities/EntDoor.h"

#include "DravexGame/Characters/AnimRenderStates.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/GuardOrder.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/ObjectModelQueries.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/MoveRoute.h"
#include "DravexGame/World/PowerSupply.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/Strings/StringOps.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Managers/SfxManager.h"

#include <algorithm>
#include <cfloat>

namespace {

// Once a closing door's animation clock falls below this value, Process fades the closing sound
// out and brings the ambient sounds back.
constexpr float kCloseSoundClock = 0.5f;
constexpr float kEjectMoveValue = 3.0f;

// A texture name, with or without its folder, is the door light's.
bool IsDoorLightTexture(const std::string& name) {
    size_t slash = name.find_last_of("/\\");
    std::string_view file(name);
    if (slash != std::string::npos) file.remove_prefix(slash + 1);
    return StringOps::EqualNoCase(file, "Effect_DoorLight_A_01.tga");
}

// 0 for a security mark, 1 for the security light, -1 for other textures.
int SecurityTextureKind(const std::string& name) {
    size_t slash = name.find_last_of("/\\");
    std::string_view file(name);
    if (slash != std::string::npos) file.remove_prefix(slash + 1);
    if (StringOps::EqualNoCase(file, "Effect_DoorSecurity_A_01.tga") ||
        StringOps::EqualNoCase(file, "Effect_DoorSecurity_A_03.tga"))
        return 0;
    return StringOps::EqualNoCase(file, "Effect_DoorSecurity_A_02.tga") ? 1 : -1;
}

// The string is turned into an ID at the first call and then kept, since FindOpenAnimation needs
// it at each door check.
uint32_t OpenAnimationID() {
    static const uint32_t id = TResource::StrToID("open");
    return id;
}

} // namespace

const TEventID TEntDoor::EVENT_SECURITY_BREACH("EVENT_SECURITY_BREACH");

// --- Description ---

TEntDoorDescription::TEntDoorDescription()
    : mOpenSound(TResource::StrToID("doors-sliding doors-sliding door")), mCloseSound(mOpenSound),
      mFadeTime(TTime::MakeSecondsFromFloat(0.25)) {
    // The initialisers above depend on the class declaring mOpenSound before mCloseSound: members
    // are set in declaration order, and the close sound copies the open one.
    mIsSpecial = true;
    mUseAutomaticRotation = true;
}

TError TEntDoorDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntObjectDescription::ReadAscii(filter);
    if (!result) return result;
    for (;;) {
        // The returned key is the keyword's place in this list, so the case numbers below and the
        // count of 7 must change together with the list.
        int key = MatchKeyword(&filter, 7, "Resistance", "Camouflage", "DoorSensorRadius", "OpenSound", "CloseSound",
                               "FadeTime", "---");
        if (key < 0) break;
        switch (key) {
        case 0: ReadKeywordInteger(mResistance); break;
        case 1: ReadKeywordInteger(mCamouflage); break;
        case 2: ReadKeywordFloat(mDoorSensorRadius); break;
        case 3: mOpenSound = TResource::StrToID(KeywordValue().GetData()); break;
        case 4: mCloseSound = TResource::StrToID(KeywordValue().GetData()); break;
        case 5: {
            float seconds = 0.0f;
            // The time is converted only when the number was read, so an unreadable value keeps
            // the quarter second from the constructor.
            if (ReadKeywordFloat(seconds)) mFadeTime = TTime::MakeSecondsFromFloat(seconds);
            break;
        }
        default: break;
        }
    }
    return result;
}

// --- Door ---

TIDHashTable<TEntDoor>& TEntDoor::GetDoorTable() {
    // Being local, the table is built at first use, so it exists before the first door's
    // constructor inserts itself.
    static TIDHashTable<TEntDoor> table(4, 6, 6);
    return table;
}

TEntDoor::TEntDoor(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                   uint32_t id)
    : TEntObject(position, orientation, description, id) {
    GetDoorTable().Insert(this);
}

// Pairs with the insertion in the constructor: without it the table would still list a door that
// no longer exists.
TEntDoor::~TEntDoor() { GetDoorTable().Remove(this); }

const TEntDoorDescription* TEntDoor::GetDoorDescription() const {
    // Null when the description is missing or of another type. Callers bring their own fallback:
    // resistance 0, sensor radius 8, fade time 0.25 seconds.
    return dynamic_cast<const TEntDoorDescription*>(GetDescription());
}

// The condition groups as (broken or blueprint) ? 0 : level, so a broken door set to 2 has level 0
// in effect while mAccessLevel stays 2 for its repair.
int32_t TEntDoor::GetEffectiveAccessLevel() const { return mBroken || IsBlueprint() ? 0 : mAccessLevel; }

int32_t TEntDoor::GetResistance() const {
    const TEntDoorDescription* d = GetDoorDescription();
    return d ? d->mResistance : 0;
}

float TEntDoor::WeightedRating(const float* weights) {
    // With weights[2] at 0.5 a working door of level 1 or 2 rates 10; a broken door or one of
    // level 0 rates 0.
    return !mBroken && mAccessLevel >= 1 ? 20.0f * weights[2] : 0.0f;
}

// A door in a wall gap covers tiles of the rooms on both sides, and each
// room's areas on the door's tiles take the door's level in effect: every one
// of those rooms builds its areas again, not only the room under the door's
// position, whose neighbour would otherwise keep the old level until a load.
void TEntDoor::RefreshRoomsOfTiles() {
    std::vector<TEntRoom*> rooms;
    // The room under the door's position goes in first, and the search in the loop below keeps a
    // room that has several of the door's tiles from being refreshed more than once.
    if (TGridTile* tile = WorldToTile(GetPosition()); tile && tile->mRoom) rooms.push_back(tile->mRoom);
    for (TGridTile* tile : CoveredTiles(this))
        if (tile && tile->mRoom && std::find(rooms.begin(), rooms.end(), tile->mRoom) == rooms.end())
            rooms.push_back(tile->mRoom);
    // A refresh may merge or destroy rooms: each is found again by ID.
    std::vector<uint32_t> ids;
    for (TEntRoom* room : rooms) ids.push_back(room->GetEntityID());
    for (uint32_t id : ids)
        if (auto* room = dynamic_cast<TEntRoom*>(FindEntity(id))) room->Refresh(true);
}

void TEntDoor::SetBroken(bool broken) {
    // The flag is stored before the rooms refresh, because the level in effect depends on it. With
    // a non-zero status only the flag changes.
    mBroken = broken;
    if (GetStatus() != 0) return;
    RefreshRoomsOfTiles();
    ShowSecurityLevel();
}

void TEntDoor::BreakFor(float seconds) {
    // The timer is replaced, not added to: a door with 5 seconds left that is broken again for 20
    // stays broken for 20. This also replaces the power cut marker; if the power is still off when
    // the time runs out, the next Process call breaks the door again.
    mDisabledTimer = seconds;
    if (!mBroken && GetStatus() == 0) SetBroken(true);
}

void TEntDoor::SetAccessLevel(int32_t level) {
    // Level 3 is stored as 3 here but enforced as 2. The guard order is not touched: Process posts
    // or cancels it at its next check.
    mDoorAccessLevel = level;
    mAccessLevel = level <= kMaxEnforcedAccessLevel ? level : kMaxEnforcedAccessLevel;
    if (GetStatus() != 0) return;
    RefreshRoomsOfTiles();
    ShowSecurityLevel();
}

// The marks take the prepared plain state of the level, the light the
// blended one.
void TEntDoor::ShowSecurityLevel() {
    auto* clump = dynamic_cast<TEntityRenderClump*>(GetClump());
    if (!clump) return;
    // Load stores the level without a range check, so it is limited here before it selects a
    // render state: 5 shows as 3, -1 as 0.
    const int level = std::clamp(mDoorAccessLevel, 0, 3);
    for (int32_t i = 0; i < clump->GetNumMeshHeaders(); ++i) {
        auto* mesh = dynamic_cast<TEntityRenderMeshHeader*>(clump->GetMeshHeader(i));
        const int kind = mesh && mesh->IsTextured() ? SecurityTextureKind(mesh->mTextureNames[0]) : -1;
        if (kind < 0) continue;
        TRenderState* state = kind == 0 ? GetNormalRenderStateVariant(level) : GetAlphaRenderStateVariant(level);
        if (state) mesh->SetRenderState(state);
    }
}

void TEntDoor::DisableFor(float seconds) { BreakFor(seconds); }

void TEntDoor::FlashLight(int32_t n) {
    if (IsShut() && !mBroken && IsActive() && GetStatus() == 0) SetLightVariant(0, n);
}

void TEntDoor::SetLightVariant(int32_t index, int32_t second) {
    // The pair is stored before the early returns, so UpdateLook can apply it later if there is no
    // clump or prepared state yet.
    mLightIndex = index;
    mLightSecond = second;
    auto* clump = dynamic_cast<TEntityRenderClump*>(GetClump());
    if (!clump) return;
    TRenderState* state = GetAnimRenderStateVariant(index, second);
    if (!state) return; // the prepared states are made with the effect resources
    for (int32_t i = 0; i < clump->GetNumMeshHeaders(); ++i) {
        auto* mesh = dynamic_cast<TEntityRenderMeshHeader*>(clump->GetMeshHeader(i));
        if (mesh && mesh->IsTextured() && IsDoorLightTexture(mesh->mTextureNames[0])) mesh->SetRenderState(state);
    }
}

void TEntDoor::Destroy() {
    CancelGuardOrder();
    // Breaking a built door refreshes the rooms before the object itself is destroyed, so their
    // areas are rebuilt with level 0 for this door.
    BreakFor(kBreakSeconds);
    TEntObject::Destroy();
}

void TEntDoor::ApplyDamage(float amount, int attribute, uint32_t unused, bool ignite) {
    // The object takes the damage first, because the test below reads the health that is left.
    // Damage to AttributeSmarts breaks the door whatever the amount.
    TEntObject::ApplyDamage(amount, attribute, unused, ignite);
    bool breaks = attribute == TEntBuildingBlock::AttributeSmarts ||
                  (attribute == TEntBuildingBlock::AttributeHealth && GetScale(attribute) <= 0.0f);
    if (!breaks) return;
    // This must come before BreakFor, which sets mBroken. Further hits on a door that is already
    // broken restart the 20 seconds but post no second event.
    if (!mBroken && mAccessLevel > 0) PostGameEvent(TGameEvent(EVENT_SECURITY_BREACH));
    BreakFor(kBreakSeconds);
}

void TEntDoor::AddToGame(TPlayer* player) {
    TEntObject::AddToGame(player);
    if (GetStatus() == 0) {
        SetLightVariant(0, 0);
        ShowSecurityLevel();
    }
    // An existing control, such as one restored from a save, keeps its clock and speed; starting a
    // new one would shut the door.
    if (FindOpenAnimation()) return;
    TAnimationModel* model = AnimationModelOf(this);
    if (!model || !model->FindAnimation(OpenAnimationID())) return;
    StopAllAnimations();
    // Held at its end: an open door stays open until it is closed again,
    // and the control is not freed once it has run.
    if (TAnimationControl* open = PlayAnimation(OpenAnimationID(), AnimationHoldAtEnd)) {
        // Speed 0 at clock 0 is the closed pose. The control stays in place, and Process later
        // opens the door by changing its speed.
        GrannySetControlSpeed(open->mControl, 0.0f);
        GrannySetControlRawLocalClock(open->mControl, 0.0f);
    }
}

void TEntDoor::UpdateLook() {
    TEntObject::UpdateLook();
    if (!IsActive() || GetStatus() != 0) return;
    SetLightVariant(mLightIndex, mLightSecond);
    ShowSecurityLevel();
}

TAnimationControl* TEntDoor::FindOpenAnimation() const {
    TAnimationModel* model = AnimationModelOf(this);
    return model ? model->GetPlayingAnimation(OpenAnimationID()) : nullptr;
}

void TEntDoor::CancelGuardOrder() {
    if (!mGuardOrder) return;
    // The door holds a plain reference: cancelling gives up the order's own.
    TMinionOrder* order = mGuardOrder;
    // The pointer is cleared before Cancel, so a call that came back here during the cancelling
    // would find nothing to cancel.
    mGuardOrder = nullptr;
    order->Cancel();
}

// Only a live guard order of this door is the door's own: the door cancels
// what it holds, so an order another door holds, or one the level let go,
// would be cancelled twice. Any other ID is dropped, and the door asks for a
// new guard at its next check. An order not read yet (a reordered file) is
// left to the post-load step unless it must exist.
bool TEntDoor::IsOwnGuardOrder(uint32_t orderID, bool mustExist) const {
    TMinionOrderManager* manager = GetMinionOrderManager();
    TMinionOrder* order = manager ? manager->FindOrder(int32_t(orderID)) : nullptr;
    // A missing order passes while Load is still reading and fails in PostLoad, which asks with
    // mustExist set.
    if (!order) return !mustExist;
    auto* guard = dynamic_cast<TGuardOrder*>(order);
    return guard && !guard->IsDeleted() && guard->Guards(GetEntityID());
}

void TEntDoor::UpdateGuardOrder() {
    // Safe to repeat at each check: an order already held is kept, and a door whose saved order
    // was dropped gets a new one here.
    if (mDoorAccessLevel >= kGuardedAccessLevel) {
        // Orders live in the order manager; without one there is nobody to post.
        if (!mGuardOrder && GetMinionOrderManager()) mGuardOrder = new TGuardOrder(this);
    } else {
        CancelGuardOrder();
    }
}

void TEntDoor::FadeOutSound() {
    // mDoorSound keeps its value after the fade starts. Process relies on that to know that a
    // closing still has a sound to finish.
    if (!mDoorSound) return;
    const TEntDoorDescription* d = GetDoorDescription();
    SfxManager.StartFadeOut(mDoorSound, d ? d->mFadeTime.GetFloatSeconds() : 0.25f, 0.0f, true);
}

void TEntDoor::PlayDoorSound(uint32_t soundID) {
    FadeOutSound();
    mDoorSound = SfxManager.Play(soundID, GetPosition(), 1.0f, 0.0f, 0, 0, 0);
}

bool TEntDoor::IsWantedOpen() {
    if (mBroken || IsBlueprint()) return true;
    const std::vector<TGridTile*>& tiles = CoveredTiles(this);
    const TEntDoorDescription* d = GetDoorDescription();
    float radius = d ? d->mDoorSensorRadius : 8.0f;
    int32_t level = GetEffectiveAccessLevel();
    // The first covered tile's area stands for the whole doorway. Without an area, only characters
    // on the door's own tiles can hold it open.
    TGridArea* area = tiles.empty() ? nullptr : tiles.front()->mArea;
    for (TEntCharacter* character : GetAllCharacters()) {
        if (!character->IsActive() || !character->IsInGame()) continue;
        TGridTile* under = WorldToTile(character->GetPosition());
        bool onDoor = under && std::find(tiles.begin(), tiles.end(), under) != tiles.end();
        // Comes before the access test, so an incapacitated character lying in the doorway keeps
        // it open whatever its level.
        if (onDoor && character->IsIncapacitated()) return true;
        if (!character->IsWithinRadius2D(GetPosition(), radius) || character->GetAccessLevel() < level) continue;
        if (onDoor || (area && under && under->mArea == area)) return true;
        // Opens the door ahead of a character who is within the radius and allowed through, but
        // still in another area with a route through this one.
        if (area && character->RoutePassesArea(area)) return true;
    }
    return false;
}

void TEntDoor::OnFullyOpen() {
    // The tile flag is cleared only when the door is fully open, and Process sets it again as soon
    // as closing starts.
    SetTileFlags(TileFlagBlocksVision, false);
    FadeOutSound();
}

void TEntDoor::EjectUnauthorisedCharacters() {
    if (GetStatus() != 0) return;
    const std::vector<TGridTile*>& tiles = CoveredTiles(this);
    int32_t level = GetEffectiveAccessLevel();
    for (TEntCharacter* character : GetAllCharacters()) {
        // Skipping characters who already have actions keeps a move queued at one check from being
        // queued again at the next.
        if (character->IsIncapacitated() || character->HasActions() || character->GetAccessLevel() >= level) continue;
        TGridTile* under = WorldToTile(character->GetPosition());
        if (!under || std::find(tiles.begin(), tiles.end(), under) == tiles.end()) continue;
        // The nearest tile bordering the door's tiles from outside them.
        TGridTile* best = nullptr;
        float bestDistance = FLT_MAX;
        for (TGridTile* tile : tiles)
            for (TGridTile* next : tile->mNeighbours) {
                // A target tile must be outside the door, not solid, not part of a finished door
                // and in a different area from the door tile it borders. If none qualifies, the
                // character stays where it is.
                if (!next || next->IsSolid() || (next->mFlags & TileFlagFinishedDoor) ||
                    std::find(tiles.begin(), tiles.end(), next) != tiles.end() || next->mArea == tile->mArea)
                    continue;
                float distance = TVector3::GetDistSq2d(next->mCentre, character->GetPosition());
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = next;
                }
            }
        if (best) character->QueueAction(new TCEntityActionMoveNoChecks(best->mCentre, kEjectMoveValue), 0);
    }
}

void TEntDoor::Process() {
    TEntObject::Process();
    // Power is checked before the IsActive return, so an inactive door follows it too. A door
    // already broken by damage keeps its own timer and is not marked as cut off.
    if (!mBroken && GetStatus() == 0 && IsBasePowerCut()) {
        mDisabledTimer = kUntilPowerReturns;
        SetBroken(true);
    } else if (mBroken && mDisabledTimer == kUntilPowerReturns && !IsBasePowerCut() && GetStatus() == 0) {
        mDisabledTimer = 0.0f;
        SetBroken(false);
    }
    if (!IsActive()) return;
    float step = GetGameTimer().GetFrameStepSeconds();
    // The marker -1 must not be counted down: the repair above recognises it by exact comparison.
    if (mBroken && mDisabledTimer != kUntilPowerReturns) {
        mDisabledTimer -= step;
        if (mDisabledTimer <= 0.0f && GetStatus() == 0) {
            mDisabledTimer = 0.0f;
            SetBroken(false);
        }
    }
    mCheckTimer -= step;
    if (mCheckTimer > 0.0f) return;
    // The timer is set afresh and does not carry the overshoot: with frames of 0.03 seconds, the
    // seventh brings it to about -0.01, so checks come about 0.21 seconds apart.
    mCheckTimer = kCheckPeriod;
    UpdateGuardOrder();
    TAnimationControl* open = FindOpenAnimation();
    if (!open) return;
    granny_control* control = open->mControl;
    bool wasOpen = mIsOpen;
    float clock = GrannyGetControlRawLocalClock(control), duration = GrannyGetControlLocalDuration(control);
    mIsOpen = clock >= duration;
    mOpening = GrannyGetControlSpeed(control) > 0.0f;
    const TEntDoorDescription* d = GetDoorDescription();
    if (IsWantedOpen()) {
        // A door caught while closing turns round from where it is. Only one that was fully shut,
        // with its clock at 0 or below, restarts at 0 with the opening sound.
        if (!mOpening && !mIsOpen) {
            GrannySetControlSpeed(control, 1.0f);
            if (clock <= 0.0f) {
                GrannySetControlRawLocalClock(control, 0.0f);
                if (d) PlayDoorSound(d->mOpenSound);
                SetAmbientSounds(false);
            }
        }
        if (mIsOpen && !wasOpen) OnFullyOpen();
    } else if (mIsOpen) {
        // Closing starts only from fully open, so a door nobody wants any more still finishes
        // opening. If this check is the first to see it open, the fully open steps run before they
        // are reversed.
        if (!wasOpen) OnFullyOpen();
        mIsOpen = mOpening = false;
        // The raw clock runs on while the door is held open. With a duration of 1 and a clock of
        // 5, running backwards would show nothing for 4 seconds, so it starts from the end.
        GrannySetControlRawLocalClock(control, duration);
        GrannySetControlSpeed(control, -1.0f);
        SetTileFlags(TileFlagBlocksVision, true);
        if (d) PlayDoorSound(d->mCloseSound);
    }
    EjectUnauthorisedCharacters();
    if (GrannyGetControlSpeed(control) < 0.0f && GrannyGetControlRawLocalClock(control) < kCloseSoundClock &&
        mDoorSound) {
        FadeOutSound();
        // Clearing the handle makes this step run once per closing.
        mDoorSound = 0;
        SetAmbientSounds(true);
    }
}

TError TEntDoor::Save(TAsciiOutFilter& filter) {
    TError result = TEntObject::Save(filter);
    if (mBroken) filter << "Broken\n";
    filter.SPrintf("AccessLevel=%d\n", mAccessLevel);
    if (mGuardOrder) filter.SPrintf("GuardOrder=%d\n", mGuardOrder->GetOrderID());
    // Written as exact text because Process compares the timer with -1 for equality after a load.
    filter.SPrintf("DisabledTimer=%s\nDoorAccessLevel=%d\n---\n", ExactFloatText(mDisabledTimer).text,
                   mDoorAccessLevel);
    return result;
}

TError TEntDoor::Load(TAsciiInFilter& filter) {
    TError result = TEntObject::Load(filter);
    for (;;) {
        int key =
            MatchKeyword(&filter, 6, "Broken", "AccessLevel", "GuardOrder", "DisabledTimer", "DoorAccessLevel", "---");
        // Values go straight into the fields, with no room refresh or change of look while the
        // record is being read. An absent keyword leaves its default.
        if (key < 0 || key == 5) break;
        switch (key) {
        case 0: mBroken = true; break;
        case 1: ReadKeywordInteger(mAccessLevel); break;
        case 2:
            mGuardOrderID = KeywordValue().GetUnsignedInteger();
            if (mGuardOrderID && !IsOwnGuardOrder(mGuardOrderID, false)) {
                ReportKeywordError("GuardOrder %u is no guard order of this door; the door is read without it",
                                   unsigned(mGuardOrderID));
                mGuardOrderID = 0;
            }
            break;
        case 3: ReadKeywordFloat(mDisabledTimer); break;
        case 4: ReadKeywordInteger(mDoorAccessLevel); break;
        default: break;
        }
    }
    return result;
}

TError TEntDoor::PostLoad() {
    if (mGuardOrderID) {
        TMinionOrderManager* manager = GetMinionOrderManager();
        // Orders have been read by now, so the ID must name a live guard order of this door.
        // Otherwise the pointer stays null and a later check posts a new order if the level calls
        // for one.
        if (manager && IsOwnGuardOrder(mGuardOrderID, true)) mGuardOrder = manager->FindOrder(int32_t(mGuardOrderID));
        mGuardOrderID = 0;
    }
    TError result = TEntObject::PostLoad();
    // A control saved without its hold (an older game) is held from now on.
    if (TAnimationControl* open = IsActive() ? FindOpenAnimation() : nullptr) {
        open->mFlags |= AnimationHoldAtEnd;
        GrannySetControlCompletionCheckFlag(open->mControl, false);
    }
    return result;
}
