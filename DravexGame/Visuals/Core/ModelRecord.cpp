/*
 * Fills the record an entity description keeps of its model: the files that make it up, its
 * animation set, and the texture swaps it needs under the current skin. BuildModelRecord first
 * sorts the description's entries by file ending, then loads a temporary model and compares its
 * texture names with the skin tables. The skin itself lives in the world grid, and the first
 * skin-specific entry read while none is set decides it. A record whose m_iSkin is set is tied to
 * that skin, and a change of skin drops it so that it can be built anew.
 */
#include "DravexGame/Visuals/Core/ModelRecord.h"

#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/AnimationSet.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Resources/ResourceManager_I.h"

#include <string>

namespace {

using TPairs = std::vector<std::pair<uint32_t, uint32_t>>;

// The desert's textures for the jungle's and the beach's.
constexpr const char* kDesertNames[12][2] = {
    {"Beach_CliffSand_A_01.tga", "Desert_CliffSand_A_01.tga"},
    {"Beach_CliffSand_A_02.tga", "Desert_CliffSand_A_02.tga"},
    {"Jungle_Floor_A_01.tga", "Desert_Floor_A_01.tga"},
    {"Jungle_Floor_SecondPass_A_01.tga", "Desert_Floor_SecondPass_A_01.tga"},
    {"Beach_OceanFloor_A_01.tga", "Desert_OceanFloor_A_01.tga"},
    {"Beach_Slope_LeadIn_A_01.tga", "Desert_Slope_LeadIn_A_01.tga"},
    {"Beach_Slope_LeadOut_A_01.tga", "Desert_Slope_LeadOut_A_01.tga"},
    {"Global_UnminedDirt_A_01.tga", "Desert_UnminedDirt_A_01.tga"},
    {"Global_UnminedDirt_SecondPass_A_01.tga", "Desert_UnminedDirt_SecondPass_A_01.tga"},
    {"Global_UnminedRock_A_01.tga", "Desert_UnminedRock_A_01.tga"},
    {"Global_UnminedRock_SecondPass_A_01.tga", "Desert_UnminedRock_SecondPass_A_01.tga"},
    {"Global_UnminedRock_Tileable_A_01.tga", "Desert_UnminedRock_Tileable_A_01.tga"},
};

TPairs MakeDesertPairs() {
    TPairs pairs;
    for (const auto& pair : kDesertNames) {
        // The renderer knows texture names by their IDs only once told.
        TEntityRenderClump::RegisterTextureName(pair[1]);
        pairs.emplace_back(TResource::StrToID(pair[0]), TResource::StrToID(pair[1]));
    }
    return pairs;
}

// The texture a model's texture is drawn with on the desert skin.
const char* DesertTextureFor(const std::string& name) {
    // An unlisted texture comes back as name's own characters, so the result must not outlive
    // name.
    for (const auto& pair : kDesertNames)
        if (name == pair[0]) return pair[1];
    return name.c_str();
}

// Says which textures a record built for the desert draws with, so a run's
// log shows the skin at work.
void ReportDesertRecord(const TEntityDescription* description, const TEntityRenderClump& model) {
    std::string drawn;
    for (int32_t i = 0; i < model.GetNumMeshHeaders(); ++i) {
        auto* mesh = dynamic_cast<const TEntityRenderMeshHeader*>(model.GetMeshHeader(i));
        if (!mesh) continue;
        for (const std::string& name : mesh->mTextureNames) {
            if (name.empty()) continue;
            drawn += drawn.empty() ? "" : ", ";
            drawn += DesertTextureFor(name);
        }
    }
    TracewellDebugPrintf("Desert skin: description %u draws %s\n", description->GetDescriptionID(),
                         drawn.empty() ? "no texture" : drawn.c_str());
}

// Both tables are made on the first call and live until the program ends, so callers may keep the
// reference. The jungle's is empty because the models already name the jungle and beach textures.
const TPairs& Table(int32_t skin) {
    static const TPairs none;
    static const TPairs desert = MakeDesertPairs();
    return skin == kSkinDesert ? desert : none;
}

bool EndsWith(const TString& name, const char* ending) {
    const int length = int(std::char_traits<char>::length(ending));
    return name.GetLength() >= length && name.Right(length).Compare(ending, false) == 0;
}

// Drops the other descriptions' records built for a skin other than this.
void DropRecordsNotFor(int32_t skin, const TEntityDescription* keep) {
    // When keep is not null, it is the description whose record is still being filled, and it is
    // passed over so that ReadEntry does not lose the record it writes to. Records without a skin
    // stay as well.
    GetEntityDescriptions()->ForEach([&](TEntityDescription* d) {
        const TModelRecord* record = d->GetModelRecordIfBuilt();
        if (d != keep && record && record->m_iSkin != kSkinNone && record->m_iSkin != skin) d->DropModelRecord();
    });
}

bool ModelUses(const TEntityRenderClump& model, uint32_t textureID) {
    for (int32_t i = 0; i < model.GetNumMeshHeaders(); ++i) {
        auto* mesh = dynamic_cast<const TEntityRenderMeshHeader*>(model.GetMeshHeader(i));
        if (!mesh) continue;
        for (const std::string& name : mesh->mTextureNames)
            if (TResource::StrToID(name.c_str()) == textureID) return true;
    }
    return false;
}

void ReadEntry(const TEntityDescription::TModelFile& file, TModelRecord* record,
               const TEntityDescription* description) {
    if (file.mSkin != kSkinNone) {
        // With no skin set yet, the first skinned entry chooses it. Entries of skin 1 and then
        // skin 0 set the skin to 1, and the second is then left out of the record.
        if (GetLayoutSkin() == kSkinNone) {
            GetWorldGrid().SetLayoutSkin(file.mSkin);
            DropRecordsNotFor(file.mSkin, description);
        }
        if (file.mSkin != GetLayoutSkin()) return;
        record->m_iSkin = file.mSkin;
    }
    const TString& name = file.mFileName;
    if (EndsWith(name, ".col")) {
        record->m_Collisions.emplace_back(name.GetData());
    } else if (EndsWith(name, ".gr2")) {
        record->m_Models.emplace_back(name.GetData());
    } else if (EndsWith(name, ".as")) {
        auto* set = dynamic_cast<TAnimationSet*>(GetResourceManager().GetResource(name.GetData(), 0));
        if (set) {
            // A second ".as" entry takes the place of the first, whose reference must be given up
            // here or it would never be released.
            if (record->m_pAnimationSet) record->m_pAnimationSet->ReleaseRef();
            record->m_pAnimationSet = set;
        }
    }
}

} // namespace

TModelRecord::~TModelRecord() {
    if (m_pAnimationSet) m_pAnimationSet->ReleaseRef();
}

int32_t GetLayoutSkin() { return GetWorldGrid().GetLayoutSkin(); }

void SetLayoutSkin(int32_t skin) {
    GetWorldGrid().SetLayoutSkin(skin);
    DropRecordsNotFor(skin, nullptr);
}

const std::vector<std::pair<uint32_t, uint32_t>>& GetSkinSubstitutions(int32_t skin) { return Table(skin); }

bool BuildModelRecord(TEntityDescription* description, TModelRecord* record) {
    for (const TEntityDescription::TModelFile* file : description->GetModelFiles())
        ReadEntry(*file, record, description);
    // An animation set alone does not make a model, and entries left out for their skin do not
    // count.
    if (record->m_Models.empty() && record->m_Collisions.empty()) return false;
    auto* model = new TEntityRenderClump(nullptr);
    description->LoadModel(model);
    const int32_t current = GetLayoutSkin();
    // True once the record is known to depend on the skin. The desert table is read in a jungle
    // level too: a model with Jungle_Floor_A_01.tga gets no substitution there, but the record is
    // marked skin 0, so a change to desert drops it. In a desert level the same pair is stored.
    bool used = record->m_iSkin == current;
    for (int32_t skin : {kSkinJungle, kSkinDesert}) {
        if (skin != current && used) continue;
        for (const auto& pair : Table(skin)) {
            if (!ModelUses(*model, pair.first)) continue;
            if (skin == current) record->m_Substitutions.push_back(pair);
            used = true;
        }
    }
    if (used) record->m_iSkin = current;
    if (record->m_iSkin == kSkinDesert) ReportDesertRecord(description, *model);
    delete model;
    return true;
}

void ReleaseAllModelRecords() {
    GetEntityDescriptions()->ForEach([](TEntityDescription* d) { d->DropModelRecord(); });
}
