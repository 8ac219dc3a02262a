/*
 * Turns delivered body bags into freaks and makes entities on a timer. For the tank, the questions
 * about accepting an item and its animation rest on IsUsable, and ReceiveItem asks it again before
 * MakeFreak builds the group and its member. The creator takes its timer and remaining count from
 * its description, or from a save, and Process counts them down and calls CreateOne. Both find the
 * spot for a new entity through DummyPlacement.
 */
#include "DravexGame/Entities/EntityCreators.h"

#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/CharacterStateActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypeCounts.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

namespace {

const uint32_t kSpawnDummy = TResource::StrToID("pos_dummy_spawn02");
const uint32_t kDeliveryAnimation = TResource::StrToID("throw_bodybag_into_vat");
const uint32_t kFreakExitAnimation = TResource::StrToID("Biotank_FreakExit3");
constexpr int32_t kFreakExitFlags = 96;
constexpr int32_t kAngryGroupState = 2;

// The dummy's world position and a turn about the vertical axis along its
// forward direction; the entity's own placement without the dummy.
void DummyPlacement(const TEntity& entity, uint32_t dummyID, TVector3& position, TQuaternion& orientation) {
    THotspot* hotspot = entity.GetDescription() ? entity.GetDescription()->FindHotspot(dummyID) : nullptr;
    position = entity.GetPosition();
    orientation = entity.GetOrientation();
    if (!hotspot) return;
    position = EntityLocalToWorld(*hotspot, entity);
    TVector3 forward = EntityLocalDirectionToWorld(*hotspot, entity);
    // Only the horizontal part of the direction is used. A dummy that points straight up or down
    // has none left, and the entity's own orientation then stands.
    forward.z = 0.0f;
    if (forward.x != 0.0f || forward.y != 0.0f) orientation.MakeUnitYRotation(forward);
}

} // namespace

// --- Bio tank ---

TError TEntBioTank::Load(TAsciiInFilter& filter) {
    TError result = TEntObject::Load(filter);
    while (MatchKeyword(&filter, 1, "---") == 0) {}
    return result;
}

// The freaks are counted over the whole game, not per tank: with two present a tank is usable,
// with three it is not.
bool TEntBioTank::IsUsable() const {
    TPlayer* player = GetPlayer();
    return GetStatus() == 0 && player && player->IsEntityAvailable(kBioTankEnablingDescription) &&
           GetGlobalTypeCounts().GetCountByType(ET_Freak) < kMaxFreaks;
}

bool TEntBioTank::CanAcceptItem(int32_t itemType, bool) {
    return itemType == ItemBodyBag && FindItemSlot(itemType) >= 0 && IsUsable();
}

// Answers only whether there is a free place to stand for a body bag. It does not look at
// IsUsable, which CanAcceptItem adds.
int32_t TEntBioTank::FindItemSlot(int32_t itemType) {
    int32_t index = -1;
    if (itemType != ItemBodyBag || !FindFreeInteractionSlot(AccessibilityDummy, index)) return -1;
    return index;
}

uint32_t TEntBioTank::GetItemDeliveryAnimation() { return IsUsable() ? kDeliveryAnimation : 0; }

void TEntBioTank::ReceiveItem(TEntItem* item) {
    if (!item || item->GetItemType() != ItemBodyBag) {
        TEntObject::ReceiveItem(item);
        return;
    }
    // The tank may have gone out of use since the bag was accepted, for instance because another
    // tank made the third freak. The bag is then kept and only its animations are stopped.
    if (!IsUsable()) {
        item->StopAllAnimations();
        return;
    }
    // The bag is used up before the freak is made, so it is gone even if a creation in MakeFreak
    // fails.
    item->Destroy();
    MakeFreak();
}

// The group is made first, at the tank's own placement, because the freak has to join it; the
// freak itself starts at the spawn dummy.
void TEntBioTank::MakeFreak() {
    TPlayer* player = GetPlayer();
    auto* group = dynamic_cast<TEntAgentGroup*>(
        CreateEntity(kFreakAgentGroupDescription, GetPosition(), GetOrientation(), NewEntityID()));
    if (!group) return;
    group->AddToGame(player);
    group->AddOperation(kPurposeAssault);
    group->SetGroupState(kAngryGroupState);

    TVector3 position;
    TQuaternion orientation;
    DummyPlacement(*this, kSpawnDummy, position, orientation);
    auto* freak = dynamic_cast<TEntAgent*>(CreateEntity(kFreakDescription, position, orientation, NewEntityID()));
    if (!freak) return;
    freak->AddToGame(player);
    group->AddMember(freak);
    freak->MarkRemovedFromGame();
    freak->QueueAction(new TCEntityActionAnim(kFreakExitAnimation, kFreakExitFlags), 0);
    freak->QueueAction(new TCEntityActionChangeMetaStatus(true, true), 0);
}

// --- Entity creator ---

TError TEntEntityCreatorDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntObjectDescription::ReadAscii(filter);
    // When the object's part fails, none of the creator's keys are read and its fields keep the
    // values they had.
    if (!result) return result;
    for (;;) {
        // The result is the keyword's place in the list, so "---" is 0, matches no branch below
        // and is passed over. A negative result ends the record.
        int key =
            MatchKeyword(&filter, 5, "---", "CreationCount", "CreationFrequency", "CreationDescID", "CreationDummy");
        if (key < 0) break;
        if (key == 1) ReadKeywordInteger(mCreationCount);
        if (key == 2) ReadKeywordFloat(mCreationFrequency);
        if (key == 3) {
            int32_t id = 0;
            ReadKeywordInteger(id);
            mCreationDescID = uint32_t(id);
        }
        if (key == 4) {
            TString value = GetKeywordLine().ReadValue();
            // A std::string must not be assigned a null pointer, so a value without text is stored
            // as empty.
            mCreationDummy = value.GetData() ? value.GetData() : "";
        }
    }
    return result;
}

TEntEntityCreator::TEntEntityCreator(const TVector3& position, const TQuaternion& orientation,
                                     TEntityDescription* description, uint32_t entityID)
    : TEntObject(position, orientation, description, entityID) {
    // The first entity comes after one full period, not at once. With a description of another
    // class, the defaults of 5 seconds and none left stay.
    if (const TEntEntityCreatorDescription* d = GetCreatorDescription()) {
        mTimeUntilNextEntity = d->mCreationFrequency;
        mEntitiesLeft = d->mCreationCount;
    }
}

const TEntEntityCreatorDescription* TEntEntityCreator::GetCreatorDescription() const {
    return dynamic_cast<const TEntEntityCreatorDescription*>(GetDescription());
}

TError TEntEntityCreator::Save(TAsciiOutFilter& out) {
    TError result = TEntObject::Save(out);
    // Nine significant digits are enough for a float to read back as exactly the same value.
    out.SPrintf("TimeUntilNextEntityCreated=%.9g\nEntitiesLeft=%d\n", double(mTimeUntilNextEntity), int(mEntitiesLeft));
    return result;
}

// A key that is absent leaves the value the constructor took from the description.
TError TEntEntityCreator::Load(TAsciiInFilter& filter) {
    TError result = TEntObject::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 2, "TimeUntilNextEntityCreated", "EntitiesLeft");
        if (key < 0) break;
        if (key == 0) ReadKeywordFloat(mTimeUntilNextEntity);
        if (key == 1) ReadKeywordInteger(mEntitiesLeft);
    }
    return result;
}

// Needs a creator description, which Process has checked before calling.
void TEntEntityCreator::CreateOne() {
    const TEntEntityCreatorDescription* d = GetCreatorDescription();
    TVector3 position;
    TQuaternion orientation;
    DummyPlacement(*this, TResource::StrToID(d->mCreationDummy.c_str()), position, orientation);
    TEntity* created = CreateEntity(d->mCreationDescID, position, orientation, NewEntityID());
    TGameSession* session = GetGameSession();
    if (created) created->AddToGame(session ? session->GetLocalPlayer() : nullptr);
}

void TEntEntityCreator::Process() {
    const TEntEntityCreatorDescription* d = GetCreatorDescription();
    mTimeUntilNextEntity -= GetGameTimer().GetFrameStepSeconds();
    if (d && mTimeUntilNextEntity <= 0.0f) {
        // The timer is set anew rather than added to, so the overshoot is dropped and one call
        // makes at most one entity. This happens even while the creator is inactive or its status
        // is not 0: that turn is lost, not saved up, and the remaining count is untouched.
        mTimeUntilNextEntity = d->mCreationFrequency;
        if (IsActive() && GetStatus() == 0) {
            if (d->mCreationCount == 0) {
                CreateOne();
            } else if (mEntitiesLeft > 0) {
                CreateOne();
                // The test sees the count before it is lowered: with 1 left, the fade starts and 0
                // remains, so later periods make nothing.
                if (mEntitiesLeft-- == 1) CreateEntityFadeEffect(this, 0.0f, 2.0f, false, true);
            }
        }
    }
    TEntObject::Process();
}
