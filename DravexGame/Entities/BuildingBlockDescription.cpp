/*
 * Reads the tuning text of building blocks into shared descriptions and answers questions about
 * them. ReadAscii matches keyword lines one after another and stores each value in a field, and
 * the getters later turn those fields into a price, an icon name, a shadow mesh or effect
 * parameters. Some answers are worked out on first request and then kept: the shadow mesh until
 * the description is destroyed, the icon name in the slots that ReadAscii also fills. The same
 * description can be read again while objects use it, so lists are replaced when their key first
 * turns up and the area effect is reloaded in place.
 */
#include "DravexGame/Entities/BuildingBlockDescription.h"

#include "DravexGame/AI/AreaEffect.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/MinionTypes.h"
#include "DravexGame/Entities/EntityFilter.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/EntityClump.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/ShadowMesh.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/TypedResource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// MatchKeywordArray returns an index into this table, and ReadAscii compares it with TKey. A new
// key has to go at the same position in both lists.
const char* const kKeys[] = {
    "---",
    "Speed",
    "Health",
    "Loyalty",
    "Smarts",
    "Attention",
    "Endurance",
    "FOVRange",
    "FOVAngle",
    "EvidenceRating",
    "ValueRating",
    "ThreatRating",
    "PurchaseCost",
    "CanBeReflected",
    "HeatGenerated",
    "CanCastShadow",
    "Destructible",
    "RateOfDecay",
    "AreaEffect",
    "CanCastVolumetricShadow",
    "IgnoreTextureForShadow",
    "GUIIconBaseName",
    "NotPlayerBuildable",
    "SpecialEffect",
    "CantDeleteLast",
    "NotSelectable",
    "ConsidererClass",
    "ConsiderPoints",
    "ResearchCashIncentiveModifier",
    "LowDetailShaderDistance",
    "NumFilters",
};
constexpr int kKeyCount = int(sizeof kKeys / sizeof kKeys[0]);
// Catches a string added or dropped here, but not two strings swapped or a change made to TKey
// alone.
static_assert(kKeyCount == 31);

enum TKey {
    KeyDashes,
    KeySpeed,
    KeyHealth,
    KeyLoyalty,
    KeySmarts,
    KeyAttention,
    KeyEndurance,
    KeyFOVRange,
    KeyFOVAngle,
    KeyEvidence,
    KeyValue,
    KeyThreat,
    KeyPurchaseCost,
    KeyCanBeReflected,
    KeyHeat,
    KeyCanCastShadow,
    KeyDestructible,
    KeyRateOfDecay,
    KeyAreaEffect,
    KeyVolumetric,
    KeyIgnoreTexture,
    KeyIconBaseName,
    KeyNotPlayerBuildable,
    KeySpecialEffect,
    KeyCantDeleteLast,
    KeyNotSelectable,
    KeyConsidererClass,
    KeyConsiderPoints,
    KeyResearchCash,
    KeyLowDetail,
    KeyNumFilters,
};

// The first number of the keyword line.
float FirstFloat(float current) {
    // Starts from the field's present value. A missing number is reported, but reading goes on
    // with the next key.
    float value = current;
    if (!GetKeywordLine().ReadNextNumber(&value, nullptr, 0)) ReportKeywordError("a number was expected");
    return value;
}

int32_t FirstInteger(int32_t current) {
    int value = current;
    if (!GetKeywordLine().ReadNextNumber(&value, nullptr, 0)) ReportKeywordError("a number was expected");
    return value;
}

// A value that does not compare equal to "true" turns the flag off without an error message.
bool ValueIsTrue() { return GetKeywordLine().ReadValue().Compare("true", false) == 0; }

// Declared ahead for GetIconName; the definition is in the unnamed namespace at the end, which is
// the same namespace within one source file.
bool EntityRenderHasIcon(const TString& name);

} // namespace

// --- TEntBaseEntityDescription ---

int32_t TEntBaseEntityDescription::GetType() const { return ET_BaseEntity; }

bool TEntBaseEntityDescription::IsOfType(int32_t type) const { return type == ET_Entity || type == ET_BaseEntity; }

bool TEntBaseEntityDescription::AcceptsTileSet(TPatternSet*) { return false; }

// --- TEntBuildingBlockDescription ---

TEntBuildingBlockDescription::TEntBuildingBlockDescription() = default;

// The area effect and the filters are owned outright and deleted. The shadow mesh is reference
// counted, so the description gives up just its own reference.
TEntBuildingBlockDescription::~TEntBuildingBlockDescription() {
    delete mAreaEffect;
    if (mShadowMesh) mShadowMesh->Release();
    for (TEntityFilterCriterion* filter : mFilters) delete filter;
}

int32_t TEntBuildingBlockDescription::GetType() const { return ET_BuildingBlock; }

// Lists the parent types by hand instead of asking the base class, so a type added above this one
// must be added here too.
bool TEntBuildingBlockDescription::IsOfType(int32_t type) const {
    return type == ET_Entity || type == ET_BaseEntity || type == ET_BuildingBlock;
}

TError TEntBuildingBlockDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntBaseEntityDescription::ReadAscii(filter);
    // Gives each skin a slot before ReadIconBaseName indexes the list by skin.
    mIconBaseNames.resize(kSkinCount);
    // These flags last for one call. The first key of a kind empties its list and later ones add
    // to it, so reading a description twice replaces the entries instead of doubling them.
    bool firstTexture = true, firstIcon = true, firstEffect = true;
    for (;;) {
        int key = MatchKeywordArray(kKeys, &filter, kKeyCount);
        // A line that matches no key ends the description, and control goes back to the caller.
        if (key < 0) break;
        switch (key) {
        case KeyHealth:
        case KeyLoyalty:
        case KeySmarts:
        case KeyAttention:
        // The five attribute keys are consecutive in TKey, in the order of the slots. KeySmarts is
        // 4 and KeyHealth is 2, so "Smarts" lands in slot 2; "Endurance" lands in slot 4, the last
        // one.
        case KeyEndurance: mAttributeMax[key - KeyHealth] = FirstFloat(mAttributeMax[key - KeyHealth]); break;
        case KeyFOVRange: mFOVRange = FirstFloat(mFOVRange); break;
        case KeyFOVAngle: mFOVAngle = FirstFloat(mFOVAngle); break;
        case KeyEvidence: mEvidenceRating = FirstFloat(mEvidenceRating); break;
        case KeyValue: mValueRating = FirstFloat(mValueRating); break;
        case KeyThreat: mThreatRating = FirstFloat(mThreatRating); break;
        case KeyResearchCash: mResearchCashIncentiveModifier = FirstFloat(mResearchCashIncentiveModifier); break;
        case KeyLowDetail: mLowDetailShaderDistance = FirstFloat(mLowDetailShaderDistance); break;
        case KeyPurchaseCost: {
            // The buyers' trips are counted from the price: a negative one
            // has no meaning and would overflow that count.
            const int32_t cost = FirstInteger(mPurchaseCost);
            if (cost < 0)
                ReportKeywordError("\"PurchaseCost\" %d is negative; it stays %d", int(cost), int(mPurchaseCost));
            else
                mPurchaseCost = cost;
            break;
        }
        case KeyConsiderPoints: mConsiderPoints = FirstInteger(mConsiderPoints); break;
        case KeyHeat: mHeatGenerated = GetKeywordLine().ReadValue().GetFloat(); break;
        case KeyRateOfDecay: mRateOfDecay = GetKeywordLine().ReadValue().GetFloat(); break;
        case KeyCanBeReflected: mCanBeReflected = ValueIsTrue(); break;
        case KeyCanCastShadow: mCanCastShadow = ValueIsTrue(); break;
        case KeyDestructible: mDestructible = ValueIsTrue(); break;
        case KeyVolumetric: mCanCastVolumetricShadow = ValueIsTrue(); break;
        // The presence of this key is enough to clear the flag and no value is read.
        // "CantDeleteLast" and "NotSelectable" work the same way.
        case KeyNotPlayerBuildable: mPlayerBuildable = false; break;
        case KeyCantDeleteLast: mCanDeleteLast = false; break;
        case KeyNotSelectable: mSelectable = false; break;
        case KeyAreaEffect:
            // Read again into the same definition: the area effects of the
            // objects and items in play keep reading it.
            if (mAreaEffect)
                mAreaEffect->Reset(false, 0.0f, 1000000.0f);
            else
                mAreaEffect = new TAreaEffectDefinition(false, 0.0f, 1000000.0f);
            // The result of Load takes the place of the base class's result and is what ReadAscii
            // returns.
            result = mAreaEffect->Load(filter);
            break;
        case KeyIgnoreTexture:
            if (firstTexture) mShadowIgnoreTextures.clear();
            firstTexture = false;
            mShadowIgnoreTextures.push_back(TResource::StrToID(GetKeywordLine().ReadValue().GetData()));
            break;
        case KeyIconBaseName:
            ReadIconBaseName(firstIcon);
            firstIcon = false;
            break;
        case KeySpecialEffect:
            if (firstEffect) mSpecialEffects.clear();
            firstEffect = false;
            ReadSpecialEffect();
            break;
        case KeyConsidererClass:
            mConsidererClass = GetMinionTypeIndexByName(GetKeywordLine().ReadValue().GetData());
            break;
        case KeyNumFilters: {
            ReadEntityFilters(filter, GetKeywordLine().ReadValue().GetInteger(), mFilters);
            break;
        }
        // These keys are recognised but store nothing. Without their entries in kKeys they would
        // end the loop and cut the description short.
        default: // "---", "Speed"
            break;
        }
    }
    return result;
}

// A value naming a known skin sets that skin's slot; other values fill the slots still empty. A
// plain name therefore serves as the default whether it comes before or after a skin's own name:
// before, it is overwritten in that slot, and after, it leaves that slot alone.
void TEntBuildingBlockDescription::ReadIconBaseName(bool first) {
    if (first)
        for (TString& name : mIconBaseNames) name = "";
    TString value = GetKeywordLine().ReadValue();
    TString skinName, name = value;
    if (SplitSkinValue(value, skinName, name)) {
        int32_t skin = LayoutSkinFromName(skinName);
        if (skin >= 0) {
            mIconBaseNames[skin] = name;
            return;
        }
    }
    for (TString& icon : mIconBaseNames)
        if (icon.IsEmpty()) icon = name;
}

void TEntBuildingBlockDescription::ReadSpecialEffect() {
    TString value = GetKeywordLine().ReadValue();
    int comma = value.FindSubstring(",");
    // An entry needs text on both sides of the comma. "Sparks,2" gives the ID of "Sparks" and the
    // parameters "2"; "Sparks" or "Sparks," adds nothing.
    if (comma <= 0 || comma == value.GetLength() - 1) return;
    TSpecialEffectEntry entry;
    entry.mID = TResource::StrToID(value.Left(comma).GetData());
    entry.mParameters = value.From(comma + 1);
    mSpecialEffects.push_back(entry);
}

bool TEntBuildingBlockDescription::MatchesFilters(TEntity* entity) const {
    return !entity || PassesEntityFilters(mFilters, entity);
}

// -1, the default, lets any minion type consider the object.
bool TEntBuildingBlockDescription::GetConsidererClassMatches(int32_t minionType) const {
    return mConsidererClass == -1 || mConsidererClass == minionType;
}

// A description's cost scaled past what an int holds costs the most an int
// holds (or the least, scaled below it); a scale that is no number, nothing.
int32_t TEntBuildingBlockDescription::GetPurchaseCost() const {
    const double cost = double(float(mPurchaseCost) * GetGameSession()->GetDifficultySettings().GetObjectCostScale());
    // Has to come before the clamp: a NaN passes through std::clamp unchanged, and converting it
    // to an integer is undefined.
    if (std::isnan(cost)) return 0;
    // A double holds both int limits exactly, which a float can't, so the clamped value fits. The
    // conversion drops the fraction: a cost of 50 at a scale of 0.75 is 37.5 and becomes 37.
    return int32_t(std::clamp(cost, double(INT32_MIN), double(INT32_MAX)));
}

TShadowMesh* TEntBuildingBlockDescription::GetShadowMesh(TEntBuildingBlock* entity) {
    // A null answer is not remembered, so a later call with an entity can still make the mesh.
    // Once made, it is returned even without an entity.
    if (mShadowMesh || !mCanCastVolumetricShadow || !entity) return mShadowMesh;
    std::vector<uint32_t> ignored(mShadowIgnoreTextures.begin(), mShadowIgnoreTextures.end());
    // The ignored textures are taken at this moment; reading the description again later does not
    // change a mesh already made.
    mShadowMesh = new TShadowMesh(entity->GetClump(), ignored);
    return mShadowMesh;
}

TString TEntBuildingBlockDescription::GetSpecialEffectParameters(uint32_t id) const {
    for (const TSpecialEffectEntry& entry : mSpecialEffects)
        if (entry.mID == id) return entry.mParameters;
    return TString();
}

const TString& TEntBuildingBlockDescription::GetIconName() {
    mIconBaseNames.resize(kSkinCount);
    int32_t skin = GetWorldGrid().GetLayoutSkin();
    // A skin outside the slots uses the first one instead of indexing past the list.
    if (skin < 0 || skin >= kSkinCount) skin = 0;
    TString& name = mIconBaseNames[skin];
    // For a short name "Chair" the image set is searched for "Chair_Button_O", but "Chair" is what
    // gets stored. "Missing_Artwork" is stored as well, so a failed search is not repeated on each
    // call.
    if (name.IsEmpty()) {
        TString entry = mShortName;
        entry.Append("_Button_O");
        name = EntityRenderHasIcon(entry) ? mShortName : TString("Missing_Artwork");
    }
    return name;
}

namespace {

// "Entity_Renders.is" is asked for once and kept until exit.
bool EntityRenderHasIcon(const TString& name) {
    static TImageSet* renders = nullptr;
    // Kept apart from the pointer so that a failed load, which leaves the pointer null, is not
    // tried again.
    static bool asked = false;
    if (!asked) {
        asked = true;
        renders = GetResourceAs<TImageSet>("Entity_Renders.is");
    }
    return renders && renders->GetLabelID(name.GetData()) != TImageSet::NotFound;
}

} // namespace
