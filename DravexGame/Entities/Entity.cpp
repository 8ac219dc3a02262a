/*
 * Gives every level entity its shared behaviour: registration, its block of the level file, player
 * tallies, ambient sounds, locks and its end. Load applies most of a record at once but parks some
 * states in ID sets shared by all entities, and PostLoad takes them out and applies them.
 * AddToGame sets the player, then counts the entity, then makes its model and sounds; Destroy
 * undoes this and gives up one reference. Release deletes at the last reference, or waits while
 * the entity pass is running.
 */
#include "DravexGame/Entities/Entity.h"

#include "DravexGame/Entities/ClassCast.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityLoadSets.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/LiveEntities.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "TarnBase/General/Runtime/RootHash.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnSound/Managers/SfxManager.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

// The entity IDs a level's Load gathered for PostLoad.
struct TLoadSets {
    TLibSet<uint32_t> notInWorld;
    TLibSet<uint32_t> destroyed;
    TLibSet<uint32_t> disabledReflections;
};

// One group of sets serves all entities, keyed by entity ID. An ID left behind would be applied to
// a later entity with the same number, which is why ForgetEntityLoadSets empties them.
TLoadSets& LoadSets() {
    static TLoadSets sets;
    return sets;
}

// A static, so that GetTextDescription can return a reference that outlives the call.
const TString& EmptyText() {
    static const TString empty;
    return empty;
}

// Takes the ID out of the set; whether it was there.
bool TakeFrom(TLibSet<uint32_t>& set, uint32_t id) { return set.erase(id) != 0; }

} // namespace

// --- TEntityRefCount ---

void TEntityRefCount::Release() {
    if (mRefCount-- == 1) delete this;
}

// --- TEntity ---

namespace {
// Holds addresses only. IsLiveEntity looks a pointer up without following it, so it can be asked
// about an entity that has been deleted. A yes means that an entity is at that address now, not
// that it is the same one as before.
std::unordered_set<const void*>& LiveEntities() {
    static std::unordered_set<const void*> live;
    return live;
}
} // namespace

bool IsLiveEntity(const void* pointer) { return pointer && LiveEntities().count(pointer) != 0; }

const TEventID& TEntity::EventAddedToGame() { return EVENT_ENTITY_ADDED_TO_GAME; }
const TEventID& TEntity::EventRemovedFromGame() { return EVENT_ENTITY_REMOVED_FROM_GAME; }

// A new entity starts active and in the game but not counted. The in-game flag is set directly
// here, so no added-to-game event is posted for it.
TEntity::TEntity(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                 uint32_t entityID)
    : mFlags(FlagActive | FlagInGame), mPlayer(nullptr), mDescription(description), mBoundingBox(nullptr),
      mClump(nullptr), mPosition(position), mOrientation(orientation), mEntityID(entityID), mPrev(nullptr),
      mNext(nullptr), mLockSet(nullptr) {
    EntityHashTable.Insert(this);
    LiveEntities().insert(static_cast<const void*>(this));
}

// The entity leaves the process list and the table while its links and ID are still valid. The
// model and the sounds are not handled here: Destroy lets go of them earlier.
TEntity::~TEntity() {
    delete mLockSet;
    delete[] mBoundingBox;
    UnlinkProcessList(this);
    EntityHashTable.Remove(this);
    LiveEntities().erase(static_cast<const void*>(this));
}

void TEntity::Release() {
    // While the pass runs the count is not lowered here, so an entity that releases itself inside
    // its own Process still exists when that call returns.
    if (IsProcessingEntities()) {
        DeferEntityRelease(this);
        return;
    }
    TEntityRefCount::Release();
}

bool TEntity::ShouldSave() { return true; }

TError TEntity::Save(TAsciiOutFilter& filter) {
    TRecordText text(filter);
    // To the float's last bit: a loaded character a hair off its place or
    // heading finishes a turn or a step a frame apart from the saved one.
    text << "Position=";
    text.Exact(mPosition.x) << ',';
    text.Exact(mPosition.y) << ',';
    text.Exact(mPosition.z) << "\nOrientation=";
    text.Exact(mOrientation.w) << ',';
    text.Exact(mOrientation.x) << ',';
    text.Exact(mOrientation.y) << ',';
    text.Exact(mOrientation.z) << '\n';
    // Locks 12 and 40 give "LockSet", "CurrentLock=12" and "CurrentLock=40". A set that exists but
    // is empty still writes the bare "LockSet" line, which Load reads back as an empty set.
    if (mLockSet) {
        text << "LockSet\n";
        for (uint32_t id : *mLockSet) text << "CurrentLock=" << id << '\n';
    }
    // Player ID 0 is left out, the same as no player; Load then leaves the player untouched.
    if (mPlayer && mPlayer->GetPlayerID() != 0) text << "PlayerID=" << int(mPlayer->GetPlayerID()) << '\n';
    if (IsDestroyed()) text << "Destroyed\n";
    if (!IsInGame()) text << "NotInGame\n";
    if (mClump && !mClump->IsInWorld()) text << "NotInWorld\n";
    if (IsKindOf(ET_BuildingBlock))
        if (auto* render = ClassCast<TEntityRenderClump>(mClump); render && render->AreReflectionsSwitchedOff())
            text << "DisabledReflections\n";
    text << "---\n";
    return TError(kErrOk);
}

TError TEntity::Load(TAsciiInFilter& filter) {
    for (;;) {
        // The case numbers are places in this list, with "---" as 0. That line does not stop the
        // loop: reading goes on until a line matches none of the keywords, and that line is left
        // for the next class.
        int key = MatchKeyword(&filter, 9, "---", "Position", "Orientation", "PlayerID", "LockSet", "NotInGame",
                               "NotInWorld", "Destroyed", "DisabledReflections");
        if (key < 0) break;
        const TKeywordString& line = GetKeywordLine();
        switch (key) {
        case 1: {
            TVector3 position = mPosition;
            ReadKeywordVector(&position);
            // A place far off any level (the largest is 2,048 units across)
            // would overflow every tile and cell number worked out from it.
            constexpr float kFarOff = 1.0e6f;
            // Written as a negated "within" test so that a NaN is refused as well: every
            // comparison with it is false.
            if (!(std::fabs(position.x) < kFarOff && std::fabs(position.y) < kFarOff &&
                  std::fabs(position.z) < kFarOff)) {
                ReportKeywordError("the position is far off any level; it is left as it was");
                break;
            }
            SetPosition(position);
            break;
        }
        case 2: {
            // Starts from the present orientation in case the line runs short. A line with only
            // two numbers replaces w and x, is reported as 2 found, and still goes through the
            // check for finite values.
            float values[4] = {mOrientation.w, mOrientation.x, mOrientation.y, mOrientation.z};
            int next = 0, found = 0;
            for (; found < 4; ++found)
                if (!line.ReadNextNumber(&values[found], &next, next)) break;
            if (found < 4) ReportKeywordError("four numbers were expected, %d found", found);
            // A number too large for a float would turn the entity's model
            // and every direction taken from it into infinities.
            if (!std::all_of(values, values + 4, [](float value) { return std::isfinite(value); })) {
                ReportKeywordError("a number of the orientation is out of range; it is left as it was");
                break;
            }
            mOrientation = TQuaternion(values[0], values[1], values[2], values[3]);
            break;
        }
        case 3: {
            int32_t id = 0;
            // An ID that can't be read leaves the present player in place; only a number without a
            // player leads to the neutral one.
            if (!ReadKeywordInteger(id)) break;
            TPlayer* player = GetGameSession()->FindPlayer(id);
            // The entity is added for the neutral player: said, as a hand
            // edit or a damaged line would otherwise move it unnoticed.
            if (!player) ReportKeywordError("there is no player %d; the entity goes to the neutral player", int(id));
            SetPlayer(player);
            break;
        }
        case 4:
            // LockSet() creates the set if there is none, so mLockSet can be used directly below.
            // Clearing makes the record replace the locks held before instead of adding to them.
            LockSet().clear();
            while (MatchKeyword(&filter, 1, "CurrentLock") == 0) {
                uint32_t id = 0;
                if (GetKeywordLine().ReadNextNumber(&id, nullptr, 0))
                    mLockSet->push_back(id);
                else
                    ReportKeywordError("a lock ID was expected");
            }
            break;
        // Applied at once, unlike the three states below. A new entity starts in the game, so this
        // also posts the removed-from-game event.
        case 5: MarkRemovedFromGame(); break;
        // This and the next two states act on the model, which Load does not create, so they wait
        // under the entity's ID until PostLoad.
        case 6: LoadSets().notInWorld.insert(mEntityID); break;
        case 7: LoadSets().destroyed.insert(mEntityID); break;
        case 8: LoadSets().disabledReflections.insert(mEntityID); break;
        default: // "---"
            break;
        }
    }
    return TError(kErrOk);
}

TError TEntity::PostLoad() {
    // Load sets the orientation without updating the model, so the model is brought into line
    // here.
    if (mClump) UpdateTransform();
    TLoadSets& sets = LoadSets();
    // TakeFrom removes the ID as it tests it, so a second PostLoad does not apply the state again.
    if (TakeFrom(sets.notInWorld, mEntityID)) RemoveFromWorld();
    if (TakeFrom(sets.destroyed, mEntityID)) {
        // Destroy returns at once when this flag is set, so it is cleared to let the whole
        // teardown run.
        mFlags &= uint8_t(~FlagDestroyed);
        // A destroyed entity is saved while something still holds it, often
        // only the events it was posted with, which wait for the next frame
        // and are not saved. The loaded one is held as long: to the end of
        // the next entity pass, so a save made before that writes it again.
        AddRef();
        DeferEntityRelease(this);
        // From a count of 1, AddRef makes 2, the release in Destroy brings it back to 1, and the
        // deferred one ends it. Without the extra reference the entity could be deleted here, with
        // the lines below still to run.
        Destroy();
    }
    if (TakeFrom(sets.disabledReflections, mEntityID))
        if (auto* render = dynamic_cast<TEntityRenderClump*>(mClump)) render->SetReflections(false);
    return TError(kErrOk);
}

void TEntity::ClearLoadSets() { ForgetEntityLoadSets(); }

void ForgetEntityLoadSets() {
    TLoadSets& sets = LoadSets();
    sets.notInWorld.clear();
    sets.destroyed.clear();
    sets.disabledReflections.clear();
}

// True only between Load and the PostLoad that takes the ID out of the set.
bool TEntity::WasLoadedDestroyed() const { return LoadSets().destroyed.count(mEntityID) != 0; }

// Takes place, heading and description only; player, flags, locks and sounds stay this entity's
// own. The description is assigned without the type test that SetDescription makes.
void TEntity::CopyFrom(const TEntity& other) {
    SetPosition(other.mPosition);
    mOrientation = other.mOrientation;
    mDescription = other.mDescription;
}

void TEntity::SetPlayer(TPlayer* player) {
    bool counted = IsCounted();
    // The entity must leave the old player's tallies before the pointer changes, because
    // AdjustCounts works on whichever player mPlayer names at that moment. It then joins the new
    // player's tallies if it was counted before.
    if (mPlayer) SetCounted(false);
    mPlayer = player;
    if (mPlayer) SetCounted(counted);
}

void TEntity::AddToGame(TPlayer* player) {
    // The player comes first: without one, AdjustCounts returns early and the entity would be
    // marked as counted but appear in no tally.
    SetPlayer(player);
    SetCounted(true);
    CreateClump();
    SetAmbientSounds(true);
}

void TEntity::Process() {}

// A second call does nothing, so the creation reference is given up only once. The flag is set
// before the teardown, which makes a nested call from any of the steps below return at once.
// Release stands last because it may delete the object.
void TEntity::Destroy() {
    if (IsDestroyed()) return;
    mFlags = uint8_t((mFlags & ~FlagActive) | FlagDestroyed);
    SetCounted(false);
    SetClump(nullptr);
    SetAmbientSounds(false);
    Release();
}

void TEntity::SetDescription(TEntityDescription* description) {
    if (!description || !mDescription) return;
    // Only a description of the same entity type is taken, because the type comes from the
    // description: a change would alter what IsKindOf answers and which type counters the entity
    // belongs to. Null is ignored, and an entity without a description stays without one.
    if (description->GetEntityType() == mDescription->GetEntityType()) mDescription = description;
}

void TEntity::SetPosOrient(const TVector3& position, const TQuaternion& orientation) {
    // The new orientation first: what an entity works out from its position
    // (a rack's entry point, its bags' turn) goes by the way it now faces.
    mOrientation = orientation;
    SetPosition(position);
    UpdateTransform();
}

void TEntity::ReceiveEntity(TEntity*) {}

// Characters, objects and items get the resource class of their kind.
TCEntityATNResource* TEntity::CreateATNResource() {
    // The first kind that fits decides, and an entity of none of the three gets the general class.
    // The resource is given the entity's ID, not a pointer to it.
    TCEntityATNResource* resource = IsKindOf(ET_Character) ? new TCCharacterATNResource(mEntityID)
                                    : IsKindOf(ET_Object)  ? new TCObjectATNResource(mEntityID)
                                    : IsKindOf(ET_Item)    ? new TCItemATNResource(mEntityID)
                                                           : new TCEntityATNResource(mEntityID);
    GetATNManager()->mDynamicContainer->AddObject(resource);
    return resource;
}

void TEntity::SaveRenderState() {}

void TEntity::BoostOrder() {}

void TEntity::SetPosition(const TVector3& position) { mPosition = position; }

void TEntity::AddToWorld() {}

void TEntity::MarkAddedToGame() {
    // Posted only when the state changes, so marking an entity twice gives one event.
    // MarkRemovedFromGame follows the same rule.
    if (!IsInGame()) PostGameEvent(TGameEvent(EventAddedToGame(), this, nullptr));
    mFlags |= FlagInGame;
}

void TEntity::MarkRemovedFromGame() {
    if (IsInGame()) PostGameEvent(TGameEvent(EventRemovedFromGame(), this, nullptr));
    mFlags &= uint8_t(~FlagInGame);
}

void TEntity::SetCounted(bool counted) {
    // Keeps the flag and the tallies in step: two calls with true raise the counters once, and a
    // later false takes off exactly that one.
    if (counted == IsCounted()) return;
    AdjustCounts(counted ? 1 : -1);
    if (counted)
        mFlags |= FlagCounted;
    else
        mFlags &= uint8_t(~FlagCounted);
}

// Every class counts its own type and each type above it: the walk up the
// type tree from the entity's type stands for the per-class chains.
void TEntity::AdjustCounts(int32_t delta) {
    if (!mPlayer) return;
    // The outer loop climbs from the player's record through its parents, the inner one from the
    // entity's type up to the root, where the parent is negative. For a type with two types above
    // it and a record with one parent, that is 3 type counters in each of 2 records, 6 in all, and
    // 2 description counts.
    for (TEntityTypeCounts* counts = &mPlayer->GetTypeCounts(); counts; counts = counts->GetParent()) {
        for (int32_t type = GetEntityType(); type >= 0; type = GetParentEntityType(type))
            counts->AdjustTypeCount(type, delta);
        counts->AdjustDescriptionCount(this, delta);
    }
}

void TEntity::ItemNotify(uint32_t) {}
void TEntity::OnFadeFinished(TEntityFadeEffect*) {}

int32_t TEntity::GetEntityType() const { return mDescription ? mDescription->GetEntityType() : ET_Entity; }

// Goes by the description's type, not by the C++ class: an entity without a description counts as
// plain ET_Entity, whatever its class.
bool TEntity::IsKindOf(int32_t type) const { return IsKindOfType(GetEntityType(), type); }

TEntityTypeCounts& TEntity::GetTypeCounts(TEntity* entity) { return entity->mPlayer->GetTypeCounts(); }

const TString& TEntity::GetTextDescription() const {
    return mDescription ? mDescription->GetTextDescription() : EmptyText();
}

void TEntity::WriteIDKey(TAsciiOutFilter& filter, const char* key) const { filter << key << "=" << mEntityID << "\n"; }

void TEntity::WriteDescriptionIDKey(TAsciiOutFilter& filter, const char* key) const {
    filter << key << "=" << (mDescription ? mDescription->GetDescriptionID() : 0u) << "\n";
}

// Each playing sound leaves a tag, and the tags show whether the sounds are on, so switching on
// twice does not start them double. Switching off empties the list, which lets a later switch on
// start afresh.
void TEntity::SetAmbientSounds(bool on) {
    if (on) {
        if (!mAmbientSoundTags.empty() || !mDescription) return;
        for (uint32_t sound : mDescription->GetAmbientSounds())
            mAmbientSoundTags.push_back(SfxManager.Play(sound, mPosition, 1.0f, 0.0f, -1, -1, -1));
        return;
    }
    while (!mAmbientSoundTags.empty()) {
        SfxManager.StartFadeOut(mAmbientSoundTags.back(), 0.5f, 0.0f, true);
        mAmbientSoundTags.pop_back();
    }
}

// Height is ignored, and squares are compared to save the root. The edge counts as inside: offsets
// of 3 and 4 with radius 5 give 25 >= 25.
bool TEntity::IsWithinRadius2D(const TVector3& point, float radius) const {
    float dx = mPosition.x - point.x, dy = mPosition.y - point.y;
    return radius * radius >= dx * dx + dy * dy;
}

// Makes the set on first use, so even a query through HasLock leaves an empty set behind, and Save
// then writes its "LockSet" line.
TLibVector<uint32_t>& TEntity::LockSet() {
    if (!mLockSet) mLockSet = new TLibVector<uint32_t>;
    return *mLockSet;
}

// Returns false when the lock is already held, and so adds no duplicates; RemoveLock needs to
// erase just one match.
bool TEntity::AddLock(uint32_t id) {
    TLibVector<uint32_t>& locks = LockSet();
    if (std::find(locks.begin(), locks.end(), id) != locks.end()) return false;
    locks.push_back(id);
    return true;
}

bool TEntity::HasLock(uint32_t id) {
    TLibVector<uint32_t>& locks = LockSet();
    return std::find(locks.begin(), locks.end(), id) != locks.end();
}

void TEntity::RemoveLock(uint32_t id) {
    TLibVector<uint32_t>& locks = LockSet();
    auto found = std::find(locks.begin(), locks.end(), id);
    // Removing a lock that is not held does nothing.
    if (found != locks.end()) locks.erase(found);
}

TString TEntity::GetDebugName() const {
    TString name;
    name.SPrintf("Entity %d", int(mEntityID));
    return name;
}

// The only entity in the list has no neighbours on either side, so the test against the head is
// needed to find it.
bool TEntity::InProcessList() const { return mPrev || mNext || GetProcessListHead() == this; }
