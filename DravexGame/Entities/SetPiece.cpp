#include "DravexGame/Entities/SetPiece.h"

#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntItem.h"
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

bool TEntSetPieceDescription::FindPlacement(TVector3& position, TEntLargeScenery*& structure) const {
    for (TEntLargeScenery* scenery : GetLargeSceneryInstances()) {
        if (!scenery->IsActive() || !scenery->GetClump() || scenery->FindAttachedSetPiece(GetDescriptionID()) ||
            !scenery->FindDummyPosition(mPlacedAtPosDummyName.c_str(), position))
            continue;
        structure = scenery;
        return !IsBlueprintStatus(scenery->GetStatus());
    }
    return false;
}

TEntSetPiece* TEntSetPieceDescription::CreateAtPlacement() {
    TVector3 position;
    TEntLargeScenery* structure = nullptr;
    if (!FindPlacement(position, structure)) return nullptr;
    auto* piece = dynamic_cast<TEntSetPiece*>(
        CreateEntity(GetDescriptionID(), position, structure->GetOrientation(), NewEntityID()));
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

void TEntSetPiece::SetAttachedScenery(TEntLargeScenery* structure) {
    if (structure) {
        structure->AddRef();
        auto* description = dynamic_cast<TEntSetPieceDescription*>(GetDescription());
        if (description)
            for (uint32_t id : description->mAutoBuiltObjects)
                if (TEntSetPiece* piece = structure->CreateAutoBuiltSetPiece(id))
                    CreateEntityFadeEffect(piece, 0.0f, 2.0f, true, false);
    }
    if (mAttached) mAttached->Release();
    mAttached = structure;
}
