#pragma once
// TMinionAdvancementTree: for each minion description 100 + s (slot s, not
// the type index), the description that trains into it, its place in that
// description's route, and every description reachable from it through the
// routes (itself first). Built once from the descriptions loaded at its
// first use. It keeps description IDs and looks the descriptions up when
// asked, so a description set read again never leaves it pointing at freed
// descriptions.
#include "DravexGame/Entities/EntityDescription.h"

#include <cstdint>
#include <vector>

class TEntMinion;
class TEntMinionDescription;
class TPlayer;

constexpr int32_t kAdvancementSlotCount = 13;
constexpr uint32_t kFirstMinionDescription = 100;

class TMinionAdvancementTree {
public:
    TMinionAdvancementTree();
    // Slot s belongs to description 100 + s.
    TEntMinionDescription* GetParent(int32_t slot) const;
    int32_t GetPosition(int32_t slot) const;
    std::vector<TEntMinionDescription*> GetReachable(int32_t slot) const;

    bool IsAdvancingTo(const TEntMinion* minion, int32_t slot) const;
    float GetProgressTowards(const TEntMinion* minion, int32_t slot) const;
    void StartAdvancingTo(TEntMinion* minion, int32_t slot) const;
    // The player has more of some description beyond the slot than the
    // world domination manager counts.
    bool IsLineOverCount(TPlayer* player, int32_t slot) const;
    // The player owns an object with a training slot that trains the
    // slot's parent into it.
    bool CanTrain(TPlayer* player, int32_t slot) const;

private:
    bool IsSlot(int32_t slot) const { return slot >= 0 && slot < kAdvancementSlotCount; }

    std::vector<uint32_t> mParent; // 0 for none
    std::vector<int32_t> mPosition;
    std::vector<std::vector<uint32_t>> mReachable;
};

// The one tree, built on first use.
const TMinionAdvancementTree& GetMinionAdvancementTree();
// The next use builds the tree again from the descriptions loaded then
// (tests that load descriptions of their own).
void ResetMinionAdvancementTree();
