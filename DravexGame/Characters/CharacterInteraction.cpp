// The character's side of object interaction (approaching a slot, using it,
// ending it) and the tags the player puts on enemy characters, with the
// captive states that follow a capture.
#include "DravexGame/Characters/Character.h"

#include "DravexGame/Characters/InteractionActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Resources/Resource.h"

#include <cstring>

namespace {

// Object capability bits that choose a longer stay at the hotspot tile.
constexpr uint32_t kLongStayCapability = 0x08;
constexpr uint32_t kMediumStayCapability = 0x10;

// The tag icon textures: six for characters, then six for minions.
const uint32_t* TagTextures() {
    // The index is the tag, plus six for a minion: index 2 is the character capture icon and index
    // 8 the minion one. The entries at 5 and 11 share the character kill icon.
    static const uint32_t textures[12] = {
        0,
        TResource::StrToID("Indicator_Tag_CharacterKill_01.tga"),
        TResource::StrToID("Indicator_Tag_CharacterCapture_01.tga"),
        TResource::StrToID("Indicator_Tag_CharacterWeaken_01.tga"),
        TResource::StrToID("Indicator_Tag_CharacterSendTo_01.tga"),
        TResource::StrToID("Indicator_Tag_CharacterKill_01.tga"),
        0,
        TResource::StrToID("Indicator_Tag_MinionKill_01.tga"),
        TResource::StrToID("Indicator_Tag_MinionCapture_01.tga"),
        TResource::StrToID("Indicator_Tag_MinionWeaken_01.tga"),
        TResource::StrToID("Indicator_Tag_CharacterSendTo_01.tga"),
        TResource::StrToID("Indicator_Tag_CharacterKill_01.tga"),
    };
    return textures;
}

// Its initialiser fills the table at program start instead of at the first tag.
[[maybe_unused]] const uint32_t* gTagTextures = TagTextures();

// The first match wins: capabilities 0x18 give 7 seconds, and a freezer rack with only 0x10 gives
// 6, because the rack test comes last. An object without a description counts as having no
// capabilities.
float StayDurationAt(TEntObject* object) {
    const TEntObjectDescription* description = object->GetObjectDescription();
    uint32_t capabilities = description ? description->mCapabilities : 0;
    if (capabilities & kLongStayCapability) return 7.0f;
    if (capabilities & kMediumStayCapability) return 6.0f;
    if (object->IsKindOf(ET_FreezerRack)) return 7.0f;
    return 2.0f;
}

// The slot's hotspot in world space with the point it faces; the object's
// own place and facing when its model has no such hotspot.
void GetSlotHotspot(TEntObject* object, const TInteractionSlot& slot, TVector3& point, TVector3& facing) {
    THotspot* hotspot = object->GetDescription()->FindHotspot(slot.GetDescription()->mHotspotName);
    TVector3 forward;
    if (hotspot) {
        point = EntityLocalToWorld(*hotspot, *object);
        forward = EntityLocalDirectionToWorld(*hotspot, *object);
    } else {
        point = object->GetPosition();
        object->GetOrientation().GetUnitYRotVector(forward);
    }
    // This is a point one forward vector away, not a direction, because the turn action takes a
    // place to look at: from (4, 0, 2) with forward (0, 0, 1) it is (4, 0, 3).
    facing = TVector3(point.x + forward.x, point.y + forward.y, point.z + forward.z);
}

// The tile under the hotspot, or the nearest free one when that is solid.
TGridTile* GetHotspotTile(const TVector3& point) {
    TGridTile* tile = WorldToTile(point);
    if (tile && tile->IsSolid()) tile = GetWorldGrid().FindNearestFreeTile(point, point, 2);
    return tile;
}

const TEventID* TagEvent(int32_t tag) {
    // Tags without an event, such as send-to, give null, and SetTag then posts nothing.
    switch (tag) {
    case kTagIgnore: return &EVENT_TAG_IGNORE;
    case kTagKill: return &EVENT_TAG_KILL;
    case kTagCapture: return &EVENT_TAG_CAPTURE;
    case kTagWeaken: return &EVENT_TAG_WEAKEN;
    default: return nullptr;
    }
}

} // namespace

// --- Interaction ---

bool TEntCharacter::QueueApproachInteractionSlot(TEntObject* object, int32_t slotIndex) {
    // Every refusal comes before the first QueueAction, so a false answer leaves the queue as it
    // was. The slot isn't claimed here; BeginInteraction does that later and can still be refused.
    TInteractionSlot* slot = object ? object->GetInteractionSlot(slotIndex) : nullptr;
    if (!slot || slot->IsInUse() || slot->mBlocked || !slot->CanBeUsedBy(this, false)) return false;
    if (!slot->IsReachableFrom(this)) return false;
    TVector3 point, facing;
    GetSlotHotspot(object, *slot, point, facing);
    TGridTile* hotspotTile = GetHotspotTile(point);
    if (!hotspotTile) return false;
    TGridTile* own = WorldToTile(mPosition);
    // The second test serves a hotspot on a solid tile, where hotspotTile is a free neighbour: a
    // character already at the hotspot need not walk out and back. The radius is the square root
    // of 0.05.
    bool there = own == hotspotTile || (own == WorldToTile(point) && IsWithinRadius2D(point, 0.2236068f));
    // With actions still waiting, the character may be elsewhere when this one runs, so the walk
    // is queued even if it stands there now.
    if (!there || HasActions()) QueueAction(new TCEntityActionMoveTo(hotspotTile->mCentre, StayDurationAt(object)), 0);
    // The walk ends at a tile centre; this step covers the rest to the exact hotspot, which may
    // lie on a solid tile.
    QueueAction(new TCEntityActionMoveNoChecks(point, 0.0f), 0);
    QueueAction(new TCEntityActionTurnToFace(facing), 0);
    return true;
}

bool TEntCharacter::QueueInteract(TEntObject* object, int32_t slotIndex) {
    if (!QueueApproachInteractionSlot(object, slotIndex)) return false;
    QueueAction(new TCEntityActionInteract(object->GetEntityID(), slotIndex), 0);
    return true;
}

bool TEntCharacter::BeginInteraction(TEntObject* object, int32_t slotIndex) {
    // StartInteraction is tested last because it takes the slot; the fields below change only once
    // it has succeeded.
    if (!object || !object->IsActive() || !object->StartInteraction(this, slotIndex)) return false;
    // No reference is taken, so the pointer must be dropped through ForgetInteraction when the
    // object goes.
    mInteractionObject = object;
    mInteractionObjectID = 0;
    mInteractionSlotIndex = slotIndex;
    mInteractionTermReq = 0;
    return true;
}

bool TEntCharacter::ShouldEndInteraction() {
    // Any scale at zero or below ends the use, except loyalty.
    for (int scale = 0; scale < kScaleCount; ++scale)
        if (scale != kScaleLoyalty && mScales[scale] <= 0.0f) return true;
    auto* object = dynamic_cast<TEntObject*>(mInteractionObject);
    TInteractionSlot* slot = object ? object->GetInteractionSlot(mInteractionSlotIndex) : nullptr;
    if (!slot) return true;
    // A torture slot asks the object a different question from other slots, so an object may serve
    // one purpose and not the other.
    bool serves = slot->GetReason() == Torturing ? object->CanBeUsedForTorture() : object->CanBeUsed();
    if (!serves || mInteractionTermReq >= 1) return true;
    return slot->GetReason() == ScaleRecharging && AreScalesRecovered();
}

void TEntCharacter::EndFinishedInteraction() {
    auto* object = dynamic_cast<TEntObject*>(mInteractionObject);
    // Unlike EndInteractionNow, this waits until the object reports the use finished, and changes
    // nothing before that.
    if (!object || !object->IsInteractionFinished(this, mInteractionSlotIndex)) return;
    object->EndInteraction(this, mInteractionSlotIndex);
    mInteractionObject = nullptr;
    mInteractionSlotIndex = -1;
    mInteractionTermReq = 0;
}

void TEntCharacter::ForgetInteraction(const TEntity* object) {
    // A call for some other object is ignored, so the current interaction survives. The object
    // itself is not told; only the character's fields are cleared.
    if (!object || mInteractionObject != object) return;
    mInteractionObject = nullptr;
    mInteractionSlotIndex = -1;
    mInteractionTermReq = 0;
}

void TEntCharacter::EndInteractionNow() {
    auto* object = dynamic_cast<TEntObject*>(mInteractionObject);
    TInteractionSlot* slot = object ? object->GetInteractionSlot(mInteractionSlotIndex) : nullptr;
    // The slot may hold someone else by now, and that character's use must not be ended. This
    // character's own fields are cleared either way.
    if (slot && slot->GetCharacter() == this) object->EndInteraction(this, mInteractionSlotIndex);
    ForgetInteraction(mInteractionObject);
}

bool TEntCharacter::IsInPrisonInteraction() const {
    auto* object = dynamic_cast<TEntObject*>(mInteractionObject);
    TInteractionSlot* slot = object ? object->GetInteractionSlot(mInteractionSlotIndex) : nullptr;
    if (!slot) return false;
    // Being captured matters here: whoever else uses a torture slot is judged by the hotspot name
    // below.
    if (slot->GetReason() == Torturing && mIsCaptured) return true;
    THotspot* hotspot = object->GetDescription()->FindHotspot(slot->GetDescription()->mHotspotName);
    if (!hotspot) return false;
    // Lowering a copy makes the search ignore case and leaves the model's hotspot name alone.
    TString name = hotspot->mName;
    name.LowerCase();
    return std::strstr(name.GetData(), "prisoner") != nullptr;
}

// --- Tags and captives ---

bool TEntCharacter::CanBeTagged() const {
    // A character without a description can be tagged. SetTag repeats only the description's part
    // of this test, so callers must ask here about the prison interaction.
    const TEntCharacterDescription* description = GetCharacterDescription();
    return (!description || description->mCanBeTagged) && !IsInPrisonInteraction();
}

void TEntCharacter::RemoveTagIndicator() {
    if (!mTagIndicator) return;
    mTagIndicator->Stop();
    mTagIndicator->Release();
    mTagIndicator = nullptr;
}

void TEntCharacter::SetTag(int32_t tag, bool quiet) {
    RemoveTagIndicator();
    const TEntCharacterDescription* description = GetCharacterDescription();
    bool allowed = !description || description->mCanBeTagged;
    // A forbidden tag isn't refused but becomes ignore, which also takes off a tag the character
    // already has.
    if (!allowed) tag = kTagIgnore;
    if (tag > kTagIgnore && tag < kCharacterTagCount) {
        int index = tag + (IsKindOf(ET_Minion) ? kCharacterTagCount : 0);
        mTagIndicator = new TTagIcon(this, TagTextures()[index]);
    }
    int32_t old = mCharacterTag;
    mCharacterTag = tag;
    bool changed = old != tag;
    // Once the tag is withdrawn, active minions that had this character as their target drop it.
    if (old != kTagIgnore && tag == kTagIgnore) {
        for (TEntCharacter* character : GetAllCharacters())
            if (character->IsActive() && character->IsKindOf(ET_Minion) && character->mTarget == this)
                character->SetTarget(nullptr);
    }
    // Only send-to uses a torture object. The pending ID goes too, or a later resolve would bring
    // the object back.
    if (tag != kTagSendTo && (mTortureObject || mTortureObjectID)) {
        SetTortureObject(nullptr);
        mTortureObjectID = 0;
    }
    if ((mIsIncapacitated || mIsCaptured) && changed) {
        // The route belonged to the old tag, so it is abandoned; a captive already on a holding
        // cell tile keeps its actions.
        if ((mMovingDirectly || HasPath()) && !IsImprisonedCaptive()) {
            StopMoving();
            ClearActions(0);
        }
        mResetIncapacitatedOrder = true;
    }
    // Quiet suppresses only the event; the icon, targets and order reset are handled as usual.
    if (!quiet && IsActive() && changed)
        if (const TEventID* event = TagEvent(tag)) PostGameEvent(TGameEvent(*event, this, nullptr));
}

void TEntCharacter::SetCaptured(bool captured) {
    mIsCaptured = captured;
    mCannotRecoverCapacity = false;
    if (captured) {
        SetTarget(nullptr);
        SetStaticTarget(nullptr);
        // Kill and kill-captive are the same wish before and after capture, and the release below
        // turns it back.
        if (mCharacterTag == kTagKill) {
            SetTag(kTagKillCaptive);
            mResetIncapacitatedOrder = true;
        }
        return;
    }
    if (mCharacterTag == kTagSendTo || mCharacterTag == kTagKillCaptive) {
        // Send-to has no use outside captivity, so it falls back to capture, and SetTag then drops
        // the torture object.
        SetTag(mCharacterTag == kTagSendTo ? kTagCapture : kTagKill);
        // The captured flag is already false, so SetTag raises the reset only for an incapacitated
        // character; this covers the others.
        mResetIncapacitatedOrder = true;
    }
}

bool TEntCharacter::IsImprisonedCaptive() const {
    if (!mIsCaptured) return false;
    // Position alone decides: the captive must stand on a tile occupied by a holding cell,
    // whatever its current action.
    TGridTile* tile = WorldToTile(mPosition);
    return tile && tile->GetOccupantOfType(ET_HoldingCell) != nullptr;
}

void TEntCharacter::SetTortureObject(TEntity* object) {
    if (object == mTortureObject) return;
    // The new reference is taken before the old one is released, in case the old object held the
    // last reference to the new one.
    if (object) object->AddRef();
    if (mTortureObject) mTortureObject->Release();
    mTortureObject = object;
    mResetIncapacitatedOrder = true;
}
