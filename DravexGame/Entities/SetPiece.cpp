/*
 * Reads the record of a large structure's fixed piece, finds where the piece stands and keeps it
 * tied to its structure. FindPlacement uses the dummy name from the record to pick a structure,
 * and CreateAtPlacement creates the piece there, adds it to the game and attaches it.
 * AcceptsTileSet answers separately whether the piece may be offered, from the tile set, the
 * cave's state and the local player's stock. A live piece holds one counted reference to its
 * structure in mAttached, changed through LinkScenery and given back on destruction.
 */
#include "DravexGame/Entities/SetPiece.h"

#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/LargeScenery.h"
#include "DravexGame/Entities/EntityTypeCounts.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/RocketCave.h"
#include "Platform/Tracewell/Tracewell.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "DravexGame/World/PatternSet.h"

#include <algorithm>
#include <cstdlib>

TError TEntSetPieceDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntBuildingBlockDescription::ReadAscii(filter);
    if (!result) return result;
    bool friendsRead = false, autoBuiltRead = false;
    for (;;) {
        int key = MatchKeyword(&filter, 5, "PlacedAtPosDummyName", "FriendTileSet", "AutoBuiltObject",
                               "ResourceRequiredType", "ResourceRequiredQuantity");
        if (key < 0) break;
        if (key == 0) {
            mPlacedAtPosDummyName = RecordValueText();
        } else if (key == 1) {
            // The first FriendTileSet line empties the list and later ones append, so a record
            // replaces entries already held, while a record without such a line keeps them.
            // AutoBuiltObject follows the same rule with its own flag.
            if (!friendsRead) mFriendTileSets.clear();
            friendsRead = true;
            mFriendTileSets.push_back(PatternNameToID(RecordValueText()));
        } else if (key == 2) {
            if (!autoBuiltRead) mAutoBuiltObjects.clear();
            autoBuiltRead = true;
            // Only the description ID of the entry is used.
            mAutoBuiltObjects.push_back(uint32_t(std::strtoul(RecordValueText(), nullptr, 10)));
        } else if (key == 3) {
            mResourceRequiredType = ItemTypeFromName(RecordValueText());
        } else {
            ReadKeywordInteger(mResourceRequiredQuantity);
        }
    }
    return result;
}

// --- Placement ---

bool FindDummyPlacement(const TEntity& structure, const char* name, TVector3& position, TQuaternion& orientation) {
    TEntityElementClump* clump = structure.GetClump();
    // A structure without a model takes the same way out as a missing dummy, and position and
    // orientation stay untouched.
    int32_t dummy = clump ? clump->GetDummyIndex(name) : -1;
    if (dummy < 0) return false;
    TMatrix4 local, placement, world;
    clump->MakeDummyTransform(dummy, local);
    structure.GetOrientation().ToRotationMatrix(&placement);
    placement.SetTranslate(structure.GetPosition());
    // The dummy's transform comes first and the structure's second, so the dummy's offset turns
    // with the structure before it is moved. With an unturned structure at (10, 5, 0), a dummy at
    // (2, 0, 0) lands at (12, 5, 0).
    world.SetMul(local, placement);
    position = TVector3(world.m[12], world.m[13], world.m[14]);
    orientation.FromRotationMatrix(world);
    return true;
}

bool TEntSetPieceDescription::FindPlacement(TVector3& position, TQuaternion& orientation,
                                            TEntLargeScenery*& structure) const {
    for (TEntLargeScenery* scenery : GetLargeSceneryInstances()) {
        if (!scenery->IsActive() || scenery->FindAttachedSetPiece(GetDescriptionID()) ||
            !FindDummyPlacement(*scenery, mPlacedAtPosDummyName.c_str(), position, orientation))
            continue;
        structure = scenery;
        // The first match settles the search: a blueprint gives false even if a later structure
        // would do. The out values are already written by then, so callers must go by the return
        // value.
        return !IsBlueprintStatus(scenery->GetStatus());
    }
    return false;
}

TEntSetPiece* TEntSetPieceDescription::CreateAtPlacement() {
    TVector3 position;
    TQuaternion orientation;
    TEntLargeScenery* structure = nullptr;
    if (!FindPlacement(position, orientation, structure)) return nullptr;
    auto* piece = dynamic_cast<TEntSetPiece*>(CreateEntity(GetDescriptionID(), position, orientation, NewEntityID()));
    if (!piece) {
        TracewellDebugPrintf("Set piece %u could not be created\n", GetDescriptionID());
        return nullptr;
    }
    piece->AddToGame(GetGameSession()->FindPlayer(0));
    structure->AttachSetPiece(piece);
    return piece;
}

bool TEntSetPieceDescription::AcceptsTileSet(TPatternSet* set) {
    if (!set || std::find(mFriendTileSets.begin(), mFriendTileSets.end(), set->GetOwnID()) == mFriendTileSets.end())
        return false;
    TEntRocketCave* cave = GetCurrentRocketCave();
    if (cave && cave->IsStructureOrderedOrBuilt(this)) return false;
    if (mResourceRequiredQuantity < 1) return true;
    TPlayer* local = GetGameSession()->GetLocalPlayer();
    uint32_t resource = GetDefaultItemDescription(mResourceRequiredType);
    int32_t owned = local ? local->GetTypeCounts().GetCountByDescriptionID(resource) : 0;
    // What the cave's ordered structures still need is taken off first: with 12 owned, 8 still
    // needed and 5 required, only 4 are left and the offer fails; 13 owned would pass. Without a
    // local player the stock counts as 0.
    return owned - (cave ? cave->GetResourcesStillRequired() : 0) >= mResourceRequiredQuantity;
}

// --- Set piece ---

TEntSetPiece::~TEntSetPiece() {
    if (mAttached) mAttached->Release();
}

void TEntSetPiece::Destroy() {
    if (IsDestroyed()) return;
    if (mAttached) mAttached->DetachSetPiece(this);
    TEntBuildingBlock::Destroy();
}

// --- Animation and validity ---

namespace {

void MarkAnimating(TEntity* piece, bool on) {
    TEntityElementClump* clump = piece->GetClump();
    if (!clump) return;
    if (on)
        clump->SetClumpFlags(TEntSetPiece::kAnimatingClumpFlag);
    else
        clump->ClearClumpFlags(TEntSetPiece::kAnimatingClumpFlag);
}

} // namespace

TAnimationControl* TEntSetPiece::PlayAnimation(TStoredAnimation* animation, uint32_t flags) {
    // Stopping clears the animating mark, so the mark must be set afterwards; the other way round
    // the new animation would play unmarked.
    StopAllAnimations();
    MarkAnimating(this, true);
    return TEntBuildingBlock::PlayAnimation(animation, flags);
}

TAnimationControl* TEntSetPiece::PlayAnimation(uint32_t animationID, uint32_t flags) {
    StopAllAnimations();
    MarkAnimating(this, true);
    return TEntBuildingBlock::PlayAnimation(animationID, flags);
}

void TEntSetPiece::StopAnimation(uint32_t animationID) {
    TEntBuildingBlock::StopAnimation(animationID);
    MarkAnimating(this, false);
}

void TEntSetPiece::StopAllAnimations() {
    TEntBuildingBlock::StopAllAnimations();
    MarkAnimating(this, false);
}

void TEntSetPiece::SetCounted(bool counted) {
    if (counted == IsCounted()) return;
    TEntBuildingBlock::SetCounted(counted);
    PostGameEvent(TGameEvent(counted ? EVENT_SCENERY_BECOMING_VALID : EVENT_SCENERY_BECOMING_INVALID, this, nullptr));
}

void TEntSetPiece::SetAttachedScenery(TEntLargeScenery* structure) {
    if (structure) {
        // This reference holds the structure while it builds the automatic pieces. LinkScenery
        // takes the one that lasts, and the Release at the end gives this one back.
        structure->AddRef();
        auto* description = dynamic_cast<TEntSetPieceDescription*>(GetDescription());
        if (description)
            for (uint32_t id : description->mAutoBuiltObjects)
                if (TEntSetPiece* piece = structure->CreateAutoBuiltSetPiece(id))
                    CreateEntityFadeEffect(piece, 0.0f, 2.0f, true, false);
    }
    LinkScenery(structure);
    if (structure) structure->Release();
}

void TEntSetPiece::LinkScenery(TEntLargeScenery* structure) {
    // Adding the new reference before dropping the old one keeps the count above zero when the
    // same structure is linked again.
    if (structure) structure->AddRef();
    if (mAttached) mAttached->Release();
    mAttached = structure;
}
