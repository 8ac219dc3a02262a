/*
 * Watches a cone in front of an object and reports the characters seen in it. Each frame of an
 * active, built object first brings the cone visual into line with position, facing and selection,
 * then counts the scan timer down; a scan that is due hands the visible characters to the derived
 * class. The camera answers by triggering its network, marking the intruder and announcing an
 * agent's group once. The visual is made when the object joins the game and goes when it is
 * destroyed, so the code between must allow for a null one.
 */
#include "DravexGame/Entities/EntSecurityObject.h"

#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/EntSecurityTannoy.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/Visuals/SpecialEffects/SecurityCameraBlips.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/SecondsLeftRecord.h"
#include "DravexGame/World/SecurityNetworks.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <vector>

// Registered for the console; the cameras draw nothing for it yet.
TCVar<bool> DF_SecurityCamera("DF_SecurityCamera", "Enables display of debug information for security cameras.", false);

int32_t GetShownSecurityID() {
    if (!HasSelectionManager()) return -1;
    for (const TSelectionEntry& entry : GetSelectionManager()->GetEntries()) {
        auto* object = entry.mKind == kSelected ? dynamic_cast<TEntObject*>(entry.mEntity) : nullptr;
        if (object && object->GetSecurityID() != -1) return object->GetSecurityID();
    }
    return -1;
}

// The caller owns the cone. FOVAngle is taken as the half angle, so a value of 0.5 opens the cone
// 1.0 wide.
TSecurityCameraSweep* MakeSecurityViewCone(const TEntBuildingBlockDescription& description) {
    auto* cone = new TSecurityCameraSweep(0x61214E00u, true);
    cone->SetHalfAngle(description.mFOVAngle);
    cone->SetRange(description.mFOVRange);
    return cone;
}

// --- Security object ---

TEntSecurityObject::~TEntSecurityObject() { delete mViewCone; }

TError TEntSecurityObject::Save(TAsciiOutFilter& filter) {
    TError result = TEntObject::Save(filter);
    WriteSecondsLeft(filter, "ScanTimer", mScanTimer);
    return result;
}

TError TEntSecurityObject::Load(TAsciiInFilter& filter) {
    TError result = TEntObject::Load(filter);
    // An older record has none: the object scans on its first frame.
    ReadSecondsLeft(filter, "ScanTimer", mScanTimer);
    return result;
}

void TEntSecurityObject::AddToGame(TPlayer* player) {
    TEntObject::AddToGame(player);
    // The cast is unchecked: a description used with this class must make a TSecurityCameraSweep
    // or nothing, as the camera's does through MakeSecurityViewCone. A cone that already exists is
    // kept, so a second call leaks none.
    if (!mViewCone) mViewCone = static_cast<TSecurityCameraSweep*>(GetObjectDescription()->CreateAreaEffectVisual());
    UpdateViewCone();
}

void TEntSecurityObject::Destroy() {
    // The pointer is cleared because the destructor deletes it as well, and the base Destroy may
    // lead there.
    delete mViewCone;
    mViewCone = nullptr;
    TEntObject::Destroy();
}

void TEntSecurityObject::SetPosition(const TVector3& position) {
    TEntObject::SetPosition(position);
    // A hidden cone may lag behind the object: UpdateViewCone sets the origin again before it can
    // be shown.
    if (mViewCone && mViewCone->IsShown()) UpdateViewCone();
}

void TEntSecurityObject::AddToWorld() {
    TEntObject::AddToWorld();
    if (mViewCone && !mViewCone->IsShown()) UpdateViewCone();
}

void TEntSecurityObject::RemoveFromWorld() {
    TEntObject::RemoveFromWorld();
    if (mViewCone) mViewCone->Show(false);
}

void TEntSecurityObject::UpdateViewCone() {
    if (!mViewCone) return;
    const TVector3& p = GetPosition();
    mViewCone->SetOrigin(TVector3(p.x, p.y, 0.1f));
    TVector3 facing;
    GetOrientation().GetUnitYRotVector(facing);
    mViewCone->SetFacing(facing);
    const int32_t id = GetSecurityID();
    const bool wanted =
        id != -1 ? id == GetShownSecurityID() : HasSelectionManager() && GetSelectionManager()->IsSelected(this);
    const bool was = mViewCone->IsShown();
    mViewCone->Show(wanted && GetWorldGrid().IsInScene(GetClump()) && GetStatus() == 0);
    if (mViewCone->IsShown() != was)
        TracewellDebugPrintf("View cone of entity %u %s\n", GetEntityID(), was ? "hidden" : "shown");
    if (mViewCone->IsShown()) mViewCone->BuildFan();
}

void TEntSecurityObject::Process() {
    TEntObject::Process();
    if (IsActive() && !IsBlueprint()) ScanAndSweep();
}

void TEntSecurityObject::ScanAndSweep() {
    ScanForIntruders();
    if (mViewCone && mViewCone->IsShown()) mViewCone->Update(GetGameTimer().GetFrameStepSeconds());
}

void TEntSecurityObject::ScanForIntruders() {
    UpdateViewCone();
    float step = GetGameTimer().GetFrameStepSeconds();
    // After a scan, steps of 0.2 s take the timer from 0.5 to 0.3 and 0.1, and the third frame
    // scans, 0.6 s after the last one. The remainder is dropped, and a very long frame still makes
    // a single scan.
    if (step <= mScanTimer) {
        mScanTimer -= step;
        return;
    }
    mScanTimer = kScanPeriod;
    // A detection may add or remove characters: walk a copy.
    std::vector<TEntCharacter*> characters = GetAllCharacters();
    for (TEntCharacter* character : characters) {
        // Asked as each character's turn comes, since an earlier detection in the same scan may
        // have changed who is active or in the game.
        if (character->GetCharacterTag() == kTagIgnore || !character->IsActive() || !character->IsInGame()) continue;
        if (CanSee(character)) OnIntruderDetected(character);
    }
}

// --- Camera ---

const TEventID TEntSecurityCamera::EVENT_SECURITYCAMERATRIGGERED("EVENT_SECURITYCAMERATRIGGERED");

TError TEntSecurityCameraDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntObjectDescription::ReadAscii(filter);
    if (!result) return result;
    // Index 0, the "---" line, is accepted and skipped; a negative index, for no match, ends the
    // block.
    for (;;) {
        int key = MatchKeyword(&filter, 2, "---", "CameraAlarmRange");
        if (key < 0) break;
        if (key == 1) ReadKeywordFloat(mCameraAlarmRange);
    }
    return result;
}

TSecurityCameraBeam* TEntSecurityCameraDescription::CreateAreaEffectVisual() const {
    return MakeSecurityViewCone(*this);
}

void TEntSecurityCamera::OnIntruderDetected(TEntCharacter* character) {
    TPlayer* player = GetPlayer();
    TSecurityNetworks* networks = player ? player->GetSecurityNetworks() : nullptr;
    if (networks) networks->TriggerNetwork(GetSecurityID(), character);
    AddSecurityCameraBlip(character, kBlipIntruder);
    // The alarm and the blip above repeat at each scan that sees the intruder. What follows is for
    // agents in a group, and the mark on the group limits the event to once.
    auto* agent = dynamic_cast<TEntAgent*>(character);
    TEntAgentGroup* group = agent ? agent->GetGroup() : nullptr;
    if (!group) return;
    if (group->IsSpottedByCamera()) return;
    PostGameEvent(TGameEvent(EVENT_SECURITYCAMERATRIGGERED));
    group->MarkSpottedByCamera();
}
