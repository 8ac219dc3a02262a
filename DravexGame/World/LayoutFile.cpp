// The level and saved-game file: TWorldLayout::SaveLayout and LoadLayout.
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/CutAway.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/Forest.h"
#include "DravexGame/Game/AppStates.h"
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/LayoutFile.h"
#include "DravexGame/World/LayoutCommands.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/AI/Minion/Orders/ResearchConsiderationOrder.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityPool.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityLoadSets.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Scripts/ATNAgent.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/System/DifficultySettings.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordLineEnd.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/LoadingProgress.h"
#include "DravexGame/System/ProgressBar.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Visuals/Core/ModelRecord.h"
#include "DravexGame/Visuals/EmitterEffects/SavedBlasts.h"
#include "DravexGame/Visuals/EmitterEffects/Weather.h"
#include "DravexGame/Visuals/Lighting/OutsideLighting.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/World/LevelBorder.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/PowerSupply.h"
#include "DravexGame/Visuals/SpecialEffects/CharacterDamageEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SecurityCameraBlips.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "Platform/Tracewell/Tracewell.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/Filter.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Files/SafeFileWriter.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/ResourceStorage_I.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

bool gRaining = false;
// The level's time to its next rain roll; a level without one rolls a whole
// interval after it starts.
float gRainRollTimer = TSFXWeatherController::kRollInterval;
// Why the last load failed, as "Error in <file> at line <n>: <what>".
std::string gLoadFailure;
// The level file being read, and its name.
TAsciiInFilter* gLayoutFilter = nullptr;
std::string gLayoutFileName;

constexpr uint64_t kMinimumFreeBytes = 0x500000; // 5 MB
constexpr uint32_t kMissingRowDescription = 21501;
// The level's scene draws between the underwater layer and the effects.
constexpr float kSceneRenderOrder = 3.0f;
constexpr int kLoadFramesDrawn = 3;

// Three frames with the new level's scene shown put its textures and models
// before the renderer once; the scene is hidden again until play begins.
void DrawLoadedScene(T3DWorld* scene) {
    const bool listed = FindRenderWorld(scene);
    if (!listed) AddRenderWorld(scene, kSceneRenderOrder);
    SetRenderWorldVisible(scene, true);
    if (TScreen::IsReady())
        for (int frame = 0; frame < kLoadFramesDrawn; ++frame) RenderFrame();
    if (listed)
        SetRenderWorldVisible(scene, false);
    else
        RemoveRenderWorld(scene);
}

// Sets the game timer's rate to 0 for its life.
class TTimerStop {
public:
    TTimerStop() : mRate(GetGameTimer().GetRate()) { GetGameTimer().SetRate(0.0f); }
    ~TTimerStop() { GetGameTimer().SetRate(mRate); }
    TTimerStop(const TTimerStop&) = delete;
    TTimerStop& operator=(const TTimerStop&) = delete;

private:
    float mRate;
};

bool EndsWithLay(const char* name) {
    size_t length = std::strlen(name);
    return length >= 4 && strcasecmp(name + length - 4, ".lay") == 0;
}

void ReportSaveFailure(const char* directory, const char* name, const char* reason) {
    TracewellDebugPrintf("TWorldLayout::SaveLayout() FAILED : path=%s file=%s reason=%s\n", directory, name, reason);
}

// Starts fetching the start of an entity, where the test of whether it is
// saved reads (its class and description; a ground block needs no more).
// The first 48 bytes may lie across two lines.
void PrefetchEntity(const TEntity* entity) {
    const char* bytes = reinterpret_cast<const char*>(entity);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + 47);
}

// The ID a grid cell is saved as.
uint32_t SavedCellID(const TGridTile& tile) {
    TEntSceneryDescription* d = tile.mDescription;
    if (!d) return 0;
    // The shared description is asked first: most tiles are made from none,
    // and their blocks (16,384 entities on a large island) stay untouched.
    if (d->GetConstructedFrom() && tile.mBuildingBlock && !tile.mBuildingBlock->ShouldSave())
        return d->GetConstructedFrom()->GetDescriptionID();
    return d->GetDescriptionID();
}

// Every entry of the table, bucket by bucket, each bucket's chain oldest
// first. A chain runs newest first and a load inserts at the head: written
// oldest first, a bucket comes back in the order it had, so a saved level
// saves again to the same bytes. The chains' nodes lie all over memory: the
// chains are followed side by side, so that the reads of many chains are
// under way at once, not one node after the other. Each entry is noted with
// its bucket as it is reached, then placed from its bucket's end backwards.
template <class T>
std::vector<T*> TableOldestFirst(const TIDHashTable<T>& table) {
    using TNode = typename TIDHashTable<T>::TNode;
    const uint32_t buckets = table.GetBucketCount();
    std::vector<const TNode*> next(buckets);
    std::vector<uint32_t> starts(buckets + 1, 0);
    std::vector<std::pair<uint32_t, T*>> reached;
    reached.reserve(table.GetCount());
    for (uint32_t i = 0; i < buckets; ++i) next[i] = table.GetBucket(i);
    for (bool more = true; more;) {
        more = false;
        for (uint32_t i = 0; i < buckets; ++i) {
            if (!next[i]) continue;
            reached.emplace_back(i, next[i]->mObject);
            ++starts[i + 1];
            next[i] = next[i]->mNext;
            more = more || next[i];
        }
    }
    for (uint32_t i = 0; i < buckets; ++i) starts[i + 1] += starts[i];
    std::vector<T*> all(reached.size());
    for (const auto& [bucket, object] : reached) all[--starts[bucket + 1]] = object;
    return all;
}

// The entities the save writes, in the order above. Most entities of a
// large island are ground tiles that are not saved, each in memory of its
// own: the next ones are fetched while one is asked.
// A destroyed entity stays in the table while something holds it, and is
// written, marked destroyed, for the holders the file keeps. The script
// events waiting for this frame's script pass are not kept: an entity only
// they hold is not written.
bool HeldOnlyByWaitingEvents(TEntity* entity) {
    if (!entity->IsDestroyed()) return false;
    int32_t held = 0;
    for (const TGameEvent& event : GetATNManager()->GetPendingEvents())
        for (int i = 0; i < 2; ++i) held += event.GetContextEntity(i) == entity;
    return entity->GetRefCount() <= held;
}

std::vector<TEntity*> EntitiesToSave() {
    std::vector<TEntity*> all = TableOldestFirst(EntityHashTable), saved;
    constexpr size_t kAhead = 32;
    for (size_t i = 0; i < all.size(); ++i) {
        if (i + kAhead < all.size()) PrefetchEntity(all[i + kAhead]);
        if (all[i]->ShouldSave() && !HeldOnlyByWaitingEvents(all[i])) saved.push_back(all[i]);
    }
    return saved;
}

// The grid's rows as the file holds them, each followed by a line break;
// empty when a row is too long for the reader to read back.
std::string GridText(TWorldLayout& grid) {
    std::string text;
    char cell[16];
    // The blocks a tile's cell asks about are fetched a few tiles ahead.
    constexpr int kAhead = 8;
    const TGridTile* tiles = grid.GetTiles();
    for (int row = 0; row < grid.GetHeight(); ++row) {
        size_t start = text.size();
        for (int column = 0; column < grid.GetWidth(); ++column) {
            int index = row * grid.GetWidth() + column;
            if (index + kAhead < grid.GetNumTiles()) {
                const TGridTile& ahead = tiles[index + kAhead];
                if (ahead.mBuildingBlock && ahead.mDescription && ahead.mDescription->GetConstructedFrom())
                    PrefetchEntity(ahead.mBuildingBlock);
            }
            if (column > 0) text += ',';
            char* end = std::to_chars(cell, cell + sizeof cell, SavedCellID(*grid.GetTile(column, row))).ptr;
            *end++ = 'A';
            text.append(cell, end);
        }
        if (text.size() - start > size_t(kMaxKeywordLineLength)) return std::string();
        text += '\n';
    }
    return text;
}

void WriteText(TAsciiOutFilter& out, const std::string& text) { out.Write(text.data(), static_cast<int>(text.size())); }

TLayoutString TrimmedValue() {
    TLayoutString value = GetKeywordLine().ReadValue();
    value.TrimLeft(" \t").TrimRight(" \t\r\n");
    return value;
}

bool ValueIsTrue() { return strcasecmp(TrimmedValue().GetData(), "true") == 0; }

// Numbers of the keyword line, each read where the last ended, from after
// the keyword. A number a float cannot hold (an infinity once read) makes
// the line bad: -1, as the callers would otherwise keep it and the camera
// or the lighting would carry it into every frame and the next save.
template <class T>
int ReadNumbers(T* values, int count, int start) {
    const TKeywordString& line = GetKeywordLine();
    int next = start, read = 0;
    for (; read < count; ++read) {
        if (!line.ReadNextNumber(&values[read], &next, next)) break;
        if constexpr (std::is_floating_point_v<T>)
            if (!std::isfinite(values[read])) return -1;
    }
    return read;
}

// A level file that is not a whole, well-formed level: the reason, at the
// keyword line, on the debug output and kept for the caller.
TError RefuseLayout(const char* format, ...) __attribute__((format(printf, 1, 2)));
TError RefuseLayout(const char* format, ...) {
    char what[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    // The keyword line may last have come from another file (a pattern file
    // read for an entity's record): the level's own line is named.
    int line = 1;
    if (gLayoutFileName == GetKeywordFileName() && GetKeywordLineNumber() > 0)
        line = GetKeywordLineNumber();
    else if (gLayoutFilter)
        line = std::max(1, gLayoutFilter->GetLineNumber() - 1);
    ReportFileError(gLayoutFileName.c_str(), line, what);
    char text[1024];
    std::snprintf(text, sizeof text, "Error in %s at line %d: %s", gLayoutFileName.c_str(), line, what);
    gLoadFailure = text;
    return TError(LayoutEntityLoadFailed);
}

// True when text is one or more decimal digits.
bool IsDecimal(const char* text, size_t length) {
    if (length == 0) return false;
    for (size_t i = 0; i < length; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// The unsigned decimal value of a keyword line, refused unless it is one.
bool ReadIDValue(uint32_t& id) {
    TLayoutString value = TrimmedValue();
    const char* text = value.GetData() ? value.GetData() : "";
    size_t length = std::strlen(text);
    if (!IsDecimal(text, length) || length > 10) return false;
    unsigned long long parsed = std::strtoull(text, nullptr, 10);
    if (parsed > 0xFFFFFFFFull) return false;
    id = static_cast<uint32_t>(parsed);
    return true;
}

} // namespace

const char* GetLayoutLoadFailure() { return gLoadFailure.c_str(); }

bool IsLevelRaining() { return gRaining; }

TLayoutString GetLayoutDirectory() {
    TGameConfig* config = GetGameConfig();
    TLayoutString directory = config ? TLayoutString(config->m_ResourcePath.GetData()) : TLayoutString("../Resource/");
    directory = directory.MakePath();
    directory.Append(config ? config->UserLayoutPath.GetData() : "..\\DynamicResources\\Layouts\\");
    return directory;
}

TLayoutString LayoutFileNameForReading(const char* name) {
    TLayoutString file(name);
    if (!EndsWithLay(name)) file.Append(".lay");
    return file;
}

TLayoutString LayoutFileNameForWriting(const char* name) {
    TLayoutString file(name);
    file.Append(".lay");
    return file;
}

TLayoutString LayoutNameOf(const char* fileName) {
    TLayoutString name = TLayoutString(fileName).ExtractFileName();
    int dot = name.FindAny(".");
    return dot >= 0 ? name.Left(dot) : name;
}

bool IsSafeLayoutName(const char* name) {
    if (!name || !*name || name[0] == '/' || name[0] == '\\') return false;
    if (std::strlen(name) >= 2 && name[1] == ':') return false;
    std::string text(name);
    size_t start = 0;
    for (;;) {
        size_t end = text.find_first_of("/\\", start);
        if (text.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// --- Saving ---

class TLayoutFile {
public:
    static void WriteSections(TWorldLayout& layout, const std::string& gridText, TAsciiOutFilter& out);
    static TError ReadGrid(TWorldLayout& layout, TAsciiInFilter& in);
    static TError ReadEntityList(TAsciiInFilter& in, std::vector<TEntity*>& loaded);
};

void TLayoutFile::WriteSections(TWorldLayout& layout, const std::string& gridText, TAsciiOutFilter& out) {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    out.SPrintf("// System Date: %u:%u on %u/%u/%u\n", now.wMinute, now.wHour, now.wDay, now.wMonth, now.wYear);
    TGameConfig* config = GetGameConfig();
    out.SPrintf("// Build Date: %s\n", config ? config->BuildDate.GetData() : kDefaultBuildDate);
    bool known = false;
    for (const TLayoutString& changelist : layout.mChangelists)
        known = known || strcasecmp(changelist.GetData(), GetBuildNumber()) == 0;
    if (!known) layout.mChangelists.push_back(TLayoutString(GetBuildNumber()));
    for (const TLayoutString& changelist : layout.mChangelists)
        out.SPrintf("SavedInChangelist=%s\n", changelist.GetData());
    out.SPrintf("// Current Changelist: %s\n\n", GetBuildNumber());
    out.SPrintf("LayoutSkin=%s\n\n", LayoutSkinName(layout.mSkin));

    for (TPlayer* player : GetGameSession()->GetPlayers()) {
        if (!player->IsFull()) continue;
        player->Save(out);
        out.SPrintf("\n");
    }
    if (const uint32_t mask = GetGameSession()->GetSetFeatureMask())
        out.SPrintf("FeatureSwitches=%u,%u\n", mask, GetGameSession()->GetSetFeatureValues() & mask);
    out.SPrintf("TutorialLevel=%s\n", layout.mTutorial ? "true" : "false");
    int difficulty = GetGameSession()->GetDifficultySettings().GetLevel();
    if (difficulty != TDifficultySettings::kNoLevel) out.SPrintf("DifficultyLevel=%d\n", difficulty);

    TVector3 minimum, maximum;
    TGameCamera& camera = GetGameCamera();
    camera.GetBounds(minimum, maximum);
    out.SPrintf("CameraBounds %f, %f, %f, %f\n", minimum.x, minimum.y, maximum.x, maximum.y);
    const TVector3 eye = camera.GetFrom(), target = camera.GetTo();
    out.SPrintf("CameraPosition=%f,%f,%f,%f,%f,%f\n", eye.x, eye.y, eye.z, target.x, target.y, target.z);
    out.SPrintf("BackgroundColour=%u\n\n", layout.mBackgroundColour);
    for (int night = 0; night < 2; ++night) {
        TColourAlpha directional, ambient;
        GetOutsideLightingRecord(night != 0, directional, ambient);
        out.SPrintf("%s=%f,%f,%f,%f,%f,%f,%f,%f\n%s", night ? "NightTimeLighting" : "DaylightLighting", directional.r,
                    directional.g, directional.b, directional.a, ambient.r, ambient.g, ambient.b, ambient.a,
                    night ? "\n" : "");
    }
    if (layout.mOriginalLayoutName.IsEmpty()) layout.mOriginalLayoutName = layout.mLayoutName;
    out.SPrintf("OriginalLayoutName=%s\n\n", layout.mOriginalLayoutName.GetData());
    out.SPrintf("DateAndTime=%s\n\n", FormatGameClockDate(GetGameClock().GetDate()).GetData());

    out.SPrintf("GridDimensions=%d,%d\n", layout.mWidth, layout.mHeight);
    WriteText(out, gridText);
    out.SPrintf("\n");

    out.SPrintf("DynamicATNData\n");
    SaveDynamicATNData(out);
    out.SPrintf("\n");
    out.SPrintf("MinionOrders\n");
    SaveMinionOrders(out);
    out.SPrintf("\n");
    out.SPrintf("StartCameraInfo\n");
    camera.WriteViews(out);

    out.SPrintf("StartEntityList\n");
    TEntDepot::BeginSavingPurchases();
    for (TEntity* entity : EntitiesToSave()) {
        {
            TRecordText text(out);
            text << "EntityDescriptionID=" << unsigned(entity->GetDescription()->GetDescriptionID())
                 << "\nEntityID=" << unsigned(entity->GetEntityID()) << '\n';
        }
        entity->Save(out);
        out.Write("\n", 1);
    }
    out.SPrintf("EndEntityList\n\n");
    // Paid money outlives the last depot: a save with none standing keeps it.
    TEntDepot::SaveUnwrittenPurchases(out);

    for (TATNAgent* agent : layout.mGameRuleAgents) {
        out.SPrintf("GameRule\n");
        agent->WriteAscii(out);
    }
    out.SPrintf("IslandTransferData\n");
    GetIslandTransfer().Save(out);
    out.SPrintf("\n");
    // Outside a game there is no supply and the level grants none.
    if (TPowerSupply* power = GetPowerSupply())
        power->WriteBaseSupply(out);
    else
        out.SPrintf("BasePowerSupply=0\n");
    SaveDynamicSerialisation(&out);
    WriteSpreadingBlasts(out);
    out.SPrintf("Gui\n");
    WriteCountdownBlock(out);
    const TSFXWeatherController* weather = GetWeatherController();
    // The time to the next rain roll, to the float's last bit: the roll
    // draws from the game's generator, so a loaded level rolls in the frame
    // the saved one would. "Raining" stays the last line.
    out.SPrintf("RainRollTimer=%.9g\n", double(weather ? weather->m_fRollTimer : gRainRollTimer));
    out.SPrintf("Raining=%s\n", (weather ? weather->IsRaining() : IsLevelRaining()) ? "true" : "false");
}

TError TWorldLayout::SaveLayout(TError& error, const char* name) {
    TTimerStop stopped;
    // The file holds no queue of script events: the events the last frame
    // posted reach the rules before the rules are written.
    GetATNManager()->DispatchWaitingEvents();
    // Entities handed over for destruction this frame are let go of before
    // the list is written: a save between the pass that handed them over and
    // the next task pass would otherwise keep them.
    if (TGameTaskManager* tasks = GetGameTaskManager()) tasks->Destroy(TSafeEntityDestroy::CLASS_ID);
    // The agents forget what was destroyed since their last look round, as
    // that look would: a memory must not keep a destroyed body in the file.
    TEntAgentGroup::GetInstances().ForEach([](TEntAgentGroup* group) { group->ForgetDestroyedCharacters(); });
    // No character is saved hidden behind its skeleton.
    if (TSpecialEffectsGlobals* effects = GetSpecialEffectsGlobals()) StopSkeletonEffects(*effects);
    TLayoutString directory = GetLayoutDirectory();
    error = TError(LayoutNotOpenedForWriting);
    if (!IsSafeLayoutName(name)) {
        ReportSaveFailure(directory.GetData(), name ? name : "", "the name leaves the layout directory");
        return error;
    }
    // The reader refuses a level without a grid: none is written.
    if (mWidth < 1 || mHeight < 1) {
        ReportSaveFailure(directory.GetData(), name, "the level has no grid");
        return error;
    }
    // Every row must fit in one line of the reader.
    const std::string gridText = GridText(*this);
    if (gridText.empty()) {
        ReportSaveFailure(directory.GetData(), name, "grid rows too long to read back");
        return error;
    }

    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExA(directory.GetData(), &available, nullptr, nullptr)) {
        ReportSaveFailure(directory.GetData(), name, "GetDiskFreeSpaceEx returned false");
        return error = TError(LayoutNoDiskSpace);
    }
    if (available.QuadPart < kMinimumFreeBytes) {
        ReportSaveFailure(directory.GetData(), name, "no space free");
        return error = TError(LayoutNoDiskSpace);
    }

    // The new file is written beside the old one and replaces it only when
    // every byte of it was written.
    TLayoutString target = directory;
    target.Append(LayoutFileNameForWriting(name).GetData());
    TSafeFileWriter writer;
    if (!writer.Open(target.GetData())) {
        ReportSaveFailure(directory.GetData(), name, "the file cannot be opened for writing");
        return error;
    }
    TGameConfig* config = GetGameConfig();
    CopyCheckPointFile(config ? config->StartLevel.GetData() : "", name);
    TEntForest::CopyGeneratedTrees(config ? config->StartLevel.GetData() : "", name);

    TAsciiOutFilter out;
    out.Open(writer.GetFile());
    TLayoutFile::WriteSections(*this, gridText, out);
    out.CloseLayer();
    if (!writer.Commit()) {
        ReportSaveFailure(directory.GetData(), name, "the file could not be written");
        return error;
    }
    TracewellDebugPrintf("Layout saved to %s\n", target.GetData());
    return error = TError(kErrOk);
}

// --- Loading ---

namespace {

// The open level file: a real file in the layout directory, or a resource.
struct TOpenLayout {
    TRealFile mFile;
    TResourceStorage_I* mSource = nullptr;
    TFileObj* mResourceFile = nullptr;
    TAsciiInFilter mFilter;
    bool mOpen = false;

    bool Open(const TLayoutString& directory, const TLayoutString& fileName) {
        TLayoutString path = directory;
        path.Append(fileName.GetData());
        if (mFile.Open(TFileObj::TFileName(path.GetData()), 0x20002) && mFilter.Open(&mFile)) return mOpen = true;
        if (mFile.IsOpen()) mFile.Close();
        return mOpen = OpenResourceFile(fileName.GetData(), mSource, mResourceFile, &mFilter);
    }
    void Close() {
        if (!mOpen) return;
        mOpen = false;
        if (mResourceFile) {
            CloseResourceFile(mSource, mResourceFile, &mFilter);
            return;
        }
        if (mFilter.IsOpen()) mFilter.CloseLayer();
        mFile.Close();
    }
    ~TOpenLayout() { Close(); }
};

// Adds every resource whose path holds "TilesetPatterns" as a pattern set.
class TTileSetCollector : public TResourceBankVisitor {
public:
    bool Visit(TResourceBank_I*, TResourceBankEntry_I* entry, TResource*) override {
        TLayoutString path = entry->GetSourcePath(nullptr);
        if (path.FindSubstring("TilesetPatterns", 0, false) >= 0) mNames.push_back(entry->GetName());
        return true;
    }
    std::vector<TLayoutString> mNames;
};

const std::vector<TEntity*>* gEntitiesJustRead = nullptr;

// A refused save's minions hold the orders their records named, which list
// them only at the post-load step that never comes. An object that goes
// frees the orders of its slots and its work: the minions leave their orders
// first, while every order the file made is still alive.
void LeaveLoadedOrders() {
    std::vector<TEntMinion*> minions;
    EntityHashTable.ForEach([&minions](TEntity* entity) {
        if (auto* minion = dynamic_cast<TEntMinion*>(entity)) minions.push_back(minion);
    });
    for (TEntMinion* minion : minions) minion->LeaveOrder();
}

// The refused file's orders go after its entities: what no entity took down
// with it is cancelled, those the file wrote deleted are let go (their
// post-load step finds none of its minions now), the manager no longer reads
// a saved game, and the standing orders are there again.
void DiscardLoadedOrders() {
    TMinionOrderManager* manager = GetMinionOrderManager();
    if (!manager) return;
    std::vector<TMinionOrder*> orders = manager->GetOrders();
    for (TMinionOrder* order : orders) order->AddRef();
    for (TMinionOrder* order : orders) {
        order->Cancel();
        order->Release();
    }
    PostLoadMinionOrders();
    manager->CreateStandingOrders();
}

void ReleaseAll(std::vector<TEntity*>& entities) {
    for (TEntity* entity : entities) entity->Release();
    entities.clear();
}

// A level read into a game that already holds one replaces its players: the
// session goes back to the three players the game systems make, as before
// the first level, so the new level's players are not added beside the old.
void DropPlayersOfEarlierLevel() {
    TGameSession* session = GetGameSession();
    const TLibVector<TPlayer*>& players = session->GetPlayers();
    if (std::none_of(players.begin(), players.end(), [](TPlayer* player) { return player->IsFull(); })) return;
    session->DestroyPlayers();
    session->CreatePlayers();
}

} // namespace

void SetEntitiesJustRead(const std::vector<TEntity*>* entities) { gEntitiesJustRead = entities; }

bool IsEntityJustRead(const TEntity* entity) {
    return gEntitiesJustRead && GetWorldGrid().IsLoading() &&
           std::find(gEntitiesJustRead->begin(), gEntitiesJustRead->end(), entity) != gEntitiesJustRead->end();
}

TError TLayoutFile::ReadGrid(TWorldLayout& layout, TAsciiInFilter& in) {
    int size[2] = {0, 0};
    int found = ReadNumbers(size, 2, GetKeywordLine().FindSubstring("=") + 1);
    if (found < 2 || size[0] < 1 || size[1] < 1 || size[0] > kMaxGridDimension || size[1] > kMaxGridDimension)
        return RefuseLayout("\"GridDimensions\" needs a width and a height from 1 to %d", kMaxGridDimension);
    layout.CreateGrid(size[0], size[1]);
    for (int row = 0; row < size[1]; ++row) {
        PumpLoadingScreen();
        // A file that ends inside the grid was cut: its missing rows would
        // otherwise become tiles of kMissingRowDescription.
        if (!ReadKeywordLine(&in))
            return RefuseLayout("the file ends in row %d of the %d rows of the grid", row, size[1]);
        const char* text = GetKeywordText();
        for (int column = 0; column < size[0]; ++column) {
            TGridTile& tile = *layout.GetTile(column, row);
            uint32_t id = 0;
            if (*text) {
                // The text up to the next ",", less its last character.
                const char* comma = std::strchr(text, ',');
                size_t length = comma ? size_t(comma - text) : std::strlen(text);
                size_t digits = length > 0 ? length - 1 : 0;
                if (digits > 0 && (!IsDecimal(text, digits) || digits > 10))
                    return RefuseLayout("row %d of the grid: cell %d is not a description ID and a letter", row,
                                        column);
                std::string cell(text, digits);
                id = static_cast<uint32_t>(std::strtoul(cell.c_str(), nullptr, 10));
                text = comma ? comma + 1 : text + length;
            }
            tile.mDescription = id ? FindSceneryDescription(id) : nullptr;
        }
    }
    return TError(kErrOk);
}

TError TLayoutFile::ReadEntityList(TAsciiInFilter& in, std::vector<TEntity*>& loaded) {
    // The list is whole only when "EndEntityList" closed it: a file cut
    // inside it, or a damaged line in a record, ends it early.
    bool closed = false;
    for (;;) {
        int keyword = MatchKeyword(&in, 2, "EndEntityList", "EntityDescriptionID");
        if (keyword == 0) {
            closed = true;
            continue;
        }
        if (keyword < 0) {
            if (closed) return TError(kErrOk);
            if (KeywordAtEndOfInput()) return RefuseLayout("the file ends inside the entity list");
            return RefuseLayout("\"%.100s\" is no line of the entity list", GetKeywordText());
        }
        closed = false;
        uint32_t descriptionID = 0, entityID = 0;
        if (!ReadIDValue(descriptionID)) return RefuseLayout("\"EntityDescriptionID\" needs a description ID");
        if (MatchKeyword(&in, 1, "EntityID") != 0 || !ReadIDValue(entityID))
            return RefuseLayout("\"EntityID=<ID>\" must follow \"EntityDescriptionID=%u\"", descriptionID);
        // Two records of one ID would leave one entity shadowing the other.
        if (FindEntity(entityID)) return RefuseLayout("entity ID %u is used twice", entityID);
        ReserveEntityID(entityID);
        TEntity* entity = CreateEntityAtOrigin(descriptionID, entityID);
        if (!entity) return RefuseLayout("entity %u has description %u, which does not exist", entityID, descriptionID);
        if (!entity->Load(in)) {
            entity->Destroy();
            return RefuseLayout("the record of entity %u could not be read", entityID);
        }
        entity->AddToGame(entity->GetPlayer() ? entity->GetPlayer() : GetGameSession()->GetNeutralPlayer());
        entity->AddRef();
        loaded.push_back(entity);
    }
}

bool LayoutFileExists(const char* name) {
    if (!IsSafeLayoutName(name)) return false;
    TOpenLayout file;
    return file.Open(GetLayoutDirectory(), LayoutFileNameForReading(name));
}

TError TWorldLayout::LoadLayout(TError& error, const char* name) {
    TLayoutString fileName = LayoutFileNameForReading(name ? name : "");
    if (!IsSafeLayoutName(name)) {
        TracewellDebugPrintf("TWorldLayout::LoadLayout() refused the name \"%s\"\n", name ? name : "");
        return error = TError(LayoutFileNotFound);
    }
    GetGameAudio().SetLoadingMixer();
    Reset();
    // The level is built out of sight; the game mode shows it.
    SetRenderWorldVisible(&GetScene(), false);
    DropPlayersOfEarlierLevel();
    ForgetEntityLoadSets();
    gLoadFailure.clear();
    TGameConfig* config = GetGameConfig();
    if (config) {
        GetGameSession()->GetDifficultySettings().SetLevel(config->PendingDifficulty);
        config->PendingDifficulty = TDifficultySettings::kNoLevel;
    }
    mLoading = mReading = true;
    mLayoutName = LayoutNameOf(fileName.GetData());
    TTileSetCollector collector;
    TResourceManager_I& manager = GetResourceManager();
    for (int i = 0; i < manager.GetNumBanks(); ++i)
        if (TResourceBank_I* bank = manager.GetBankByIndex(i)) bank->ForEachEntry(collector);
    for (const TLayoutString& set : collector.mNames) AddPatternSet(set.GetData());
    const char* damagedTileSet = nullptr;
    for (TPatternSet* set : mPatternSets)
        if (!damagedTileSet && !set->GetDamage().IsEmpty()) damagedTileSet = set->GetDamage().GetData();
    ResetKeywordLine();
    CreateLoadingTaskManager();
    TProgressBar* bar = new TProgressBar;
    bar->AddRef();
    bar->Start("Loading", fileName.GetData());
    bar->CheckPoint("Loading Layout");
    // One way out for every failure: flags cleared, file closed, bar ended.
    TEntForest::SetTreeGenerationSuppressed(true);
    // Nothing of a level that failed stays to be played or saved.
    std::vector<TEntity*> loaded;
    SetEntitiesJustRead(&loaded);
    auto fail = [&](TError result, TOpenLayout* file) {
        SetEntitiesJustRead(nullptr);
        if (file) file->Close();
        gLayoutFilter = nullptr;
        gRaining = false;
        gRainRollTimer = TSFXWeatherController::kRollInterval;
        // What the refused file queued for after its read: its saved tasks
        // would bind to the next level's entities by ID, its cut-scene would
        // open the next level.
        DiscardPendingDynamicSerialised();
        DiscardReadBlasts();
        GetIntroMovieList().clear();
        LeaveLoadedOrders();
        ReleaseAll(loaded);
        TEntForest::SetTreeGenerationSuppressed(false);
        mLoading = mReading = false;
        // The entities go first, each cancelling the orders it holds; then
        // the orders no entity holds, while the grid is still there (one may
        // mark a tile as its destination); then the rest of the level.
        const bool read = result.GetCode() != LayoutFileNotFound;
        if (read) DestroyLevelEntities();
        DiscardLoadedOrders();
        if (read) Reset();
        // The entity IDs the refused file named as destroyed or out of the
        // world would otherwise meet the next level's entities of those IDs.
        ForgetEntityLoadSets();
        bar->SetFinished();
        bar->Release();
        ResetKeywordLine();
        return error = result;
    };

    TOpenLayout file;
    if (!file.Open(GetLayoutDirectory(), fileName)) {
        gLoadFailure = "the file " + std::string(fileName.GetData()) + " was not found";
        return fail(TError(LayoutFileNotFound), nullptr);
    }
    gRaining = false;
    gRainRollTimer = TSFXWeatherController::kRollInterval;
    DiscardReadBlasts();
    gLayoutFilter = &file.mFilter;
    gLayoutFileName = file.mFilter.GetFileName().GetData() ? file.mFilter.GetFileName().GetData() : "";
    if (damagedTileSet) {
        gLoadFailure = std::string(damagedTileSet) + " (a tile set of the level)";
        TracewellDebugPrintf("%s\n", gLoadFailure.c_str());
        return fail(TError(LayoutEntityLoadFailed), &file);
    }

    std::vector<uint32_t> rulesToStart;
    bool boundsRead = false, positionRead = false, saved = false, rainingRead = false;
    bool skippingOrders = false; // a "MinionOrders" section read with no order manager
    std::pair<uint32_t, uint32_t> features{0, 0};
    TStartingWeaponsDeferral startingWeapons;
    for (bool reading = true; reading;) {
        PumpLoadingScreen();
        int keyword = MatchKeyword(
            &file.mFilter, 34, "StartEntityList", "BackgroundColour", "GridDimensions", "CameraBounds",
            "CameraPosition", "Player", "RoomAvailable", "ObjectAvailable", "MissionAvailable", "DateAndTime",
            "DynamicATNData", "MinionOrders", "StoredCameraView", "GameRule", "DynamicSerialisation", "TutorialLevel",
            "OriginalLayoutName", "AddGameRule", "IslandTransferData", "BasePowerSupply", "DifficultyLevel",
            "DaylightLighting", "NightTimeLighting", "Gui", "LayoutSkin", "StartCameraInfo", "IntroCutScene", "Raining",
            "//", "SavedInChangelist", "DepotPurchases", "RainRollTimer", "FeatureSwitches", "PendingBlast");
        TAsciiInFilter& in = file.mFilter;
        if (keyword >= 0) skippingOrders = false;
        switch (keyword) {
        case 0: {
            TError result = TLayoutFile::ReadEntityList(in, loaded);
            if (!result) return fail(result, &file);
            break;
        }
        case 1: mBackgroundColour = TrimmedValue().GetUnsignedInteger(); break;
        case 2: {
            if (HasGrid()) return fail(RefuseLayout("a second \"GridDimensions\""), &file);
            TError result = TLayoutFile::ReadGrid(*this, in);
            if (!result) return fail(result, &file);
            break;
        }
        case 3: {
            float v[4] = {0, 0, 0, 0};
            if (ReadNumbers(v, 4, 12) < 4) return fail(RefuseLayout("\"CameraBounds\" needs four numbers"), &file);
            float z1 = config ? config->GameCamera.MinHeight : 0.0f;
            float z2 = config ? config->GameCamera.MaxHeight : 0.0f;
            GetGameCamera().SetBounds(TVector3(v[0], v[1], z1), TVector3(v[2], v[3], z2));
            boundsRead = true;
            break;
        }
        case 4: {
            float v[6] = {0, 0, 0, 0, 0, 0};
            if (ReadNumbers(v, 6, 14) < 6) return fail(RefuseLayout("\"CameraPosition\" needs six numbers"), &file);
            GetGameCamera().SetView(TVector3(v[0], v[1], v[2]), TVector3(v[3], v[4], v[5]), TVector3(0.0f, 0.0f, 1.0f));
            positionRead = true;
            break;
        }
        case 5: {
            TPlayer* player = GetGameSession()->LoadPlayer(in, TrimmedValue().GetInteger());
            if (DF_LevelDesign) player->MakeAllAvailable();
            break;
        }
        case 6:
        case 7:
        case 8:
        case 12:
        case 28: break;
        case 9: {
            int v[3] = {0, 0, 0};
            if (ReadNumbers(v, 3, 11) < 3)
                return fail(RefuseLayout("\"DateAndTime\" needs a year, a day and seconds"), &file);
            // The day counts from 0 within its year.
            if (v[1] < 0 || v[1] >= (TDate::IsLeapYear(v[0]) ? 366 : 365))
                return fail(RefuseLayout("\"DateAndTime\" holds a day outside its year"), &file);
            GetGameClock().SetDate(MakeGameClockDate(v[0], v[1], v[2]));
            break;
        }
        case 10:
            if (!LoadDynamicATNData(in)) return fail(RefuseLayout("the \"DynamicATNData\" could not be read"), &file);
            break;
        case 11:
            // A tool or a test may read a level with no order manager: the
            // orders cannot run, so their lines are read past up to the next
            // section instead of failing the level.
            if (!GetMinionOrderManager())
                skippingOrders = true;
            else if (!LoadMinionOrders(in))
                return fail(RefuseLayout("the \"MinionOrders\" could not be read"), &file);
            break;
        case 13: {
            auto* agent = new TATNAgent(nullptr);
            TError read = agent->ReadAscii(in);
            mGameRuleAgents.push_back(agent); // a failed load's rules go with the level
            if (!read) return fail(RefuseLayout("the \"GameRule\" record could not be read"), &file);
            break;
        }
        case 14:
            if (!ReadDynamicSerialisation(&in))
                return fail(RefuseLayout("the \"DynamicSerialisation\" block could not be read"), &file);
            break;
        case 15: mTutorial = ValueIsTrue(); break;
        case 16: mOriginalLayoutName = TrimmedValue(); break;
        case 17: rulesToStart.push_back(TResource::StrToID(TrimmedValue().GetData())); break;
        case 18: GetIslandTransfer().Load(in); break;
        case 19:
            if (TPowerSupply* power = GetPowerSupply()) power->ReadBaseSupply();
            break;
        case 20:
            if (!GetGameSession()->GetDifficultySettings().SetLevel(TrimmedValue().GetInteger()))
                ReportKeywordError("\"DifficultyLevel\" must be 0 to 3");
            break;
        case 21:
        case 22: {
            float v[8] = {1, 1, 1, 1, 1, 1, 1, 1};
            if (ReadNumbers(v, 8, GetKeywordLine().FindSubstring("=") + 1) < 0)
                return fail(RefuseLayout("\"%s\" holds a number out of range",
                                         keyword == 22 ? "NightTimeLighting" : "DaylightLighting"),
                            &file);
            SetOutsideLightingRecord(keyword == 22, TColourAlpha(v[0], v[1], v[2], v[3]),
                                     TColourAlpha(v[4], v[5], v[6], v[7]));
            break;
        }
        case 23: ReadCountdownBlock(in); break;
        case 24: {
            const int32_t skin = LayoutSkinFromName(TrimmedValue().GetData());
            mSkin = skin;
            // The global setter, not the member of the same name: it also
            // drops the model records an island of another skin built.
            ::SetLayoutSkin(skin);
            TEntityRenderClump::SetSecondPassSpacing(skin == kSkinDesert ? 0.07f : 0.2f);
            break;
        }
        case 25: GetGameCamera().ReadViews(in); break;
        case 26: GetIntroMovieList().push_back(TString(TrimmedValue().GetData())); break;
        case 27:
            gRaining = ValueIsTrue();
            rainingRead = true;
            break;
        case 29:
            mChangelists.push_back(TrimmedValue());
            saved = true;
            break;
        case 30: TEntDepot::LoadPurchasesSection(in); break;
        case 31: ReadKeywordFloat(gRainRollTimer); break;
        case 32: {
            int v[2] = {0, 0};
            if (ReadNumbers(v, 2, 16) < 2 || v[0] < 0 || v[0] > 0xFFFF || v[1] < 0 || v[1] > 0xFFFF)
                return fail(RefuseLayout("\"FeatureSwitches\" needs two numbers from 0 to 65535"), &file);
            features = {uint32_t(v[0]), uint32_t(v[1])};
            GetGameSession()->RestoreGuiFeatures(features.first, features.second);
            break;
        }
        case 33:
            if (std::string why = ReadSpreadingBlast(in); !why.empty())
                return fail(RefuseLayout("%s", why.c_str()), &file);
            break;
        default:
            if (skippingOrders && !KeywordAtEndOfInput()) {
                if (!ReadKeywordLine(&in)) reading = false; // the kept line gives way to the next
                break;
            }
            // The reading stops at the end of the file. A line that no
            // keyword matches would end it early and lose the rest of the
            // level: it fails the load instead.
            if (!KeywordAtEndOfInput())
                return fail(RefuseLayout("\"%.100s\" is no line of a level file", GetKeywordText()), &file);
            reading = false;
            break;
        }
    }
    // The writer ends every line: a last line without its end was cut.
    if (!KeywordLineHadLineEnd()) return fail(RefuseLayout("the last line has no line end: the file was cut"), &file);
    if (!HasGrid()) return fail(RefuseLayout("the file has no grid (\"GridDimensions\")"), &file);
    // A saved game ends with its weather: one that stops before was cut.
    if (saved && !rainingRead) return fail(RefuseLayout("the saved game ends before its last section"), &file);
    startingWeapons.Give();
    if (mOriginalLayoutName.IsEmpty()) mOriginalLayoutName = mLayoutName;
    file.Close();
    gLayoutFilter = nullptr;
    mReading = false;

    bar->CheckPoint("Initialising New Grid");
    if (HasGrid()) InitialiseNewGrid();
    bar->CheckPoint("Tree Generation");
    TEntForest::SetTreeGenerationSuppressed(false);
    if (!TEntForest::LoadGeneratedTrees(mLayoutName.GetData())) {
        GetGameAudio().ResetAmbientSounds();
        TracewellDebugPrintf("Failed to load trees file, regenerating all...");
        TEntForest::GenerateAndSaveTrees(mLayoutName.GetData());
        TracewellDebugPrintf("Done!\n");
    }
    bar->CheckPoint("Restoring All Entities");
    // The message logs hold the entities they name before any entity's
    // PostLoad can let one go.
    for (TPlayer* player : GetGameSession()->GetPlayers())
        if (TAlertHistory* alerts = player->GetMessageLog()) alerts->RestoreEntityReferences();
    PostLoadAllEntities();
    // The switches that act through entities (the agencies, the world map)
    // meet them now that they are in.
    if (features.first) GetGameSession()->RestoreGuiFeatures(features.first, features.second);
    GetGameCamera().ResolveUserViews();
    GetATNManager()->ResolveLoadedResources();
    PostLoadMinionOrders();
    bar->CheckPoint("Initialising AI");
    CreateDynamicSerialisedTasks();
    StartReadBlasts();
    SetEntitiesJustRead(nullptr);
    ReleaseAll(loaded);
    mLoading = false;
    // The default rooms are the saved game's own, made again: the characters
    // in them keep the moves their post-load step just started (no route is
    // planned over an area yet), as the saved game's did.
    mRoomingLoadedTiles = true;
    AssignFreeTilesToDefaultRooms();
    mRoomingLoadedTiles = false;
    RecountStrongRooms();
    TEntAgentGroup::RefreshAllRoomMemories();
    TResearchConsiderationOrder::FindLoadedRooms();

    GetGameSession()->FinishLoadingPlayers();
    CreateLawAgenciesIfNone();
    if (!mTutorial) GetEntityPool().Populate();
    if (!boundsRead)
        GetGameCamera().SetBounds(TVector3(mMin.x, mMin.y, config ? config->GameCamera.MinHeight : 0.0f),
                                  TVector3(mMax.x, mMax.y, config ? config->GameCamera.MaxHeight : 0.0f));
    if (!positionRead) ResetGameCamera();
    BuildLevelBorder();
    GetGameClock().Update(0.01f);
    Process();
    GetGameSession()->Process();
    bar->Finish();
    bar->SetFinished();
    bar->Release();
    // Rules named by "AddGameRule" replace the saved ones.
    if (!rulesToStart.empty()) {
        TerminateGameRules();
        for (uint32_t network : rulesToStart) StartGameRule(network);
    }
    if (!mTutorial) PlaceAvatar();
    GetGameAudio().PlaceCoastEmitters();
    DrawLoadedScene(&GetScene());
    const bool transferring = GetIslandTransfer().IsPending();
    if (!transferring) {
        UpdateGameTimers();
        mLoadTime = GetGameTimer().GetTime();
    }
    if (TSFXWeatherController* weather = GetWeatherController()) {
        weather->SetRaining(IsLevelRaining());
        weather->m_fRollTimer = gRainRollTimer;
    }
    GetIslandTransfer().Restore();
    return error = TError(kErrOk);
}

// --- Pattern sets and the level's lifecycle ---

TError TWorldLayout::AddPatternSet(const char* name) {
    TResource* resource = GetResourceManager().GetResource(name, 0);
    TPatternSet* set = dynamic_cast<TPatternSet*>(resource);
    if (!set) {
        if (resource) resource->ReleaseRef();
        return TError(kErrFail);
    }
    if (std::find(mPatternSets.begin(), mPatternSets.end(), set) != mPatternSets.end()) {
        set->ReleaseRef();
        return TError(kErrOk);
    }
    mPatternSets.push_back(set);
    mLargestPatternSize = std::max(mLargestPatternSize, set->GetLargestPatternSize());
    return TError(kErrOk);
}

TPatternSet* TWorldLayout::FindPatternSet(uint32_t id) const {
    for (TPatternSet* set : mPatternSets)
        if (set->GetOwnID() == id) return set;
    return nullptr;
}

TPatternSet* TWorldLayout::FindAutomaticPatternSet(bool outdoor) const {
    for (TPatternSet* set : mPatternSets) {
        if (!set->GetDefaultFloor()) continue;
        if (outdoor ? set->IsOutdoorTileSet() : set->IsIndoorTileSet()) return set;
    }
    return nullptr;
}

void TWorldLayout::Reset() {
    GetGameAudio().ResetAmbientSounds();
    Clear();
    mWidth = mHeight = 0;
    mMin = TVector3(-1.0f, -1.0f, 0.0f);
    mMax = TVector3(-1.0f, -1.0f, 50.0f);
    mOriginalLayoutName = "";
    // The indoor scenery a camera hid belongs to the old level: the next
    // starts with it shown, no portals and its fade at full.
    ResetCutAwaySystem();
}

// The level's entities go as while a level loads: they announce nothing, so
// no message log or script queue keeps one alive.
void TWorldLayout::DestroyLevelEntities() {
    bool loading = mLoading;
    mLoading = true;
    // The camera's views belong to the level, and hold its entities.
    GetGameCamera().Stop();
    GetGameCamera().ClearUserViews();
    GetGameCamera().ClearNamedViews();
    // So do the cameras' sighting blips: each holds the character it marks.
    ClearSecurityCameraBlips();
    DestroyAllEntities();
    mLoading = loading;
}

void TWorldLayout::Clear() {
    // The coast's and the trees' emitters belong to the level: a level read
    // again places its own.
    GetGameAudio().ResetAmbientSounds();
    DestroyLevelEntities();
    // The purchases were paid for the level's entities: the next level
    // starts with none (its first depot would sweep their money).
    TEntDepot::ClearPurchases();
    GetIslandTransfer().Reset();
    GetIslandTransfer().ClearRecordsIfNotPending();
    FreeGrid();
    for (auto it = mPatternSets.rbegin(); it != mPatternSets.rend(); ++it) (*it)->ReleaseRef();
    mPatternSets.clear();
    mLargestPatternSize = 0;
    TerminateGameRules();
    mChangelists.clear();
    GetGameEventSink()->ClearPendingGameEvents();
    GetEntityPool().Clear();
    if (mLevelBorder) mLevelBorder->RemoveAll();
    delete mLevelBorder;
    mLevelBorder = nullptr;
    // A level that switched saving or a panel off leaves it off for itself only.
    GetGameSession()->ResetGuiFeatures();
    GetGameTimer().GameUnpause();
    GetGameTimer().PlayerUnpause();
    mTutorial = false;
    mAbsoluteSlot = 0;
    mCurrentSlot = 0;
    RestartSlotTime();
}

int ScanLayoutForAvatar(const char* name) {
    if (!IsSafeLayoutName(name)) return 0;
    TOpenLayout file;
    if (!file.Open(GetLayoutDirectory(), LayoutFileNameForReading(name))) return 0;
    ResetKeywordLine();
    for (;;) {
        int keyword = MatchKeyword(&file.mFilter, 1, "EntityDescriptionID");
        if (keyword == 0) {
            uint32_t id = GetKeywordLine().ReadValue().GetUnsignedInteger();
            if (id >= 1 && id <= 3) {
                ResetKeywordLine();
                return static_cast<int>(id);
            }
            continue;
        }
        if (KeywordAtEndOfInput()) break;
        ResetKeywordLine();
    }
    ResetKeywordLine();
    return 0;
}

TLayoutString GetRunSaveName() {
    TGameConfig* config = GetGameConfig();
    TLayoutString fallback("Saves\\");
    // Without a configuration the run saves under the name of the level in play.
    fallback.Append(config ? LayoutNameOf(config->StartLevel.GetData()).GetData()
                           : LayoutNameOf(GetWorldGrid().GetOriginalLayoutName().GetData()).GetData());
    if (!config) return fallback;
    TLayoutString section = config->GetCurrentSection();
    config->BeginSectionRead("WorldSaving");
    TLayoutString name(config->ReadString("RunSaveName", fallback.GetData()).GetData());
    config->BeginSectionRead(section.GetData());
    return name;
}
