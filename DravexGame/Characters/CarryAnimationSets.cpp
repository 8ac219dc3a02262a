/*
 * Holds the animation data that characters share while carrying, being carried or being guarded.
 * The pair and guard tables are filled in one go by LoadCarryAnimationSets, while item motion sets
 * and track masks are made when first asked for; ReleaseCarryAnimationSets drops them all, so
 * callers only borrow what the getters return. Retained animations are kept apart from this, in a
 * hash table whose entries each hold one reference to a cache node until a release or purge.
 */
#include "DravexGame/Characters/CarryAnimationSets.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/System/KeywordReader.h"
#include "Middleware/Granny/GrannyAnimation.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/AnimationSet.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Resources/ResourceManager_I.h"

#include <cctype>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr int kPairCount = kNumAnimBodyTypes * kNumAnimBodyTypes;
constexpr int kMaskCount = kNumAnimBodyTypes * 2;

TAnimationSet* gCarrying[kPairCount] = {};
TAnimationSet* gCarriedBy[kPairCount] = {};
TAnimationSet* gBeingGuarded[kNumAnimBodyTypes] = {};
granny_track_mask* gTrackMasks[kMaskCount] = {};

// These numbers index the tables below, and kBeingGuarded is written in the same order, so a value
// inserted in the middle would shift its entries to the wrong body types.
enum : int { M_S = 0, M_M, M_L, M_M_A, F_M, F_M_A, M_XL, B_B, A_M };

// The carried type comes first, then the carrier. The first file is the carrier's set, the second
// the carried one's: {M_S, M_M} names M_M_Carrying_M_S.as and M_S_CarriedBy_M_M.as. A pair that is
// not listed has no sets.
struct TCarryPair {
    int mCarried, mCarrier;
    const char* mCarrying;
    const char* mCarriedBy;
};

// Several pairs share a file.
const TCarryPair kCarryPairs[] = {
    {M_S, M_M, "M_M_Carrying_M_S.as", "M_S_CarriedBy_M_M.as"},
    {M_S, F_M, "F_M_Carrying_M_S.as", "M_S_CarriedBy_F_M.as"},
    {M_S, F_M_A, "F_M_Carrying_M_S.as", "M_S_CarriedBy_F_M_A.as"},
    {M_M, M_M, "M_M_Carrying_M_M.as", "M_M_CarriedBy_M_M.as"},
    {M_M, M_L, "M_L_Carrying_M_M_A.as", "M_M_A_CarriedBy_M_L.as"},
    {M_M, F_M, "F_M_A_Carrying_M_M_A.as", "M_M_CarriedBy_F_M.as"},
    {M_M, F_M_A, "F_M_A_Carrying_M_M_A.as", "M_M_CarriedBy_F_M_A.as"},
    {M_L, M_M, "M_M_Carrying_M_L.as", "M_L_CarriedBy_M_M.as"},
    {M_L, F_M, "F_M_A_Carrying_M_M_A.as", "M_L_CarriedBy_F_M.as"},
    {M_L, F_M_A, "F_M_A_Carrying_M_M_A.as", "M_L_CarriedBy_F_M_A.as"},
    {M_M_A, M_M, "M_M_Carrying_M_M.as", "M_M_CarriedBy_M_M.as"},
    {M_M_A, M_L, "M_L_Carrying_M_M_A.as", "M_M_A_CarriedBy_M_L.as"},
    {M_M_A, M_M_A, "M_M_Carrying_M_M.as", "M_M_CarriedBy_M_M.as"},
    {M_M_A, F_M, "F_M_A_Carrying_M_M_A.as", "M_M_CarriedBy_F_M.as"},
    {M_M_A, F_M_A, "F_M_A_Carrying_M_M_A.as", "M_M_CarriedBy_F_M_A.as"},
    {F_M, M_M, "M_M_Carrying_F_M.as", "F_M_CarriedBy_M_M.as"},
    {F_M, M_L, "M_L_Carrying_F_M_A.as", "F_M_A_CarriedBy_M_L.as"},
    {F_M, F_M, "F_M_A_Carrying_F_M_A.as", "F_M_CarriedBy_F_M.as"},
    {F_M, F_M_A, "F_M_A_Carrying_F_M_A.as", "F_M_CarriedBy_F_M_A.as"},
    {F_M_A, M_M, "M_M_Carrying_F_M.as", "F_M_CarriedBy_M_M.as"},
    {F_M_A, M_L, "M_L_Carrying_F_M_A.as", "F_M_A_CarriedBy_M_L.as"},
    {F_M_A, F_M, "F_M_A_Carrying_F_M_A.as", "F_M_A_CarriedBy_F_M.as"},
    {F_M_A, F_M_A, "F_M_A_Carrying_F_M_A.as", "F_M_A_CarriedBy_F_M_A.as"},
    {B_B, M_M, "M_M_Carrying_BodyBag.as", "B_B_CarriedBy_M_M.as"},
    {B_B, M_M_A, "M_M_Carrying_BodyBag.as", "B_B_CarriedBy_M_M.as"},
};

// Indexed by body type; a null entry (M_L, M_XL, B_B and A_M) means that GetBeingGuardedSet
// returns null for it.
const char* const kBeingGuarded[kNumAnimBodyTypes] = {"M_S_BeingGuarded.as",
                                                      "M_M_A_BeingGuarded.as",
                                                      nullptr,
                                                      "M_M_A_BeingGuarded.as",
                                                      "F_M_A_BeingGuarded.as",
                                                      "F_M_A_BeingGuarded.as",
                                                      nullptr,
                                                      nullptr,
                                                      nullptr};

// Sets by file name, each holding one reference. A null value records a load that failed.
std::map<std::string, TAnimationSet*>& MotionSets() {
    static std::map<std::string, TAnimationSet*> sets;
    return sets;
}

// Indexed directly by the mask kind, which must therefore be 0 or 1; the same range keeps kind + 2
// * bodyType inside gTrackMasks.
const char* const kMaskFiles[2] = {"AnimMask_UpperBody.ini", "AnimMask_LowerBody.ini"};

// The caller owns one reference to the set returned. A resource of another type is released at
// once, since nobody would hold it afterwards, and gives null like a missing one.
TAnimationSet* LoadSet(const char* name) {
    TResource* resource = GetResourceManager().GetResource(name, 0);
    TAnimationSet* set = dynamic_cast<TAnimationSet*>(resource);
    if (!set && resource) resource->ReleaseRef();
    return set;
}

template <size_t N>
void ReleaseSets(TAnimationSet* (&table)[N]) {
    for (TAnimationSet*& set : table) {
        if (set) set->ReleaseRef();
        set = nullptr;
    }
}

bool IsKnownBodyType(int type) { return type >= 0 && type < kNumAnimBodyTypes; }

// The carried type picks the row, so the order of the arguments matters: 0 carried by 4 is entry
// 4, but 4 carried by 0 is entry 4 * kNumAnimBodyTypes.
int PairIndex(int carried, int carrier) { return carried * kNumAnimBodyTypes + carrier; }

// One bone name per line. White space at the end is cut off, as it would spoil the comparison with
// the skeleton's names; at the start it stays. Blank lines are skipped, and an unreadable file
// gives an empty list.
std::vector<std::string> ReadMaskBones(const char* file) {
    std::vector<std::string> bones;
    TLibVector<char*> lines;
    if (!ReadTextLines(file, lines)) return bones;
    for (char* line : lines) {
        std::string bone(line);
        while (!bone.empty() && std::isspace(static_cast<unsigned char>(bone.back()))) bone.pop_back();
        if (!bone.empty()) bones.push_back(bone);
        // The lines come from the game's allocator and must go back to it; the name has been
        // copied by now.
        GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(line));
    }
    return bones;
}

// --- Retained animations: 64 chains keyed by the node identifier ---

struct TRetainedEntry {
    TAnimationCacheNode* mNode;
    TRetainedEntry* mNext;
};

// Works as a bit mask because the table size, 64, is a power of two: identifier 130 goes to chain
// 130 & 63 = 2.
constexpr uint32_t kRetainedMask = 63;
TRetainedEntry* gRetained[kRetainedMask + 1] = {};
int gRetainedCount = 0;

template <class ShouldDrop>
void DropRetained(ShouldDrop shouldDrop) {
    for (TRetainedEntry*& head : gRetained) {
        // The walk holds the address of the pointer that leads to the entry, so the head of a
        // chain is removed like any other. After a removal the link stays where it is, because it
        // already leads to the next entry.
        for (TRetainedEntry** link = &head; *link;) {
            TRetainedEntry* entry = *link;
            if (!shouldDrop(entry->mNode)) {
                link = &entry->mNext;
                continue;
            }
            *link = entry->mNext;
            entry->mNode->Release();
            delete entry;
            --gRetainedCount;
        }
    }
}

} // namespace

void LoadCarryAnimationSets() {
    // Gives back the references of an earlier load, which the assignments below would otherwise
    // overwrite and lose.
    ReleaseCarryAnimationSets();
    for (const TCarryPair& pair : kCarryPairs) {
        int index = PairIndex(pair.mCarried, pair.mCarrier);
        // Pairs that share a file load it separately, so each table slot has a reference of its
        // own and ReleaseSets can release slot by slot.
        gCarrying[index] = LoadSet(pair.mCarrying);
        gCarriedBy[index] = LoadSet(pair.mCarriedBy);
    }
    for (int type = 0; type < kNumAnimBodyTypes; ++type)
        if (kBeingGuarded[type]) gBeingGuarded[type] = LoadSet(kBeingGuarded[type]);
    int pairs = 0;
    // A pair counts once, whether it has one of its two sets or both.
    for (int index = 0; index < kPairCount; ++index) pairs += gCarrying[index] || gCarriedBy[index] ? 1 : 0;
    TracewellDebugPrintf("Carry animation sets: %d body pairs have sets\n", pairs);
}

void ReleaseCarryAnimationSets() {
    ReleaseSets(gCarrying);
    ReleaseSets(gCarriedBy);
    ReleaseSets(gBeingGuarded);
    for (auto& [name, set] : MotionSets())
        if (set) set->ReleaseRef();
    // Forgetting the names also forgets failed loads, so these files are tried again at the next
    // request.
    MotionSets().clear();
    // Masks carry no reference count: they are Granny's own objects and are freed outright, so a
    // mask must not be in use any more at this point.
    for (granny_track_mask*& mask : gTrackMasks) {
        if (mask) GrannyFreeTrackMask(mask);
        mask = nullptr;
    }
}

TAnimationSet* GetCarryingSet(int carried, int carrier) {
    return IsKnownBodyType(carried) && IsKnownBodyType(carrier) ? gCarrying[PairIndex(carried, carrier)] : nullptr;
}

TAnimationSet* GetCarriedBySet(int carried, int carrier) {
    return IsKnownBodyType(carried) && IsKnownBodyType(carrier) ? gCarriedBy[PairIndex(carried, carrier)] : nullptr;
}

TAnimationSet* GetBeingGuardedSet(int bodyType) {
    return IsKnownBodyType(bodyType) ? gBeingGuarded[bodyType] : nullptr;
}

// Without a description the answer is one past the last body type, which the getters here reject
// with null, so the result can be passed on unchecked.
int GetCharacterBodyType(const TEntCharacter* character) {
    const TEntItemDescription* description = character ? character->GetItemDescription() : nullptr;
    return description ? description->mAnimationType : kNumAnimBodyTypes;
}

TAnimationSet* GetItemMotionSet(const TEntItemDescription* description, int bodyType) {
    if (!description || !IsKnownBodyType(bodyType)) return nullptr;
    // A character whose file names no set for the carrier is carried with
    // the pair's carrying set. The carry tables may load after the
    // descriptions, so the default is looked up here, not when reading.
    if (description->mMotionSets[bodyType].empty())
        return description->IsOfType(ET_Character) ? GetCarryingSet(description->mAnimationType, bodyType) : nullptr;
    const std::string& name = description->mMotionSets[bodyType];
    auto found = MotionSets().find(name);
    if (found != MotionSets().end()) return found->second;
    TAnimationSet* set = LoadSet(name.c_str());
    // A failed load is stored as well, so that a missing file is not searched for at every
    // request.
    MotionSets()[name] = set;
    return set;
}

// The mask is built from the first character of the body type that asks and is then shared by all
// of that type. Its weights go by bone number, so those characters need skeletons with the same
// bones in the same order.
granny_track_mask* GetTrackMask(const TEntCharacter* character, int kind) {
    int bodyType = GetCharacterBodyType(character);
    if (!IsKnownBodyType(bodyType) || (kind != kAnimMaskUpperBody && kind != kAnimMaskLowerBody)) return nullptr;
    // A reference into the table, so the assignment further down also stores the mask. Body type 3
    // with kind 1 uses slot 1 + 2 * 3 = 7.
    granny_track_mask*& mask = gTrackMasks[kind + 2 * bodyType];
    if (mask) return mask;
    TEntityElementClump* clump = character->GetClump();
    TAnimationModel* model = clump ? clump->GetAnimationModel() : nullptr;
    // Nothing is stored without a model, so a later call can still build the mask.
    if (!model) return nullptr;
    const granny_skeleton* skeleton = model->GetSkeleton();
    int32_t boneCount = GrannyGetSkeletonBoneCount(skeleton);
    // Every bone starts with weight 0 and only the bones named in the file get 1, so an unreadable
    // file leaves a mask that lets no bone through.
    mask = GrannyNewTrackMask(0.0f, boneCount);
    std::vector<std::string> names = ReadMaskBones(kMaskFiles[kind]);
    for (int32_t bone = 0; bone < boneCount; ++bone)
        for (const std::string& name : names)
            if (strcasecmp(name.c_str(), GrannyGetSkeletonBoneName(skeleton, bone)) == 0)
                GrannySetTrackMaskBoneWeight(mask, bone, 1.0f);
    return mask;
}

// Calls are not merged: two retains of one animation add two entries and two references, and need
// two releases.
void RetainAnimation(const TStoredAnimation* animation) {
    if (!animation) return;
    TAnimationCacheNode* node = animation->GetCacheNode();
    node->AddRef();
    TRetainedEntry*& head = gRetained[node->GetIdentifier() & kRetainedMask];
    head = new TRetainedEntry{node, head};
    ++gRetainedCount;
}

// Reads the identifier from the node, so the animation must still be alive; a caller who cannot be
// sure of that keeps the identifier and uses ReleaseRetainedNode.
void ReleaseAnimation(const TStoredAnimation* animation) {
    if (animation) ReleaseRetainedNode(animation->GetCacheNode(), animation->GetCacheNode()->GetIdentifier());
}

void ReleaseRetainedNode(TAnimationCacheNode* node, uint32_t identifier) {
    // Entries are compared by identity only: the node may be gone already
    // when a purge dropped its entry.
    for (TRetainedEntry** link = &gRetained[identifier & kRetainedMask]; *link; link = &(*link)->mNext) {
        TRetainedEntry* entry = *link;
        if (entry->mNode != node) continue;
        *link = entry->mNext;
        delete entry;
        --gRetainedCount;
        // Reached only after a match, when the entry's own reference has kept the node alive until
        // now. Without a match the node is never touched.
        node->Release();
        return;
    }
}

// Drops the entries whose nodes agree to be released, whoever retained them. The retainer's own
// release later finds no entry and does nothing.
void PurgeRetainedAnimations() {
    DropRetained([](const TAnimationCacheNode* node) { return node->MayBeReleased(); });
}

void ReleaseAllRetainedAnimations() {
    DropRetained([](const TAnimationCacheNode*) { return true; });
}

int GetRetainedAnimationCount() { return gRetainedCount; }
