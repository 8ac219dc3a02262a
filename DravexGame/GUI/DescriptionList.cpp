/*
 * Collects the local player's available descriptions, filters and sorts them, and tracks which one
 * is selected. Changes to filter or content only clear the valid flag and stamp the frame; the
 * work waits until Refresh finds the flag cleared. The old entries stay in place until then,
 * because the rebuild reads the selected description from them before it refills the list.
 */
#include "DravexGame/GUI/DescriptionList.h"

#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/LayoutCommands.h"
#include "DravexGame/World/PatternSet.h"
#include "Middleware/TarnGraphics/Screen.h"

#include <algorithm>
#include <climits>

namespace {

// Acquires the new set before releasing the old one, so storing the set already held cannot drop
// its last reference in between. A null set just empties the slot.
void Hold(TPatternSet*& slot, TPatternSet* set) {
    if (set) set->AcquireRef();
    if (slot) slot->ReleaseRef();
    slot = set;
}

bool IsTrapLike(int32_t type) {
    return IsKindOfType(type, ET_Sensor) || IsKindOfType(type, ET_Trap) || IsKindOfType(type, ET_EntityCreator);
}

int32_t ListOrder(const TEntityDescription* description) {
    auto* scenery = dynamic_cast<const TEntSceneryDescription*>(description);
    return scenery ? scenery->mListOrder : INT_MAX;
}

bool IsBuildable(TEntityDescription* description) {
    auto* block = dynamic_cast<TEntBuildingBlockDescription*>(description);
    return block && block->mPlayerBuildable;
}

} // namespace

// Descriptions that are not scenery get INT_MAX and so come after scenery with a smaller order.
// The ID settles ties because std::sort does not keep equal elements in their earlier order.
bool CompareDescriptionListOrder(const TEntityDescription* a, const TEntityDescription* b) {
    const int32_t ka = ListOrder(a), kb = ListOrder(b);
    if (ka != kb) return ka < kb;
    return a->GetDescriptionID() < b->GetDescriptionID();
}

TEntityDescriptionList::~TEntityDescriptionList() {
    Hold(mFilterA, nullptr);
    Hold(mFilterB, nullptr);
}

void TEntityDescriptionList::Stamp() {
    mStamp[0] = TScreen::FrameNumber();
    mStamp[1] = 0;
}

void TEntityDescriptionList::SetFilter(int32_t category, TPatternSet* filterA, TPatternSet* filterB) {
    mPreset = nullptr;
    // The same filter keeps list and selection, though the preset is already dropped. An empty
    // list is always redone.
    if (category == mCategory && filterA == mFilterA && filterB == mFilterB && !mDescriptions.empty()) return;
    mCategory = category;
    Hold(mFilterA, filterA);
    Hold(mFilterB, filterB);
    mValid = false;
    mSelected = -1;
    Stamp();
}

void TEntityDescriptionList::Select(int32_t index) {
    // The index is checked against the list as last built; nothing is refreshed here.
    if (index < -1 || index >= int32_t(mDescriptions.size())) index = -1;
    mPreset = nullptr;
    if (index == mSelected) return;
    mSelected = index;
    Stamp();
}

void TEntityDescriptionList::MarkDirty() {
    mValid = false;
    Stamp();
}

void TEntityDescriptionList::SetPlacementActive(bool active) {
    mPlacementActive = active;
    Stamp();
}

const TLibVector<TEntityDescription*>& TEntityDescriptionList::Refresh() {
    if (!mValid) Rebuild();
    return mDescriptions;
}

bool TEntityDescriptionList::Passes(TEntityDescription* description) const {
    const int32_t type = description->GetEntityType();
    if (mCategory == CategoryFurniture && IsTrapLike(type)) return false;
    if (mCategory == CategoryTraps && !IsTrapLike(type)) return false;
    auto* block = dynamic_cast<TEntBuildingBlockDescription*>(description);
    // Filter A rejects whatever is not a building block, while filter B lets descriptions that are
    // not scenery through.
    if (mFilterA && !(block && block->AcceptsTileSet(mFilterA))) return false;
    auto* scenery = dynamic_cast<TEntSceneryDescription*>(description);
    if (mFilterB && scenery && !scenery->AcceptsOriginalTileSet(mFilterB)) return false;
    return true;
}

void TEntityDescriptionList::Rebuild() {
    // Must be read before the clear, since the index means nothing in the new list.
    TEntityDescription* remembered =
        mSelected >= 0 && mSelected < int32_t(mDescriptions.size()) ? mDescriptions[mSelected] : nullptr;
    mDescriptions.clear();
    TGameSession* session = GetGameSession();
    TPlayer* player = session ? session->GetLocalPlayer() : nullptr;
    if (player) {
        GetEntityDescriptions()->ForEach([&](TEntityDescription* description) {
            const int32_t type = description->GetEntityType();
            if (IsKindOfType(type, ET_Room) || IsKindOfType(type, ET_SetPiece)) return;
            if (!player->IsEntityAvailable(description->GetDescriptionID())) return;
            const bool buildable = IsBuildable(description);
            if (!buildable && !DF_LevelDesign) return;
            bool keep = Passes(description);
            // Level design keeps scenery that no placement list restricts.
            auto* scenery = dynamic_cast<TEntSceneryDescription*>(description);
            // This exception overrides both tile set filters, but never adds to the trap category.
            if (!keep && !buildable && mCategory != CategoryTraps && scenery &&
                scenery->mRequireOriginalTileSet.empty())
                keep = true;
            if (keep) mDescriptions.push_back(description);
        });
    }
    std::sort(mDescriptions.begin(), mDescriptions.end(), CompareDescriptionListOrder);
    // The selection follows the description, not the position: if a new entry sorts ahead of
    // selected index 2, it becomes 3. If the description is gone, the selection is -1 and
    // placement ends.
    mSelected = -1;
    for (size_t i = 0; remembered && i < mDescriptions.size(); ++i)
        if (mDescriptions[i] == remembered) mSelected = int32_t(i);
    if (mSelected < 0) mPlacementActive = false;
    // Without a session or player the list is empty but still valid.
    mValid = true;
}
