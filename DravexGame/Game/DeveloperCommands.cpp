// Console commands for the game's developers and level designers: a new
// island layout from pattern pieces, the texture bank, watching an entity
// or an agent group, a stopwatch, and classes of the class-ID registry made
// or listed from the console.
#include "DravexGame/Game/DeveloperCommandSets.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/ConsoleArguments.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/Visuals/EmitterEffects/GameSFXInterface.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"
#include "DravexGame/Visuals/EmitterEffects/Ripple.h"
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"
#include "DravexGame/Visuals/EmitterEffects/Weather.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/LayoutCommands.h"
#include "DravexGame/World/LayoutFile.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/General/Runtime/Parameters.h"
#include "TarnBase/General/Runtime/UID.h"
#include "TarnBase/General/Time.h"
#include "TarnBase/Resources/ResourceManager_I.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

typedef TCCmd::TText TArgs;

const TColour kRed(1.0f, 0.0f, 0.0f);
const TColour kGreen(0.0f, 1.0f, 0.0f);

// --- CreateIsland ---

constexpr uint32_t kDefaultTileDescription = 21501;

// One piece of an island type: a pattern set and its first pattern's size.
struct TIslandPiece {
    // Holds one reference, which the destructor gives back. Pass the struct by reference, as a
    // copy would release the same set twice.
    TPatternSet* Set = nullptr;
    int Width = 0;
    int Height = 0;

    ~TIslandPiece() {
        if (Set) Set->ReleaseRef();
    }
    // False when the name is no pattern set with a pattern.
    bool Take(const char* name) {
        TResource* resource = GetResourceManager().GetResource(name, 0);
        Set = dynamic_cast<TPatternSet*>(resource);
        if (!Set) {
            // A resource of another kind has to be released here, because Set stays null and the
            // destructor would not do it.
            if (resource) resource->ReleaseRef();
            return false;
        }
        if (Set->GetPatterns().empty()) return false;
        Width = Set->GetPatterns()[0]->GetWidth();
        Height = Set->GetPatterns()[0]->GetHeight();
        return true;
    }
    // The pattern of a rotation (the corner piece holds one a corner).
    const TTilePattern* Pattern(int rotation) const {
        // A piece with no pattern for this rotation falls back on its first one. That needs a
        // successful Take before, which guarantees at least one pattern.
        const TTilePattern* pattern = Set->FindPattern(rotation);
        return pattern ? pattern : Set->GetPatterns()[0];
    }
};

bool EndsWithIgnoringCase(const TArgs& text, const char* ending) {
    const int length = int(std::char_traits<char>::length(ending));
    // The length is tested first so that the pointer cannot land before the start of the text. For
    // "Beach.INI" and ".ini" the comparison starts at character 9 - 4 = 5 and ignores case.
    return text.GetLength() >= length && strcasecmp(text.GetData() + text.GetLength() - length, ending) == 0;
}

// Reads the island type's file: its first corner line and its first "edge"
// line. False when the file cannot be opened or a piece is missing.
bool ReadIslandType(const TArgs& type, TIslandPiece& corner, TIslandPiece& side) {
    TArgs name(type);
    if (!EndsWithIgnoringCase(name, ".ini")) name.Append(".ini");
    TAsciiInFilter filter;
    TResourceStorage_I* source = nullptr;
    TFileObj* file = nullptr;
    if (!OpenResourceFile(name.GetData(), source, file, &filter)) return false;
    ResetKeywordLine();
    bool haveCorner = false, haveSide = false;
    while (ReadKeywordLine(&filter)) {
        const TKeywordString& line = GetKeywordLine();
        if (line.IsEmpty() || std::strncmp(line.GetData(), "//", 2) == 0) continue;
        // A line reads "pattern set, kind", with blanks allowed around both fields. Further fields
        // are ignored, and a line without a comma is skipped.
        TLibVector<TString> fields = line.Split(",");
        if (fields.size() < 2) continue;
        TString set = fields[0], kind = fields[1];
        set.TrimLeft(" \t").TrimRight(" \t\r");
        kind.TrimLeft(" \t").TrimRight(" \t\r");
        // Only "edge" is recognised by name; a second field with any other text offers a corner
        // piece. Once a piece has been taken, later lines of its kind are ignored.
        if (kind.Compare("edge", false) == 0) {
            if (!haveSide) haveSide = side.Take(set.GetData());
        } else if (!haveCorner) {
            haveCorner = corner.Take(set.GetData());
        }
    }
    CloseResourceFile(source, file, &filter);
    // The width must be positive because SideCount divides by it.
    return haveCorner && haveSide && side.Width > 0;
}

// The blank layout: every cell the default tile, rows ended by line feeds,
// then an empty line. Nothing is written when the file cannot be made.
void WriteBlankLayout(const TArgs& name, int width, int height) {
    TLayoutString path = GetLayoutDirectory();
    path.Append(LayoutFileNameForReading(name.GetData()));
    TRealFile file;
    if (!file.Open(TFileObj::TFileName(path.GetData()), 4)) {
        ConsoleMsg(TArgs().SPrintf("Could not write %s", path.GetData()));
        return;
    }
    TAsciiOutFilter out;
    out.Open(&file);
    out.SPrintf("GridDimensions=%d,%d\n", width, height);
    // Every cell but the last in its row is followed by a comma, so a width of 3 writes
    // "21501A,21501A,21501A" and a line feed. LayoutReadsBack works out its row length from this
    // same format, so the two must change together.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            out.SPrintf("%uA%c", kDefaultTileDescription, column + 1 < width ? ',' : '\n');
    out.SPrintf("\n");
    // The filter writes through the file, so it is closed while the file is still open.
    out.CloseLayer();
    file.Close();
}

// The level reader takes sides up to its grid limit and rows up to its line
// limit: a blank layout it could not read back is not written.
bool LayoutReadsBack(int width, int height) {
    char cell[16];
    const int cellLength = std::snprintf(cell, sizeof cell, "%uA,", unsigned(kDefaultTileDescription));
    // One cell with its comma, "21501A,", is 7 characters, and the last comma of a row is not
    // written: a width of 10 gives 10 x 7 - 1 = 69. The product is taken in 64 bits so that a huge
    // width cannot overflow before it is refused.
    const int64_t rowLength = int64_t(width) * cellLength - 1;
    if (width <= kMaxGridDimension && height <= kMaxGridDimension && rowLength <= kMaxKeywordLineLength) return true;
    ConsoleMsg(TArgs().SPrintf("Refused: an island of %d x %d squares could not be loaded again (at most %d squares "
                               "a side, %d characters a row)",
                               width, height, kMaxGridDimension, kMaxKeywordLineLength));
    return false;
}

void SwitchOn(const char* name) {
    // Acts as if the variable's name had been entered with "true" after it. An unknown name does
    // nothing.
    if (const TCCmd* variable = TCCmd::Get(name)) const_cast<TCCmd*>(variable)->Execute(TArgs("true"));
}

void Place(TWorldGuiController* controller, TPatternSet* set, int rotation, int x, int y) {
    // TestPlacement takes no rotation of its own, so the controller has to be given it first.
    controller->SetPlacementRotation(rotation);
    controller->TestPlacement(x, y, set, false);
}

void StampIsland(const TIslandPiece& corner, const TIslandPiece& side, int width, int height, int n, int m) {
    // These switches are not put back afterwards, so level design and instant building stay on
    // once the island is stamped.
    DF_LevelDesign = true;
    SwitchOn("DF_BuildInstant");
    DF_BuildInstantObjects = true;
    TWorldGuiController* controller = GetGameSession()->GetGuiController();
    if (!controller) return;
    for (int i = 0; i < 4; ++i) {
        const TTilePattern* pattern = corner.Pattern(i);
        // Rotations 0 to 3 go round the four corners. On a 20 x 16 grid with 4 x 4 patterns they
        // land at (0,12), (16,12), (16,0) and (0,0).
        const int x = (i == 1 || i == 2) ? width - pattern->GetWidth() : 0;
        const int y = (i == 0 || i == 1) ? height - pattern->GetHeight() : 0;
        Place(controller, corner.Set, i, x, y);
    }
    for (int j = 0; j < n; ++j) {
        // The pieces start after the corner and follow one another without a gap: with a corner
        // width of 4 and a side width of 3 they stand at x = 4, 7, 10 and so on. Rotations 0 and 2
        // fill the two opposite edges.
        const int x = j * side.Width + corner.Width;
        Place(controller, side.Set, 0, x, 0);
        Place(controller, side.Set, 2, x, height - side.Height);
    }
    for (int j = 0; j < m; ++j) {
        // These pieces are turned by a quarter, so their width runs along y and their height is
        // the depth to keep clear at the far edge.
        const int y = j * side.Width + corner.Height;
        Place(controller, side.Set, 1, 0, y);
        Place(controller, side.Set, 3, width - side.Height, y);
    }
}

// The pieces along one side: none when the size is below the margin.
int SideCount(int size, int margin, int sideWidth) { return size < margin ? 0 : (size - margin) / sideWidth; }

// One run either writes a blank layout file or stamps the pieces onto the grid in play, never
// both. Missing words or sizes that are not positive end it without a message.
void CreateIsland(const TArgs& arguments) {
    TLibVector<TString> words = arguments.Split(" \t");
    // Repeated blanks would leave empty words behind, which would shift the arguments that follow.
    words.erase(std::remove_if(words.begin(), words.end(), [](const TString& word) { return word.IsEmpty(); }),
                words.end());
    if (words.size() < 3) return;
    const TArgs& name = words[0];
    const int xSize = words[1].GetInteger(), ySize = words[2].GetInteger();
    if (xSize <= 0 || ySize <= 0) return;
    const TArgs type = words.size() > 3 ? words[3] : TArgs("TropicalBeach");
    // Both names go into file names further on, so they are checked before any file is opened.
    if (!CheckDataTreeName(name) || !CheckDataTreeName(type)) return;

    TIslandPiece corner, side;
    if (!ReadIslandType(type, corner, side)) {
        ConsolePrint("Failed to create island.");
        return;
    }
    // Two corners share each side, one counted by its width and the other by its height, so the
    // same margin serves both directions. A 4 x 6 corner gives 10.
    const int margin = corner.Width + corner.Height;
    const int n = SideCount(xSize, margin, side.Width), m = SideCount(ySize, margin, side.Width);
    const int width = margin + n * side.Width, height = margin + m * side.Width;
    if (!LayoutReadsBack(width, height)) return;
    TWorldLayout& grid = GetWorldGrid();
    if (grid.GetWidth() != width && grid.GetHeight() != height)
        WriteBlankLayout(name, width, height);
    else
        StampIsland(corner, side, width, height, n, m);
}

// --- Textures ---

void TexBankDump(const TArgs&) { TTexBank::ListTextures(); }

// --- Watching ---

// The entity a number names, or the first selected one without a number.
TEntity* ArgumentEntity(const TArgs& text) {
    uint32_t id = 0;
    // The selection stands in only when no number could be read. A number that names no entity
    // does not fall back on it.
    return text.ReadNextNumber(&id, nullptr, 0) ? FindEntity(id) : GetFirstSelectedEntity();
}

void Report(TEntity* entity) {
    if (!entity) {
        ConsolePrint("No (or invalid) entity specified. Stopping watching.");
        return;
    }
    TEntityDescription* description = entity->GetDescription();
    ConsoleMsg(TArgs().SPrintf("Tracking %s (%s).", entity->GetDebugName().GetData(),
                               description ? description->GetShortName().GetData() : ""));
}

void Watch(const TArgs& text) {
    TEntity* entity = ArgumentEntity(text);
    // A null entity is passed on too, which goes with the "Stopping watching" message that Report
    // prints for it.
    SetWatchedEntity(entity);
    Report(entity);
}

void Dump(const TArgs& text) { Report(ArgumentEntity(text)); }

// The agent group of the first selected entity; false (reported) when
// nothing is selected.
bool SelectedGroup(const char* noSelection, TEntity*& group) {
    TEntity* selected = GetFirstSelectedEntity();
    if (!selected) {
        ConsolePrint(noSelection);
        return false;
    }
    // A selection that is no agent, or an agent without a group, still returns true but with a
    // null group, so callers must expect null. Report accepts it.
    auto* agent = selected->IsKindOf(ET_Agent) ? dynamic_cast<TEntAgent*>(selected) : nullptr;
    group = agent ? agent->GetGroup() : nullptr;
    return true;
}

void WatchGroup(const TArgs&) {
    TEntity* group = nullptr;
    if (!SelectedGroup("No Entity Selected", group)) return;
    SetWatchedEntity(group);
    Report(group);
}

void DumpGroup(const TArgs&) {
    TEntity* group = nullptr;
    if (SelectedGroup("No Entity Selected!", group)) Report(group);
}

// --- The stopwatch ---

TStopWatch g_StopWatch;
// The frame count at the last timer command. Each of the three timer commands moves it, so
// TimerFPS measures from the latest of them and not necessarily from Timer_Start.
uint32_t g_StopWatchFrame = 0;

void TimerStart(const TArgs&) {
    g_StopWatch.Start();
    g_StopWatchFrame = TScreen::GetFrameCounter();
}

void TimerStop(const TArgs&) {
    g_StopWatchFrame = TScreen::GetFrameCounter();
    ConsoleMsg(TArgs().SPrintf("Elapsed time = %f seconds", g_StopWatch.StopStart().GetDoubleSeconds()));
}

void TimerFPS(const TArgs&) {
    // The frames are counted before the mark is moved below. 120 frames in 2 seconds give 60 fps,
    // and the unsigned difference stays right if the frame counter wraps.
    const uint32_t frames = TScreen::GetFrameCounter() - g_StopWatchFrame;
    const double elapsed = g_StopWatch.StopStart().GetDoubleSeconds();
    g_StopWatchFrame = TScreen::GetFrameCounter();
    // No time at all gives no rate rather than a division by zero.
    ConsoleMsg(TArgs().SPrintf("Frame rate = %f fps", elapsed > 0.0 ? double(frames) / elapsed : 0.0));
}

// --- Classes ---

// An effect made from text plays where the mouse points, aimed at the entity
// under it.
void StartEffectAtCursor(TGameSFXInterface& effect) {
    if (TWorldGuiController* controller = GetGameGuiController()) {
        // The position and the entity must be in place before Start. Without a picked point the
        // effect keeps the position it was made with, and without a controller it starts
        // untouched.
        if (const TVector3* point = controller->UpdateCursorPick()) effect.m_vPosition = *point;
        effect.SetEntity(controller->GetHoverEntity());
    }
    effect.Start();
}

// Dynamic tasks are made for the manager of their family, which owns them;
// some families have their manager only in a level.
struct TTaskFamily {
    uint32_t mClassID;
    bool (*mManagerExists)();
};

bool CanBeMadeNow(const TArgs& text) {
    TString className(text.GetData() ? text.GetData() : "");
    const int colon = className.FindAny(":");
    // Only the part before the first colon is the class name, so "Name: A=1" is looked up as
    // "Name".
    if (colon >= 0) className = className.Left(colon);
    const uint32_t id = TClassIDFactory::GetClassID(className.GetData());
    const auto& classes = TClassIDFactory::GetClassList();
    const auto found = classes.find(id);
    // An unknown class, or one without a derivation test, is let through, so that the attempt to
    // make it reports the failure and not this check.
    if (!id || found == classes.end() || !found->second.mIsDerivedFrom) return true;
    const TTaskFamily families[] = {
        {TGameTask::CLASS_ID, [] { return GetGameTaskManager() != nullptr; }},
        {TSpecialEffect::CLASS_ID, [] { return GetSpecialEffectsGlobals() != nullptr; }},
        {TDVParticleEmitter::CLASS_ID, [] { return ParticleSystemManager != nullptr; }},
        {TSFXRipple::CLASS_ID, [] { return GetEffectInterfaceManager() != nullptr; }},
        {TSFXWeatherController::CLASS_ID, [] { return GetEffectInterfaceManager() != nullptr; }},
    };
    // A class derived from several families needs the manager of each. The managers are looked up
    // anew for every command, since they can come and go with a level.
    for (const TTaskFamily& family : families)
        if (found->second.mIsDerivedFrom(family.mClassID) && !family.mManagerExists()) return false;
    return true;
}

// Prints the refusal itself, so callers simply return when this is true.
bool RefusedNow(const TArgs& text) {
    if (CanBeMadeNow(text)) return false;
    ConsoleMsgColour(TArgs().SPrintf("Class %s cannot be created outside a level", text.GetData()), kRed);
    return true;
}

// An object the command made goes: a dynamic task is finished and left to the
// manager that owns it, anything else is deleted.
void DisposeOfMade(TParameters* object) {
    if (auto* task = dynamic_cast<TDynamicTask*>(object))
        task->SetFinished();
    else
        delete object;
}

void ClassCreate(const TArgs& text) {
    if (RefusedNow(text)) return;
    bool created = false;
    // Only text with a colon is parsed for parameters, and only an effect made that way is started
    // at the cursor. A bare class name goes to the factory, where the result is merely tested for
    // null.
    if (text.FindSubstring(":") >= 0) {
        TParameters* object = TParameters::CreateFromString(text);
        created = object != nullptr;
        if (auto* effect = dynamic_cast<TGameSFXInterface*>(object)) StartEffectAtCursor(*effect);
    } else
        created = TClassIDFactory::CreateClass(text.GetData()) != nullptr;
    if (created)
        ConsoleMsgColour(TArgs().SPrintf("Created class %s successfully", text.GetData()), kGreen);
    else
        ConsoleMsgColour(TArgs().SPrintf("Failed to create class %s", text.GetData()), kRed);
}

void ClassList(const TArgs& arguments) {
    TArgs pattern = FirstArgument(arguments);
    TLibVector<TArgs> names;
    for (const auto& [id, data] : TClassIDFactory::GetClassList()) {
        // Entries without a name are passed over, as there would be nothing to match or sort.
        if (!data.mName) continue;
        TArgs name(data.mName);
        // An empty pattern lists every named class; otherwise the text may stand anywhere in the
        // name, in either case.
        if (pattern.IsEmpty() || name.FindSubstring(pattern.GetData(), 0, false) >= 0) names.push_back(name);
    }
    if (names.empty()) {
        // The pattern's data can be null, which must not reach %s.
        ConsoleMsgColour(TArgs().SPrintf("No classes match %s", pattern.GetData() ? pattern.GetData() : ""), kRed);
        return;
    }
    // The class list is looked up by ID, so its own order means nothing to a reader; the names are
    // sorted without regard to case.
    std::sort(names.begin(), names.end(),
              [](const TArgs& a, const TArgs& b) { return strcasecmp(a.GetData(), b.GetData()) < 0; });
    for (const TArgs& name : names) ConsoleMsg(name);
}

void ClassParameters(const TArgs& arguments) {
    if (RefusedNow(FirstArgument(arguments))) return;
    // The default values are read from a real object made just for this, which is why the command
    // is refused while the class's manager is missing. The object has to be disposed of at the
    // end.
    TParameters* object = TParameters::CreateFromString(FirstArgument(arguments));
    if (!object) return;
    object->WriteParameters();
    ConsoleMsg(TArgs().SPrintf("Parameters for class %s (default values):", object->GetClassNameA()));
    for (const TParameters::TParameter& parameter : object->GetParameters())
        ConsoleMsg(TArgs().SPrintf("%s = %s", parameter.mName, parameter.mValue.GetData()));
    ConsolePrint("or, as a string:");
    TArgs saved;
    object->SaveString(saved);
    ConsoleMsg(saved);
    DisposeOfMade(object);
}

TGameCommand CreateIslandCommand(
    "CreateIsland",
    "Creates a new layout file containing a basic island, and then loads the island for you to terraform further. "
    "Syntax: CreateIsland <output layout name> <x size> <y size> <island type>",
    CreateIsland);
TGameCommand TexBankDumpCommand("TexBankDump", "Outputs all textures in the bank (not *all* textures!).", TexBankDump);
TGameCommand WatchCommand("Watch", "Watches an entity. Syntax: Watch <entityID>", Watch);
TGameCommand DumpCommand("Dump", "Dumps an entity. Syntax: Dump <entityID>", Dump);
TGameCommand WatchGroupCommand("WatchGroup", "Watches an AgentGroup. Syntax: WatchGroup", WatchGroup);
TGameCommand DumpGroupCommand("DumpGroup", "Dumps an agent group. Syntax: DumpGroup", DumpGroup);
TGameCommand TimerStartCommand("Timer_Start", "Starts the debugging stopwatch.", TimerStart);
TGameCommand TimerStopCommand("Timer_Stop", "Stops the debugging stopwatch.", TimerStop);
TGameCommand TimerFPSCommand("Timer_FPS", "Shows the average FPS since the debugging timer was started.", TimerFPS);
TGameCommand ClassCreateCommand(
    "ClassCreate", "Create a class from a stringSyntax: ClassCreate < CLASSNAME [: PARAM[=VALUE] [,PARAM[=VALUE]]* ] >",
    ClassCreate);
TGameCommand ClassListCommand("ClassList", "List all matching classesSyntax: ClassList <substring>", ClassList);
TGameCommand ClassParametersCommand("ClassParameters", "List all class parametersSyntax: ClassParameters <classname>",
                                    ClassParameters);

} // namespace

// The body is empty because only the reference counts: a call to this function makes the linker
// keep this object file, and with it the static command objects above.
void UseDeveloperCommands() {}
