#pragma once
// TEntForest (entity type 18): scenery whose model is a piece of ground and
// whose trees are generated, one draw per covered tile from a weighted list
// of the layout skin, placed on the forest's own ground. Generation is the
// same for the same tile every time; a level keeps its trees in a binary
// cache named after it ("<level>.Trees.dat" under the dynamic resources'
// "CodeGeneratedData" folder) so that loading does not generate them again.
// TEntBeach (type 21) is a forest whose model holds the sand and surf.
//
// Cache file (little-endian 32-bit fields): version 2, the number of live
// forests, then per forest in instance-table order its entity ID, its tree
// count and that many 108-byte tree records.
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/EntSceneryDescription.h"

#include <cstdint>
#include <string>
#include <vector>

class TEntityElementClump;

// One choice of tree: description ID (-1: no tree), weight and the scale
// range (stored as factors).
struct TreeEntry {
    int32_t mDescriptionID;
    float mWeight;
    float mMinScale;
    float mMaxScale;
};
static_assert(sizeof(TreeEntry) == 16, "a tree entry is 16 bytes in the cache");

// A generated tree: the unit of the cache file.
struct TGeneratedTree {
    float mShadowAxisA[3];
    float mShadowAxisB[3];
    float mShadowFactor;
    TreeEntry mEntry;
    float mMatrix[16]; // the tree's world matrix, translation in 12 to 14
};
static_assert(sizeof(TGeneratedTree) == 108, "a tree record is 108 bytes in the cache");

class TEntForestDescription : public TEntSceneryDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Forest; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Forest, type); }

    // Whether a tree may stand at the height: within one of the bands
    // (bounds included), or strictly between -9.85 and 2.95 without bands.
    bool IsValidTreeHeight(float height) const;

    struct TBand {
        float mMin, mMax;
    };
    // Per layout skin: 0 jungle, 1 desert.
    std::vector<TreeEntry> mTreeEntries[2];
    float mTotalWeight[2] = {0.0f, 0.0f};
    std::vector<TBand> mValidHeights;
};

class TEntBeachDescription : public TEntForestDescription {
public:
    TEntBeachDescription() { mPlayerBuildable = false; }
    int32_t GetType() const override { return ET_Beach; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Beach, type); }
};

class TEntForest : public TEntScenery {
public:
    TEntForest(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
               uint32_t entityID);
    ~TEntForest() override;

    bool ShouldSave() override { return true; }
    void Destroy() override;
    void UpdateTransform() override;

    TEntForestDescription* GetForestDescription() const;
    const std::vector<TGeneratedTree>& GetTrees() const { return mTrees; }
    // The trees' models in the scene (owned), one per record unless the
    // machine's memory cache is too small for them.
    const std::vector<TEntityElementClump*>& GetTreeModels() const { return mTreeModels; }
    int32_t GetGeneratedTileCount() const { return mGeneratedTileCount; }
    // The tree of the tile whose centre is given; false for none.
    bool GenerateTree(const TVector3& centre, TGeneratedTree& tree);
    void RegenerateTrees();
    void RemoveTrees();

    // The level loader keeps forests from generating while a level is read.
    static void SetTreeGenerationSuppressed(bool suppressed);
    // Reads the level's cache; false (the reason on the debug output) when it
    // is missing, of another version, for other forests or cut short.
    static bool LoadGeneratedTrees(const char* levelName);
    static void GenerateAndSaveTrees(const char* levelName);
    static void CopyGeneratedTrees(const char* fromLevel, const char* toLevel);
    // The cache file of a level: only the level's base name up to its first
    // "." is used, so the file always lands in the cache folder; empty when
    // the name leaves nothing.
    static std::string GetTreeCachePath(const char* levelName);

    // The "Tree" command's switches, and their effect on the forests' trees
    // (beaches' trees keep theirs).
    static bool TreeAnimation, TreeLighting, TreeAlpha;
    static void ApplyTreeSwitches();

private:
    void CreateTreeModels();
    void CreateTreeModel(const TGeneratedTree& tree);

    std::vector<TGeneratedTree> mTrees;
    std::vector<TEntityElementClump*> mTreeModels;
    int32_t mGeneratedTileCount = -1;
};

class TEntBeach : public TEntForest {
public:
    using TEntForest::TEntForest;
    void AddToGame(TPlayer* player) override;
    // The cliff, slope and wave meshes of the model get their own sort values
    // (100, 20 ocean waves, 10 beach waves) and the waves their shaders.
    void ApplyMeshLooks();
};

// The live forests and beaches, in the order of their instance table.
std::vector<TEntForest*> GetForestInstances();
