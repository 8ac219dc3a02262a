/*
 * Keeps skeletons as growing lists of bone names, and track masks as weight arrays whose size is
 * set when they are made. Both live on the heap and belong to the caller until passed to their
 * free function. A mask holds no link to a skeleton, so the caller must keep its bone count and
 * order in step.
 */
#include "Middleware/Granny/GrannyAnimation.h"

#include <cstring>

struct granny_track_mask {
    std::vector<float> Weights;
};

granny_skeleton* GrannyNewSkeletonStandIn() { return new granny_skeleton; }

void GrannyFreeSkeletonStandIn(granny_skeleton* skeleton) { delete skeleton; }

void GrannyAddSkeletonBoneStandIn(granny_skeleton* skeleton, const char* name) {
    if (skeleton && name) skeleton->BoneNames.emplace_back(name);
}

int32_t GrannyGetSkeletonBoneCount(const granny_skeleton* skeleton) {
    return skeleton ? int32_t(skeleton->BoneNames.size()) : 0;
}

// The pointer refers to the skeleton's own string, so adding a bone or freeing the skeleton can
// invalidate it.
const char* GrannyGetSkeletonBoneName(const granny_skeleton* skeleton, int32_t bone) {
    if (!skeleton || bone < 0 || bone >= GrannyGetSkeletonBoneCount(skeleton)) return nullptr;
    return skeleton->BoneNames[size_t(bone)].c_str();
}

// Scans from bone 0, so among duplicate names the lowest index wins.
int32_t GrannyFindBoneByName(const granny_skeleton* skeleton, const char* name) {
    for (int32_t bone = 0; name && bone < GrannyGetSkeletonBoneCount(skeleton); ++bone)
        if (std::strcmp(skeleton->BoneNames[size_t(bone)].c_str(), name) == 0) return bone;
    return -1;
}

granny_track_mask* GrannyNewTrackMask(float defaultWeight, int32_t boneCount) {
    granny_track_mask* mask = new granny_track_mask;
    // A negative count is turned into 0 first, because casting it to size_t would ask for an
    // enormous array.
    mask->Weights.assign(size_t(boneCount > 0 ? boneCount : 0), defaultWeight);
    return mask;
}

void GrannySetTrackMaskBoneWeight(granny_track_mask* mask, int32_t bone, float weight) {
    if (mask && bone >= 0 && size_t(bone) < mask->Weights.size()) mask->Weights[size_t(bone)] = weight;
}

float GrannyGetTrackMaskBoneWeight(const granny_track_mask* mask, int32_t bone) {
    if (!mask || bone < 0 || size_t(bone) >= mask->Weights.size()) return 0.0f;
    return mask->Weights[size_t(bone)];
}

int32_t GrannyGetTrackMaskBoneCount(const granny_track_mask* mask) { return mask ? int32_t(mask->Weights.size()) : 0; }

void GrannyFreeTrackMask(granny_track_mask* mask) { delete mask; }
