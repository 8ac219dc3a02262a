#pragma once
// Stand-in for the animation runtime's animation data, skeletons and track
// masks. An animation is its length and the shape of its tracks (how many
// track groups, how many transform tracks the first group has); a skeleton
// is a list of bone names; a track mask is one weight per bone.
#include <cstdint>
#include <string>
#include <vector>

struct granny_animation {
    float Duration = 1.0f;
    int32_t TrackGroupCount = 1;
    int32_t TransformTrackCount = 0;
};

struct granny_skeleton {
    std::vector<std::string> BoneNames;
};

struct granny_track_mask;

granny_skeleton* GrannyNewSkeletonStandIn();
void GrannyFreeSkeletonStandIn(granny_skeleton* skeleton);
void GrannyAddSkeletonBoneStandIn(granny_skeleton* skeleton, const char* name);
int32_t GrannyGetSkeletonBoneCount(const granny_skeleton* skeleton);
// The bone's name, or null for an index outside the skeleton.
const char* GrannyGetSkeletonBoneName(const granny_skeleton* skeleton, int32_t bone);
// -1 when the skeleton has no bone of that name (exact).
int32_t GrannyFindBoneByName(const granny_skeleton* skeleton, const char* name);

// A mask of boneCount weights, each the default weight.
granny_track_mask* GrannyNewTrackMask(float defaultWeight, int32_t boneCount);
void GrannySetTrackMaskBoneWeight(granny_track_mask* mask, int32_t bone, float weight);
// The weight of a bone; 0 outside the mask.
float GrannyGetTrackMaskBoneWeight(const granny_track_mask* mask, int32_t bone);
int32_t GrannyGetTrackMaskBoneCount(const granny_track_mask* mask);
void GrannyFreeTrackMask(granny_track_mask* mask);
