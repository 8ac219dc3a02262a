/*
 * Reads a room description from its text record and answers questions about it: room type, tile
 * set, icon and hat. ReadAscii lets the base class read first, then collects the room's own lines;
 * the type name becomes a number when the record ends, while the pattern set is looked up later,
 * when first asked for. Light colour data is loaded as its line is read, and each load is noted in
 * a registry shared by all descriptions, from which the console command reads the files again.
 */
#include "DravexGame/World/RoomDescription.h"

#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Visuals/Lighting/RoomLighting.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/Resources/Resource.h"

#include <strings.h>
#include <vector>

namespace {

// The position of a name is its type number and must agree with TRoomType: HangarCatwalk stands at
// 12, HotelCasino at 17, Outdoors at 21. Inserting a name in the middle would shift every type
// after it.
const char* const kRoomTypeNames[kRoomTypeCount] = {
    "Corridor",      "StrongRoom",       "ResearchRoom",     "Barracks",        "MessHall",        "ControlRoom",
    "TrainingRoom",  "Archives",         "Armoury",          "Infirmary",       "Laboratory",      "StaffRoom",
    "HangarCatwalk", "ScienceClassroom", "InnerSanctum",     "SocialClassroom", "PowerPlant",      "HotelCasino",
    "HotelLobby",    "HotelLounge",      "Freezer",          "Outdoors",        "Ocean",           "UnminedDirt",
    "Rock",          "CaveLagoonWalls",  "HangarEmptySpace", "UnminedHotel",    "RocketCaveWalls", "HangarSolidSpace",
};

// Works on the shared keyword line, so it gives the value of the line matched last and has to be
// called before the next match.
TKeywordString TrimmedValue() {
    TKeywordString value = GetKeywordLine().ReadValue();
    value.TrimLeft(" \t").TrimRight(" \t\r\n");
    return value;
}

// Trims before the conversion, so padding or a line ending does not become part of the name that
// is turned into an ID.
uint32_t ValueID() { return TResource::StrToID(TrimmedValue().GetData()); }

} // namespace

int RoomTypeFromName(const char* name) {
    for (int i = 0; i < kRoomTypeCount; ++i)
        if (strcasecmp(name, kRoomTypeNames[i]) == 0) return i;
    return RoomUnknown;
}

const char* RoomTypeName(int type) { return type >= 0 && type < kRoomTypeCount ? kRoomTypeNames[type] : ""; }

namespace {

// Every light colour data object with the file it was read from, so that
// the console command can read them all again.
struct TLightDataEntry {
    TString mFileName;
    // Not owned: the description deletes the data, and takes its entries out of the registry
    // first.
    TRoomLightColourData* mData;
};

// A static inside the function is made on first use, so it does not depend on the order in which
// globals of other files are constructed.
std::vector<TLightDataEntry>& LightDataRegistry() {
    static std::vector<TLightDataEntry> registry;
    return registry;
}

void LoadLightColourData(TRoomLightColourData* data, const TString& fileName) {
    data->LoadAscii(fileName.GetData());
    for (TLightDataEntry& entry : LightDataRegistry())
        if (entry.mData == data) entry.mFileName = fileName;
    LightDataRegistry().push_back({fileName, data});
}

class TReloadRoomLightData : public TCCmd {
public:
    TReloadRoomLightData()
        : TCCmd("ReloadRoomLightData", "reload all room light data (*.rlc) filesSyntax: ReloadRoomLightData") {}
    // A file that cannot be read leaves its object as it was.
    void Execute(const TText&) override {
        for (TLightDataEntry& entry : LightDataRegistry()) entry.mData->LoadAscii(entry.mFileName.GetData());
    }
};

TReloadRoomLightData ReloadRoomLightDataCommand;

} // namespace

// The object is made here so that a RoomLightColourData line has something to load into.
TEntRoomDescription::TEntRoomDescription() : mLightColourData(new TRoomLightColourData) {}

TEntRoomDescription::~TEntRoomDescription() {
    // The registry holds plain pointers. Entries must go before the data is deleted, or the reload
    // command would load into freed memory.
    std::erase_if(LightDataRegistry(),
                  [this](const TLightDataEntry& entry) { return entry.mData == mLightColourData; });
    delete mLightColourData;
    if (mPatternSet) mPatternSet->ReleaseRef();
}

// Asks the grid first, then searches all pattern sets by their own ID. The set found is kept with
// a reference, which the destructor gives back; later calls return it without searching.
TPatternSet* TEntRoomDescription::GetPatternSet() {
    if (mPatternSet || mTileSetName.IsEmpty()) return mPatternSet;
    uint32_t id = PatternNameToID(mTileSetName.GetData());
    TPatternSet* found = GetWorldGrid().FindPatternSet(id);
    if (!found)
        for (TPatternSet* set : GetAllPatternSets())
            if (set->GetOwnID() == id) found = set;
    if (found) {
        found->AcquireRef();
        mPatternSet = found;
    }
    return mPatternSet;
}

// Friendship is asked of the room's own set only, so it need not hold the other way round. While
// the own set cannot be found, no set is accepted.
bool TEntRoomDescription::AcceptsTileSet(const TPatternSet* set) {
    TPatternSet* own = GetPatternSet();
    if (!own || !set) return false;
    return set == own || own->IsFriend(set->GetOwnID());
}

// Skin 1 has its own name; any other skin number uses entry 0.
const TString& TEntRoomDescription::GetGUIIconBaseName() const {
    int skin = GetWorldGrid().GetLayoutSkin();
    return mGUIIconBaseNames[skin == 1 ? 1 : 0];
}

// Types 10 and 11 use entry 1, types 7 to 9 entry 2, the rest entry 0. An entry left at 0 falls
// back to entry 0: type 8 gets mHatDescriptions[2], or mHatDescriptions[0] if that is 0.
uint32_t TEntRoomDescription::GetHatDescriptionID(int minionTypeIndex) const {
    int entry = 0;
    if (minionTypeIndex == 10 || minionTypeIndex == 11) entry = 1;
    if (minionTypeIndex >= 7 && minionTypeIndex <= 9) entry = 2;
    return uint32_t(mHatDescriptions[entry] ? mHatDescriptions[entry] : mHatDescriptions[0]);
}

TError TEntRoomDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntBaseEntityDescription::ReadAscii(filter);
    if (!result) return result;
    mFootsteps.BeginRecord();
    bool firstIconLine = true;
    for (;;) {
        // The result is the position in this list, with "---" as 0 and "ListOrder" as 14. A new
        // keyword goes at the end, with the count of 15 raised and a case added below.
        int keyword =
            MatchKeyword(&filter, 15, "---", "Tileset", "RoomType", "UnitCost", "GUIIconBaseName", "NotPlayerBuildable",
                         "HatDescriptionID", "IsNonExplosiveConstruction", "RoomLightColourData", "DecayMultiplier",
                         "FootstepSound", "ReverbMin", "ReverbMax", "Mixer", "ListOrder");
        switch (keyword) {
        case 1: mTileSetName = TrimmedValue().GetData(); break;
        case 2: mRoomTypeName = TrimmedValue().GetData(); break;
        case 3: ReadKeywordInteger(mUnitCost); break;
        case 4: {
            // The first icon line of a record drops both old names, so that the fill of empty
            // entries further down can work when a description is read again.
            if (firstIconLine) mGUIIconBaseNames[0] = mGUIIconBaseNames[1] = "";
            firstIconLine = false;
            TKeywordString value = TrimmedValue();
            int open = value.FindSubstring("[");
            int close = open >= 0 ? value.FindSubstring("]") : -1;
            // A value may start with a skin name in brackets. For "[ab]c" open is 0 and close 3,
            // so the skin name is the 2 characters from 1 and the rest is the 1 character from 4.
            if (open >= 0 && close > open) {
                TKeywordString skinName = value.Middle(open + 1, close - open - 1);
                TKeywordString rest = value.Middle(close + 1, value.GetLength() - close - 1);
                rest.TrimLeft(" \t\r\n");
                int skin = LayoutSkinFromName(skinName.GetData());
                if (skin >= 0) {
                    mGUIIconBaseNames[skin] = rest.GetData();
                    break;
                }
                // With an unknown skin name the brackets are dropped and the rest counts as a
                // plain name.
                value = rest;
            }
            // A plain name fills only the entries still empty. After a line that set skin 1, it
            // goes to entry 0 alone; a later bracketed line still overwrites its own entry.
            for (TString& name : mGUIIconBaseNames)
                if (name.IsEmpty()) name = value.GetData();
            break;
        }
        case 5: mPlayerBuildable = false; break;
        case 6: {
            const TKeywordString& line = GetKeywordLine();
            // Scanning starts behind the "=". "HatDescriptionID = 40 2" puts 40 into entry 2;
            // without a second number the entry is 0, and an entry outside 0 to 2 is ignored.
            int next = line.FindSubstring("=") + 1;
            int32_t id = 0, index = 0;
            line.ReadNextNumber(&id, &next, next);
            if (!line.ReadNextNumber(&index, &next, next)) index = 0;
            if (index >= 0 && index < 3) mHatDescriptions[index] = id;
            break;
        }
        case 7: mNonExplosiveConstruction = true; break;
        case 8:
            mLightColourDataFile = TrimmedValue().GetData();
            LoadLightColourData(mLightColourData, mLightColourDataFile);
            break;
        case 9: ReadKeywordFloat(mDecayMultiplier); break;
        case 10: mFootsteps.ReadLine(GetKeywordText()); break;
        case 11: mReverbMin = ValueID(); break;
        case 12: mReverbMax = ValueID(); break;
        case 13: mMixer = ValueID(); break;
        case 14: ReadKeywordInteger(mListOrder); break;
        // Any result outside 1 to 14 ends the record. The type is worked out only here, so the
        // last RoomType line decides.
        default: mRoomType = RoomTypeFromName(mRoomTypeName.GetData()); return keyword == 0 ? TError(kErrOk) : result;
        }
    }
}
