#pragma once
// Layout skins and model records. An island is drawn as jungle (skin 0) or
// desert (skin 1): the same models, with the desert textures substituted for
// the jungle and beach ones. An entity description keeps, in its model
// record (TEntityDescription::GetModelInfo), the model and collision files
// and the animation set of its model entries, and the texture substitutions
// that its model needs under the current skin; a record that depends on the
// skin is dropped when the skin changes, and built again on its next use.
#include "TarnBase/General/LibAllocator.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TAnimationSet;
class TEntityDescription;

constexpr int32_t kSkinNone = -1;
constexpr int32_t kSkinJungle = 0;
constexpr int32_t kSkinDesert = 1;

class TModelRecord : public TBaseAllocator {
public:
    TModelRecord() = default;
    TModelRecord(const TModelRecord&) = delete;
    TModelRecord& operator=(const TModelRecord&) = delete;
    // Releases the animation set.
    ~TModelRecord();

    // The ".gr2" and ".col" files of the skin's entries, in order (the
    // renderer reads them into each model).
    std::vector<std::string> m_Models;
    std::vector<std::string> m_Collisions;
    // The ".as" entry's set (one reference), or null.
    TAnimationSet* m_pAnimationSet = nullptr;
    // (from, to) texture IDs applied when the model is drawn.
    std::vector<std::pair<uint32_t, uint32_t>> m_Substitutions;
    // kSkinNone when the record does not depend on the skin.
    int32_t m_iSkin = kSkinNone;
};

// The current skin (kSkinNone until a level or a skin-specific model entry
// sets one).
int32_t GetLayoutSkin();
// Sets the skin and drops the records built for another one.
void SetLayoutSkin(int32_t skin);
// The substitution table of a skin (empty for a skin without one).
const std::vector<std::pair<uint32_t, uint32_t>>& GetSkinSubstitutions(int32_t skin);

// Fills a description's new record (attached already) as GetModelInfo does:
// false when the description's model cannot be loaded.
bool BuildModelRecord(TEntityDescription* description, TModelRecord* record);
// Drops every description's record (application shutdown).
void ReleaseAllModelRecords();
