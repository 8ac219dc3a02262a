/*
 * Grows at most one tree on each tile a forest covers and keeps the result in a cache file per
 * level. GenerateTree picks kind, place, turn and size from a random generator seeded by the
 * tile's centre; the records gather in mTrees, and CreateTreeModels turns them into scene models
 * where memory or mining calls for it. LoadGeneratedTrees fills the same records from the cache,
 * and when it returns false the trees have to be generated instead. The tile count stored with the
 * trees tells UpdateTransform whether they are up to date.
 */
#include "DravexGame/Entities/Forest.h"

#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/IDHashTable.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/GameAudio.h"
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "TarnBase/Resources/Resource.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/LoadingProgress.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/Lighting/EffectLighting.h"
#include "DravexGame/World/GridTile.h"
#include "Platform/Tracewell/Tracewell.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/Maths/RandomIsaac.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

// These switches are shared by all forests. They are read when a model is made and when
// ApplyTreeSwitches runs, so changing one alone does not alter models that already stand.
bool TEntForest::TreeAnimation = true;
bool TEntForest::TreeLighting = true;
bool TEntForest::TreeAlpha = true;

namespace {

namespace fs = std::filesystem;

// First number of the cache file. Tree records are written as raw memory, so a change to the
// layout of TGeneratedTree needs a new number here, or old files would be read as the wrong
// fields.
constexpr int32_t kCacheVersion = 2;
constexpr double kTwoPow32 = 4294967296.0;

bool gTreeGenerationSuppressed = false;

// Every living forest by entity ID: the constructor inserts, the destructor removes. The cache
// loader uses it to match a block in the file to its forest.
TIDHashTable<TEntForest>& Instances() {
    static TIDHashTable<TEntForest> table(4, 6, 6);
    return table;
}

// One generator for all forests. GenerateTree reseeds it for each tile, so what was drawn before
// has no effect on where trees stand.
TIsaacRand<4>& TreeRandom() {
    static TIsaacRand<4> random;
    return random;
}

// Copies the bytes because reading a float through an integer pointer is undefined in C++.
uint32_t FloatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The count must lie between 1 and 31: with 0 the right shift would be by 32, which is undefined
// for a 32-bit value.
uint32_t RotateLeft(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

// Maps a draw to 0..1, so 0x80000000 gives 0.5. Rounding to float lets the very highest draws come
// out as exactly 1.
float Unit(uint32_t draw) { return float(double(draw) / kTwoPow32); }

void Cross(const TVector3& a, const TVector3& b, float out[3]) {
    out[0] = a.y * b.z - a.z * b.y;
    out[1] = a.z * b.x - a.x * b.z;
    out[2] = a.x * b.y - a.y * b.x;
}

// The ground's normal where a ray met the model: that of the model's vertex
// nearest the point (straight up for a model without vertices).
TVector3 GroundNormalAt(const TElementClump* clump, const TVector3& point) {
    TVector3 best(0.0f, 0.0f, 1.0f);
    float bestDistance = FLT_MAX;
    for (int32_t mesh = 0; mesh < clump->GetNumMeshHeaders(); ++mesh) {
        const TElementMeshHeader* header = clump->GetMeshHeader(mesh);
        for (int32_t vertex = 0; vertex < int32_t(header->mPositions.size()); ++vertex) {
            TVector3 position, normal;
            GetMeshVertexWorld(clump, mesh, vertex, position, &normal);
            float dx = position.x - point.x, dy = position.y - point.y, dz = position.z - point.z;
            float distance = dx * dx + dy * dy + dz * dz;
            // Vertices without a usable normal are passed over, so the length divided by below is
            // never 0. Of equally near vertices the first one wins.
            if (distance >= bestDistance || normal.GetLen() <= 0.0f) continue;
            bestDistance = distance;
            best = normal;
        }
    }
    float length = best.GetLen();
    return TVector3(best.x / length, best.y / length, best.z / length);
}

// Reads "a, b, c..." after the keyword line's "="; the count read.
int ReadFloats(float* values, int count) {
    // Without "=" nothing is read and the count is 0. Reading stops at the first piece that is no
    // number, so "= 16001, 5, 80" gives 3 and a caller that wants four values can reject the line.
    const char* text = std::strchr(GetKeywordText(), '=');
    if (!text) return 0;
    ++text;
    int read = 0;
    for (char* end = nullptr; read < count; ++read, text = end) {
        while (*text == ',' || *text == ' ' || *text == '\t') ++text;
        values[read] = std::strtof(text, &end);
        if (end == text) break;
    }
    return read;
}

// Closes the file on every way out of LoadGeneratedTrees, which has many early returns.
struct TFileCloser {
    FILE* mFile;
    ~TFileCloser() {
        if (mFile) std::fclose(mFile);
    }
};

class TTreeCommand : public TCCmd {
public:
    TTreeCommand() : TCCmd("Tree", "Regenerates forests.") {}
    void Execute(const TText& arguments) override {
        // Each word found anywhere in the arguments flips its switch, so "anim light" flips two at
        // once. With none of the words the current switches are just applied again.
        const char* text = arguments.GetData();
        if (std::strstr(text, "anim")) TEntForest::TreeAnimation = !TEntForest::TreeAnimation;
        if (std::strstr(text, "light")) TEntForest::TreeLighting = !TEntForest::TreeLighting;
        if (std::strstr(text, "alpha")) TEntForest::TreeAlpha = !TEntForest::TreeAlpha;
        TEntForest::ApplyTreeSwitches();
    }
} gTreeCommand;

} // namespace

// Returns a separate list, so callers can loop over it without holding on to the table. The
// forests are not owned by the list.
std::vector<TEntForest*> GetForestInstances() {
    std::vector<TEntForest*> list;
    Instances().ForEach([&list](TEntForest* forest) { list.push_back(forest); });
    return list;
}

// --- Description ---

TError TEntForestDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntSceneryDescription::ReadAscii(filter);
    if (!result) return result;
    bool entriesRead = false;
    for (;;) {
        int key = MatchKeyword(&filter, 2, "TreeEntry", "ValidHeight");
        if (key < 0) break;
        float v[4] = {};
        if (key == 0) {
            if (ReadFloats(v, 4) != 4) {
                ReportKeywordError("\"TreeEntry\" needs a description ID, a weight and two scales");
                continue;
            }
            // Written so that a NaN fails as well. Converting a float outside the range of int32_t
            // would be undefined.
            if (!(v[0] > -2147483648.0f && v[0] < 2147483648.0f)) {
                ReportKeywordError("\"TreeEntry\" description ID %g is no description ID", double(v[0]));
                continue;
            }
            // The first valid entry of this read throws away the entries held so far; later ones
            // add to it. A description without any "TreeEntry" line keeps the ones it had.
            if (!entriesRead) {
                for (int skin = 0; skin < 2; ++skin) {
                    mTreeEntries[skin].clear();
                    mTotalWeight[skin] = 0.0f;
                }
                entriesRead = true;
            }
            // The scales are given in percent: 80 and 120 become 0.8 and 1.2.
            TreeEntry entry{int32_t(v[0]), v[1], v[2] * 0.01f, v[3] * 0.01f};
            bool jungle = entry.mDescriptionID >= 16000 && entry.mDescriptionID <= 16099;
            bool both = entry.mDescriptionID < 0;
            for (int skin = 0; skin < 2; ++skin) {
                // IDs 16000 to 16099 go to list 0 and other non-negative IDs to list 1, while
                // negative ones go to both. So 16005 lands in list 0, 17000 in list 1 and -1 in
                // each.
                if (!both && jungle != (skin == 0)) continue;
                mTreeEntries[skin].push_back(entry);
                mTotalWeight[skin] += entry.mWeight;
            }
        } else if (ReadFloats(v, 2) == 2) {
            mValidHeights.push_back({v[0], v[1]});
        } else {
            ReportKeywordError("\"ValidHeight\" needs a lowest and a highest height");
        }
    }
    return result;
}

bool TEntForestDescription::IsValidTreeHeight(float height) const {
    // The default range leaves out its end points, whereas the bands of a description include
    // theirs.
    if (mValidHeights.empty()) return height > -9.85f && height < 2.95f;
    for (const TBand& band : mValidHeights)
        if (height >= band.mMin && height <= band.mMax) return true;
    return false;
}

// --- Life ---

TEntForest::TEntForest(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                       uint32_t entityID)
    : TEntScenery(position, orientation, description, entityID) {
    Instances().Insert(this);
}

TEntForest::~TEntForest() { Instances().Remove(this); }

// Null when the description is of another type; GenerateTree and CreateTreeModels then do nothing.
TEntForestDescription* TEntForest::GetForestDescription() const {
    return dynamic_cast<TEntForestDescription*>(GetDescription());
}

void TEntForest::Destroy() {
    RemoveTrees();
    TEntScenery::Destroy();
}

void TEntForest::UpdateTransform() {
    TEntScenery::UpdateTransform();
    // Equal counts mean that the trees are up to date. RemoveTrees sets -1, which no tile count
    // equals, so cleared trees are made again on the next call unless generation is suppressed.
    if (mGeneratedTileCount == int32_t(mCoveredTiles.size()) || !IsActive() || gTreeGenerationSuppressed) return;
    RegenerateTrees();
}

void TEntForest::RemoveTrees() {
    for (TEntityElementClump* model : mTreeModels) {
        // A model leaves the scene before it is deleted, or the scene would keep a dead pointer.
        if (model->IsInWorld()) GetWorldGrid().RemoveFromScene(model);
        delete model;
    }
    mTreeModels.clear();
    mTrees.clear();
    mGeneratedTileCount = -1;
}

void TEntForest::RegenerateTrees() {
    RemoveTrees();
    for (TGridTile* tile : mCoveredTiles) {
        TGeneratedTree tree;
        // A tile may yield no tree, so mTrees can be shorter than the list of tiles. That is why
        // the number of tiles, not of trees, is remembered below.
        if (GenerateTree(tile->mCentre, tree)) mTrees.push_back(tree);
    }
    CreateTreeModels();
    mGeneratedTileCount = int32_t(mCoveredTiles.size());
}

// Tree models cost memory: only a machine with a memory cache above 128 MB
// makes them, unless the forest can be mined (its trees are then things
// the player works on).
void TEntForest::CreateTreeModels() {
    auto* d = GetForestDescription();
    TGameConfig* config = GetGameConfig();
    bool roomy = config && int64_t(config->m_iMemoryCacheSize) > int64_t(128) * 1024 * 1024;
    // Returning here leaves mTrees filled, so the trees are still written to the cache even where
    // no models are made.
    if (!d || !(d->mCanBeMined || roomy)) return;
    for (const TGeneratedTree& tree : mTrees) CreateTreeModel(tree);
}

// --- Tree models ---

namespace {

class TTreeMeshHeader : public TEntityMeshHeader {
public:
    using TEntityMeshHeader::TEntityMeshHeader;
    float GetSortDepth() const override { return -1000.0f; }
};

// A tree's model: drawn with its flat shadow, and animated only on frames
// in which it is drawn. Its meshes sort at -1000.
class TTreeClump : public TEntityElementClump {
public:
    // Copies what the shadow needs, so the model does not depend on the tree record, which sits in
    // a vector that can be cleared or resized.
    explicit TTreeClump(const TGeneratedTree& tree)
        : mShadowAxisA(tree.mShadowAxisA[0], tree.mShadowAxisA[1], tree.mShadowAxisA[2]),
          mShadowAxisB(tree.mShadowAxisB[0], tree.mShadowAxisB[1], tree.mShadowAxisB[2]),
          mShadowFactor(tree.mShadowFactor) {}

    TElementMeshHeader* CreateMeshHeader() override { return new TTreeMeshHeader(this); }

    void Draw(const TMatrix4* matrix) override {
        // An unchanged draw count means that the base class drew nothing, and then neither the
        // animation nor the shadow is worth any work.
        int before = GetDrawCount();
        TEntityElementClump::Draw(matrix);
        if (GetDrawCount() == before) return;
        // Steps on from the animation's own last time, not from the game clock, so a tree that was
        // out of view goes on where it stopped instead of jumping.
        if (TAnimationModel* animation = GetAnimationModel())
            animation->Process(animation->GetLastProcessTime() + GetGameTimer().GetFrameStepSeconds());
        if (TreeShadowSpriteBatch) DrawShadow();
    }

private:
    // On the ground at the tree, spanned along the ground, as long as the
    // model is wide and deep at the tree's scale times the shadow factor.
    void DrawShadow() {
        const float* m = mWorldTransform.m;
        // The first three matrix values form a row whose length is the tree's scale. A model 4
        // wide at scale 0.8 with factor 1.75 gets a shadow 4 * 0.8 * 1.75 = 5.6 wide. The sprite
        // is raised by 0.1 to keep it clear of the ground.
        float scale = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]) * mShadowFactor;
        TVector2 size((mBoundsMax.x - mBoundsMin.x) * scale, (mBoundsMax.y - mBoundsMin.y) * scale);
        TreeShadowSpriteBatch->DrawSprite(TVector3(m[12], m[13], m[14] + 0.1f), mShadowAxisA, mShadowAxisB, size,
                                          TPackColour(0x40FFFFFFu));
    }

    TVector3 mShadowAxisA, mShadowAxisB;
    float mShadowFactor;
};

// The tree light and the alpha state unless the "Tree" command turned them
// off: then the lighting manager's lighting and the one-bit alpha state.
void ApplyTreeLook(TEntityElementClump* tree) {
    TGameSession* session = GetGameSession();
    TLightingBase* lighting = GetTreeLighting();
    // The fallback also serves when there is no tree light; without a session either, the lighting
    // passed on is null.
    if (!TEntForest::TreeLighting || !lighting) lighting = session ? session->GetLightControl() : nullptr;
    tree->SetLighting(lighting);
    tree->SetRenderState(TEntForest::TreeAlpha ? AlphaRenderStateP : Alpha1BitRenderStateP);
}

} // namespace

void TEntForest::CreateTreeModel(const TGeneratedTree& tree) {
    static const uint32_t kIdle = TResource::StrToID("idle");
    TEntityDescription* description = FindEntityDescription(uint32_t(tree.mEntry.mDescriptionID));
    // A tree whose description or model cannot be had simply gets no model; its record stays in
    // mTrees.
    if (!description) return;
    TEntityElementClump* model = description->LoadModel(new TTreeClump(tree));
    if (!model) return;
    TMatrix4 transform;
    std::memcpy(transform.m, tree.mMatrix, sizeof tree.mMatrix);
    model->SetWorldTrans(transform);
    model->SetUserPointer(this);
    ApplyTreeLook(model);
    // The idle sway starts at a random point, so that trees do not sway as one.
    TAnimationModel* animation = model->GetAnimationModel();
    const TStoredAnimation* idle = animation ? animation->FindAnimation(kIdle) : nullptr;
    if (idle && TreeAnimation) {
        // A draw of 0x40000000 starts an 8 second idle at 2 seconds. RegenerateTrees has placed
        // all of the forest's trees by now, and the next tile reseeds the generator, so this extra
        // draw moves no tree.
        float start = float(double(TreeRandom().iRand32()) * double(idle->GetDuration()) / kTwoPow32);
        if (TAnimationControl* control = animation->PlayAnimation(0.0f, idle, 4))
            GrannySetControlRawLocalClock(control->mControl, start);
    }
    GetWorldGrid().AddToScene(model);
    mTreeModels.push_back(model);
    // The tree is a source of the island's ambience (birds, leaves).
    float scaleX = std::sqrt(tree.mMatrix[0] * tree.mMatrix[0] + tree.mMatrix[1] * tree.mMatrix[1]);
    float scaleZ = tree.mMatrix[10];
    TVector3 low = model->GetBoundsMin(), high = model->GetBoundsMax();
    TVector3 position(tree.mMatrix[12], tree.mMatrix[13], tree.mMatrix[14]);
    // Passes the ground area of the scaled model and the height of its top. Bounds of 4 by 3 with
    // the top at 10, at scale 0.8, give 3.2 * 2.4 = 7.68 and 8.
    GetGameAudio().AddTreeEmitter(&position, uint32_t(tree.mEntry.mDescriptionID),
                                  (high.x - low.x) * scaleX * (high.y - low.y) * scaleX, high.z * scaleZ);
}

void TEntForest::ApplyTreeSwitches() {
    for (TEntForest* forest : GetForestInstances()) {
        // Only plain forests are touched; entities of a type derived from the forest keep their
        // look.
        if (forest->GetEntityType() != ET_Forest) continue;
        for (TEntityElementClump* model : forest->mTreeModels) {
            TAnimationModel* animation = model->GetAnimationModel();
            // Animations are only stopped here. The idle is started in CreateTreeModel, so
            // switching it on shows in models made afterwards.
            if (!TreeAnimation && animation) animation->StopAll();
            ApplyTreeLook(model);
        }
    }
}

// Holds back only the regeneration in UpdateTransform; loading from the cache and
// GenerateAndSaveTrees take no notice of it.
void TEntForest::SetTreeGenerationSuppressed(bool suppressed) { gTreeGenerationSuppressed = suppressed; }

// --- One tree ---

bool TEntForest::GenerateTree(const TVector3& centre, TGeneratedTree& tree) {
    TEntForestDescription* d = GetForestDescription();
    if (!d) return false;
    TIsaacRand<4>& random = TreeRandom();
    // The same centre gives the same draws each time, so a tile regrows the same tree while
    // description, skin and ground stay the same. The rotation keeps the centres (3, 5) and (5, 3)
    // from sharing a seed. Adding or reordering draws below changes every forest.
    random.SetSeed(FloatBits(centre.x) ^ RotateLeft(FloatBits(centre.y), 13));
    int skin = GetWorldGrid().GetLayoutSkin() == 1 ? 1 : 0;
    const std::vector<TreeEntry>& entries = d->mTreeEntries[skin];
    // A skin without entries (or without weight) has nothing to draw from.
    if (entries.empty() || d->mTotalWeight[skin] <= 0.0f) return false;
    float u = Unit(random.iRand32());
    // Stands when rounding leaves u just above 0 after the last entry.
    const TreeEntry* chosen = &entries.front();
    for (const TreeEntry& entry : entries) {
        // Weighted choice: each entry takes its share off u until nothing is left. With weights 1
        // and 3, u = 0.6 drops to 0.35 after the first and to -0.4 after the second, which is
        // chosen.
        u -= entry.mWeight / d->mTotalWeight[skin];
        if (u <= 0.0f) {
            chosen = &entry;
            break;
        }
    }
    // An entry with ID -1 stands for a bare tile, so its weight sets how thin the forest is.
    if (chosen->mDescriptionID == -1) return false;
    // Moves the tree up to half a unit from the centre along each axis, so that the rows of tiles
    // do not show.
    float px = centre.x + Unit(random.iRand32()) - 0.5f;
    float py = centre.y + Unit(random.iRand32()) - 0.5f;
    if (!mClump) return false;
    float distance = 0.0f;
    // A ray straight down from height 50 finds the ground on the forest's own model. The distance
    // counts from the top, so 48.5 means ground at height 1.5; a miss means no tree.
    if (!mClump->GetIntersection(TVector3(px, py, 50.0f), TVector3(px, py, -50.0f), &distance)) return false;
    float height = 50.0f - distance;
    if (!d->IsValidTreeHeight(height)) return false;
    const TVector3 normal = GroundNormalAt(mClump, TVector3(px, py, height));

    // A full turn spread over all draws: 0x40000000 gives a quarter turn.
    float angle = float(double(random.iRand32()) * M_PI / 2147483648.0);
    float scale =
        chosen->mMinScale + float(double(random.iRand32()) * (chosen->mMaxScale - chosen->mMinScale) / kTwoPow32);
    float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
    // A turn about the vertical axis with equal scale on all axes and the position in the last
    // row, which is where DrawShadow and CreateTreeModel read it.
    const float matrix[16] = {c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, scale, 0.0f, px, py, height, 1.0f};
    std::memcpy(tree.mMatrix, matrix, sizeof matrix);
    // Both products are at right angles to the normal, so the shadow lies along the slope. On flat
    // ground the axes are (-1, 0, 0) and (0, 1, 0).
    Cross(normal, TVector3(0.0f, 1.0f, 0.0f), tree.mShadowAxisA);
    Cross(normal, TVector3(1.0f, 0.0f, 0.0f), tree.mShadowAxisB);
    tree.mShadowFactor = chosen->mDescriptionID == 16000 ? 1.75f : 1.0f;
    // The whole entry is copied and goes into the cache with the tree, so a loaded tree keeps the
    // kind it was generated with.
    tree.mEntry = *chosen;
    return true;
}

// --- Cache file ---

std::string TEntForest::GetTreeCachePath(const char* levelName) {
    std::string name = levelName ? levelName : "";
    // Drops the folders and everything from the first dot, so "Levels/Island.v2.txt" becomes
    // "Island". An empty result means no cache, and callers must check for it.
    size_t slash = name.find_last_of("/\\:");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    if (name.empty()) return std::string();
    TGameConfig* config = GetGameConfig();
    std::string resource = config ? config->m_ResourcePath.GetData() : "../Resource/";
    size_t end = resource.find_last_of("/\\");
    std::string directory = end == std::string::npos ? std::string() : resource.substr(0, end + 1);
    std::error_code ignored;
    fs::path root = fs::weakly_canonical(Win32ResolvePath((directory + "..").c_str()), ignored);
    fs::path folder =
        fs::weakly_canonical(Win32ResolvePath((directory + "../DynamicResources/CodeGeneratedData").c_str()), ignored);
    // A path that ends in a separator has an empty last part, which would match nothing in the
    // comparison below.
    if (!root.has_filename()) root = root.parent_path();
    fs::path file = folder / (name + ".Trees.dat");
    // The file must stay inside the data tree whatever the configured paths.
    auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    // All parts of the root must open the file's path, and the file must sit directly in the
    // folder.
    if (rootEnd != root.end() || file.parent_path() != folder) return std::string();
    return file.generic_string();
}

bool TEntForest::LoadGeneratedTrees(const char* levelName) {
    std::string path = GetTreeCachePath(levelName);
    FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!file) return false;
    TFileCloser closer{file};
    std::error_code error;
    uint64_t left = fs::file_size(path, error);
    int32_t header[2] = {0, 0};
    // The file holds the version and forest count, then for each forest its ID, tree count and raw
    // records. Nothing has been changed yet, so this return and the next need no clearing up.
    if (error || std::fread(header, sizeof header, 1, file) != 1 || header[0] != kCacheVersion) {
        TracewellDebugPrintf("Tree binary file version different, regenerating\n");
        return false;
    }
    left -= sizeof header;
    std::vector<TEntForest*> forests = GetForestInstances();
    if (header[1] != int32_t(forests.size())) {
        TracewellDebugPrintf("TEntForest::LoadGeneratedTrees() - Trees.dat out of date, regenerating\n");
        return false;
    }
    // Clears all forests, including those already filled, so a bad file never leaves a level half
    // loaded.
    auto fail = [&forests](const char* why) {
        for (TEntForest* forest : forests) forest->RemoveTrees();
        TracewellDebugPrintf("TEntForest::LoadGeneratedTrees() - %s, regenerating\n", why);
        return false;
    };
    for (int32_t block = 0; block < header[1]; ++block) {
        PumpLoadingScreen();
        int32_t head[2] = {0, 0};
        if (left < sizeof head || std::fread(head, sizeof head, 1, file) != 1) return fail("Trees.dat cut short");
        left -= sizeof head;
        TEntForest* forest = Instances().Find(uint32_t(head[0]));
        if (!forest) return fail("Trees.dat names a forest that does not exist");
        forest->RemoveTrees();
        // The tree count must fit in what is left of the file.
        if (head[1] < 0 || uint64_t(head[1]) > left / sizeof(TGeneratedTree)) return fail("Trees.dat cut short");
        forest->mTrees.resize(size_t(head[1]));
        if (head[1] > 0 &&
            std::fread(forest->mTrees.data(), sizeof(TGeneratedTree), size_t(head[1]), file) != size_t(head[1]))
            return fail("Trees.dat cut short");
        left -= uint64_t(head[1]) * sizeof(TGeneratedTree);
        forest->CreateTreeModels();
        // Marks the trees as up to date, or the next UpdateTransform would replace them with new
        // ones.
        forest->mGeneratedTileCount = int32_t(forest->mCoveredTiles.size());
    }
    return true;
}

void TEntForest::GenerateAndSaveTrees(const char* levelName) {
    std::vector<TEntForest*> forests = GetForestInstances();
    if (forests.empty()) return;
    // Done before the path is looked up, so the level has its trees even when they cannot be
    // saved.
    for (TEntForest* forest : forests) forest->RegenerateTrees();
    std::string path = GetTreeCachePath(levelName);
    if (path.empty()) {
        TracewellDebugPrintf("TEntForest::GenerateAndSaveTrees() - no cache file for level \"%s\"\n",
                             levelName ? levelName : "");
        return;
    }
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    // Written beside the cache and moved over it only when complete.
    std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    bool written = file != nullptr;
    if (file) {
        int32_t header[2] = {kCacheVersion, int32_t(forests.size())};
        written = std::fwrite(header, sizeof header, 1, file) == 1;
        for (TEntForest* forest : forests) {
            int32_t head[2] = {int32_t(forest->GetEntityID()), int32_t(forest->mTrees.size())};
            // After the first failed write the rest are skipped, and the flag stays false.
            written = written && std::fwrite(head, sizeof head, 1, file) == 1;
            if (!forest->mTrees.empty())
                written = written && std::fwrite(forest->mTrees.data(), sizeof(TGeneratedTree), forest->mTrees.size(),
                                                 file) == forest->mTrees.size();
        }
        // The file is closed first, whatever the flag says. Buffered data may fail to reach the
        // disk only at this point, so the result of closing counts too.
        written = std::fclose(file) == 0 && written;
    }
    // On success this also clears an error left by create_directories, so the test below sees only
    // the outcome of the move.
    if (written) fs::rename(temporary, path, error);
    if (!written || error) {
        fs::remove(temporary, error);
        TracewellDebugPrintf("TEntForest::GenerateAndSaveTrees() - could not write %s\n", path.c_str());
    }
}

void TEntForest::CopyGeneratedTrees(const char* fromLevel, const char* toLevel) {
    // Every save of a level asks. A level without forests has no trees to
    // carry over: no path is looked up for it.
    if (Instances().GetCount() == 0) return;
    // The target is worked out only when there is a file to copy.
    std::string from = GetTreeCachePath(fromLevel);
    std::error_code error;
    if (from.empty() || !fs::exists(from, error)) return;
    std::string to = GetTreeCachePath(toLevel);
    // The same level name leads to the same file, which needs no copy.
    if (to.empty() || from == to) return;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error) TracewellDebugPrintf("TEntForest::CopyGeneratedTrees() - could not write %s\n", to.c_str());
}
