/*
 * Owns the game's shared lightings and decides which one applies at a point in the world.
 * Initialise builds the fixed lightings, then reads extra ones from a resource file and creates
 * their controls by class name. While initialised, Process updates them all; callers get a
 * lighting either by key or by position. The outside lighting is the common base: the outdoor
 * lighting and any special control of the same night kind modify it, so it has to exist before
 * them.
 */
#include "DravexGame/World/LightingManager.h"

#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/RocketCave.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Visuals/Lighting/EffectLighting.h"
#include "DravexGame/Visuals/Lighting/OutsideLighting.h"
#include "DravexGame/Visuals/Lighting/RoomLighting.h"
#include "DravexGame/Visuals/Lighting/SceneLighting.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <cstring>
#include <memory>

IMPLEMENT_CLASS_ID(TSpecialLightEntry)
IMPLEMENT_CLASS_DERIVATION_1(TSpecialLightEntry, TParameters, "World/LightingManager")
IMPLEMENT_CLASS_ID(TLightingManager)
IMPLEMENT_CLASS_DERIVATION_2(TLightingManager, TTask, TInitialisation, "World/LightingManager")

const uint32_t TLightingKeys::Default = TResource::StrToID("DEFAULT");
const uint32_t TLightingKeys::Dynamic = TResource::StrToID("DYNAMIC");
const uint32_t TLightingKeys::Character = TResource::StrToID("CHARACTER");
const uint32_t TLightingKeys::CharacterAmbient = TResource::StrToID("CHARACTERAMBIENT");
const uint32_t TLightingKeys::Indoor = TResource::StrToID("INDOOR");
const uint32_t TLightingKeys::Outdoor = TResource::StrToID("OUTDOOR");
const uint32_t TLightingKeys::Scene = TResource::StrToID("SCENE");
const uint32_t TLightingKeys::MissionGame = TResource::StrToID("MISSIONGAME");
const uint32_t TLightingKeys::RocketCave = TResource::StrToID("RocketCave");

namespace {

constexpr const char* kSpecialLightFile = "SpecialLightControls.sle";
constexpr const char* kRockWallFile = "RockWall.rlc";

// Whether a registered class is, or derives from, the game's light control.
bool IsGameLightControlClass(uint32_t classID) {
    // An ID missing from the class list, or registered without a derivation test, counts as no
    // light control.
    const TClassIDFactory::TClassList& classes = TClassIDFactory::GetClassList();
    auto found = classes.find(classID);
    return found != classes.end() && found->second.mIsDerivedFrom &&
           found->second.mIsDerivedFrom(TDiriVoviZadezade::CLASS_ID);
}

template <class T>
void DeleteLighting(T*& lighting) {
    if (lighting) lighting->Delete();
    // Clearing the caller's pointer makes a second call do nothing, and lets the entry destructor
    // run after Uninitialise without deleting a control twice.
    lighting = nullptr;
}

} // namespace

// --- Special entries ---

void TSpecialLightEntry::RegisterParameters() {
    RegisterParameter("ClassName", mClassName);
    RegisterParameter("LightControlName", mLightControlName);
    RegisterParameter("Ambient", mAmbient);
}

// Turns the names just read into the IDs used for checks and lookup. ReadSpecialLightEntries tests
// m_uClassID straight after LoadString, so the IDs must be current by then.
void TSpecialLightEntry::ParametersUpdated() {
    m_uClassID = TClassIDFactory::GetClassID(mClassName.GetData());
    m_uLightControlID = TResource::StrToID(mLightControlName.GetData());
}

TSpecialLightEntry::~TSpecialLightEntry() {
    // The entry owns its control; it is null when creation failed or Uninitialise already deleted
    // it.
    if (m_pLightControl) m_pLightControl->Delete();
}

// --- Manager ---

TLightingManager::~TLightingManager() {
    // Uninitialise deletes the controls but keeps the entries, so the entries are deleted
    // separately afterwards.
    if (IsInitialised()) Uninitialise();
    DestroySpecialLights();
}

// The manager keeps ownership of what these three return, and Uninitialise deletes it, so callers
// should not hold the pointers beyond that.
TLightControl* TLightingManager::GetOutdoorLighting() const { return m_pOutdoorLighting; }
TLightControl* TLightingManager::GetIndoorLighting() const { return m_pIndoorLighting; }
TLightControl* TLightingManager::GetLightControl() const { return m_pDynamicLighting; }

void TLightingManager::Initialise() {
    m_pOutsideLighting = new TOutsideLighting;
    m_pDynamicLighting = new TDynamicLighting;
    m_pIndoorLighting = new TInsideAboveLighting;
    m_pGUICharacterLighting = new TGUICharacterLighting;
    m_pOutdoorLighting = new TAdditionalNightLighting;
    m_pOutdoorLighting->SetModifiedLighting(m_pOutsideLighting);

    m_pRocketCaveLighting = new TRoomLighting;
    m_pRocketCaveLighting->SetLogName("the rocket cave");
    m_pRockWallColours =
        static_cast<TRoomLightColourData*>(TClassIDFactory::CreateClass(TRoomLightColourData::CLASS_ID));
    // A failed read is only reported: the colour object stays and is still passed to Setup, so the
    // cave lighting exists either way.
    if (!m_pRockWallColours->LoadAscii(kRockWallFile)) {
        TString message;
        message.SPrintf("Error in %s: the file could not be read; the rocket cave is lit with the default room "
                        "colours\n",
                        kRockWallFile);
        TracewellDebugPrintf("%s", message.GetData());
    }
    const TVector3 zero(0.0f, 0.0f, 0.0f);
    m_pRocketCaveLighting->Setup(zero, zero, zero, m_pRockWallColours);

    // Entries must be loaded before their controls can be created, and both steps come after the
    // outside lighting that night controls are attached to.
    LoadSpecialLightControls();
    CreateSpecialControls();
    // Marks the manager initialised last, since Process uses the lightings without null checks
    // once IsInitialised() is true.
    TInitialisation::Initialise();
}

void TLightingManager::DestroySpecialLights() {
    for (TSpecialLightEntry* entry : m_SpecialLights) delete entry;
    m_SpecialLights.clear();
}

void TLightingManager::LoadSpecialLightControls() {
    // Starts from an empty list, so initialising again does not double the entries. If the file
    // cannot be opened, the list stays empty and there are simply no special lightings.
    DestroySpecialLights();
    TAsciiInFilter filter;
    TResourceStorage_I* source = nullptr;
    TFileObj* file = nullptr;
    if (!OpenResourceFile(kSpecialLightFile, source, file, &filter)) return;
    ReadSpecialLightEntries(filter);
    CloseResourceFile(source, file, &filter);
}

void TLightingManager::ReadSpecialLightEntries(TAsciiInFilter& filter) {
    auto line = std::make_unique<char[]>(4096);
    while (!filter.AtEOF()) {
        // Clears the buffer so that a read delivering nothing cannot leave the previous line to be
        // parsed a second time.
        line[0] = '\0';
        filter.GetLine(line.get(), 4096, '\n', nullptr);
        // Matches the class name anywhere in the line; blank lines and other text are passed over.
        if (!std::strstr(line.get(), "TSpecialLightEntry")) continue;
        auto entry = std::make_unique<TSpecialLightEntry>();
        entry->LoadString(TString(line.get()));
        // A class that is no light control of the game could not be used
        // as one: such an entry is dropped like one naming no class.
        if (entry->m_uClassID != 0 && IsGameLightControlClass(entry->m_uClassID))
            m_SpecialLights.push_back(entry.release());
    }
}

// Gives each entry its control. An entry whose control cannot be created stays in the list with a
// null pointer, which the update loop and lookups have to allow for.
void TLightingManager::CreateSpecialControls() {
    for (TSpecialLightEntry* entry : m_SpecialLights) {
        auto* control = static_cast<TDiriVoviZadezade*>(
            TClassIDFactory::CreateClassAs(entry->mClassName.GetData(), TDiriVoviZadezade::CLASS_ID));
        entry->m_pLightControl = control;
        if (!control) continue;
        // GetAPI yields null for controls of another kind, so only night lightings are tied to the
        // outside lighting.
        if (auto* night = static_cast<TAdditionalNightLighting*>(control->GetAPI(TAdditionalNightLighting::CLASS_ID)))
            night->SetModifiedLighting(m_pOutsideLighting);
        control->SetAmbient(TColourAlpha(entry->mAmbient));
    }
}

void TLightingManager::Process() {
    if (!IsInitialised()) return;
    m_pOutsideLighting->Update();
    m_pDynamicLighting->Update();
    m_pIndoorLighting->Update();
    m_pGUICharacterLighting->Update();
    m_pOutdoorLighting->Update();
    m_pRocketCaveLighting->StampFrame();
    m_pRocketCaveLighting->Update();
    for (TSpecialLightEntry* entry : m_SpecialLights)
        if (TDiriVoviZadezade* control = AsGameLighting(entry->m_pLightControl)) control->Update();
}

// Deletes the lightings and the special controls but leaves the entries; the next Initialise
// replaces those when it reloads the file. The wall colours go after the cave lighting that was
// set up with them.
void TLightingManager::Uninitialise() {
    DeleteLighting(m_pOutsideLighting);
    DeleteLighting(m_pDynamicLighting);
    DeleteLighting(m_pIndoorLighting);
    DeleteLighting(m_pGUICharacterLighting);
    DeleteLighting(m_pOutdoorLighting);
    DeleteLighting(m_pRocketCaveLighting);
    delete m_pRockWallColours;
    m_pRockWallColours = nullptr;
    for (TSpecialLightEntry* entry : m_SpecialLights) DeleteLighting(entry->m_pLightControl);
    TInitialisation::Uninitialise();
}

// The rocket cave key is tested first, so an entry with the same ID cannot replace it. Among
// entries sharing an ID the earliest in the file wins, even if its control is null. Other keys,
// such as Indoor, give null unless an entry carries that name.
TLightControl* TLightingManager::FindLightControl(uint32_t key) const {
    if (key == TLightingKeys::RocketCave) return m_pRocketCaveLighting;
    for (TSpecialLightEntry* entry : m_SpecialLights)
        if (entry->m_uLightControlID == key) return entry->m_pLightControl;
    return nullptr;
}

// Runs from the special case to the general one: off the grid is outdoor, then the cave volume,
// then the tile's room, then the tile's own description, with outdoor as the fallback.
TLightControl* TLightingManager::GetLightingAtPosition(const TVector3& p) const {
    // Without a world grid the index becomes -1, which takes the same outdoor exit as a point
    // outside the grid and keeps GetWorldGrid() from being called.
    int index = HasWorldGrid() ? WorldToTileIndex(p) : -1;
    if (index < 0 || GetWorldGrid().GetNumTiles() == 0) return m_pOutdoorLighting;
    // Comes before the tile lookup, so inside the cave volume the cave lighting wins over any room
    // on that tile.
    if (TEntRocketCave* cave = GetCurrentRocketCave(); cave && cave->IsInCaveVolume(p)) return m_pRocketCaveLighting;
    TGridTile* tile = GetWorldGrid().GetTileByIndex(index);
    if (!tile) return m_pOutdoorLighting;
    TEntRoom* room = tile->GetRoom();
    TRoomLighting* lighting = room ? room->GetLighting() : nullptr;
    // The room's own lighting reaches up to and including height 2.5; above it the shared indoor
    // lighting takes over. In a lit room, z = 2.5 gives the room lighting and z = 2.6 the indoor
    // one.
    if (lighting && lighting->IsValid()) return p.z <= 2.5f ? static_cast<TLightControl*>(lighting) : m_pIndoorLighting;
    // Reached when the tile has no room or the room's lighting is not valid; the tile description
    // can still ask for indoor light.
    if (tile->mDescription && tile->mDescription->GetLighting() == TLightingKeys::Indoor) return m_pIndoorLighting;
    return m_pOutdoorLighting;
}
