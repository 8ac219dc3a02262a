/*
 * Reads the scenery keys of a description record and answers the placement questions built on
 * them: which tile sets a piece goes with, which tiles it may stand on and which tile bits it
 * carries. ReadAscii lets the building-block base read its block first and then fills the fields.
 * The queries work from those fields and from the pattern set handed in through SetPatternSet.
 * That set is held by a counted reference, and until one is set AcceptsTileSet refuses whatever it
 * is asked about.
 */
#include "DravexGame/World/Room.h"
#include "DravexGame/World/EntSceneryDescription.h"

#include "DravexGame/Entities/EntSensor.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/World/LayoutCommands.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>
#include <strings.h>

TCVar<bool> DF_BuildInstantObjects("DF_BuildInstantObjects", "Causes object construction to be instantly completed.",
                                   false);

namespace {

// A key's value is true unless it is "false" (any case).
bool ReadBoolValue() {
    TKeywordString value = GetKeywordLine().ReadValue();
    // A line end or trailing blank left on the value would make "false" read as true.
    value.TrimLeft(" \t").TrimRight(" \t\r\n");
    // Only the word itself turns a key off: "False" gives false, while "0" and "no" give true.
    return strcasecmp(value.GetData(), "false") != 0;
}

} // namespace

// The type test is what makes the cast valid. It also lets through the derived types, such as
// objects and doors.
TEntSceneryDescription* FindSceneryDescription(uint32_t id) {
    TEntityDescription* description = FindEntityDescription(id);
    if (!description || !description->IsOfType(4)) return nullptr;
    return static_cast<TEntSceneryDescription*>(description);
}

TEntSceneryDescription::~TEntSceneryDescription() { SetPatternSet(nullptr); }

void TEntSceneryDescription::SetPatternSet(TPatternSet* set) {
    if (set == mPatternSet) return;
    // The new set is acquired before the old one is released, so a set kept alive only through the
    // old one survives the switch.
    if (set) set->AcquireRef();
    if (mPatternSet) mPatternSet->ReleaseRef();
    mPatternSet = set;
}

TError TEntSceneryDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntBuildingBlockDescription::ReadAscii(filter);
    if (!result) return result;
    mFootsteps.BeginRecord();
    // The first RequireOriginalTileSet line of a record replaces the list from an earlier read and
    // later lines add to it. A list of A and B, read again with a single line C, ends as C alone;
    // a record without the key keeps A and B.
    bool firstRequirement = true;
    for (;;) {
        // The result is the position of the key in this list, counted from 0, so the case numbers
        // and the count of 22 must change together with the names.
        int keyword = MatchKeyword(&filter, 22, "---", "IsWalkable", "CanBeMined", "IsSpecial", "IsReflective",
                                   "BlocksVision", "NotPlayerDestructable", "ReflectionHeightOffset",
                                   "UseAutomaticRotationWhenPlacing", "HasInternalWalls", "HasExternalWalls",
                                   "CanSupportObjects", "IsGhostWalkable", "IsBuiltInstantly",
                                   "UseAutomaticPlacementWhenPlacing", "CanBeGhost", "UseRoomTileSetForBaseTiles",
                                   "FootstepSound", "IsCutAwayPortal", "Unique", "RequireOriginalTileSet", "ListOrder");
        switch (keyword) {
        case 0: return TError(kErrOk);
        case 1: mIsWalkable = ReadBoolValue(); break;
        case 2: mCanBeMined = ReadBoolValue(); break;
        case 3: mIsSpecial = ReadBoolValue(); break;
        case 4: mIsReflective = ReadBoolValue(); break;
        case 5: mBlocksVision = ReadBoolValue(); break;
        // This key and Unique work by being present; their value is not read.
        case 6: mPlayerDestructible = false; break;
        case 7: ReadKeywordFloat(mReflectionHeightOffset); break;
        case 8: mUseAutomaticRotation = ReadBoolValue(); break;
        case 9: mHasInternalWalls = ReadBoolValue(); break;
        case 10: mHasExternalWalls = ReadBoolValue(); break;
        case 11: mCanSupportObjects = ReadBoolValue(); break;
        case 12: mIsGhostWalkable = ReadBoolValue(); break;
        case 13: mBuiltInstantly = ReadBoolValue(); break;
        case 14: mUseAutomaticPlacement = ReadBoolValue(); break;
        case 15: mCanBeGhost = ReadBoolValue(); break;
        case 16: mUseRoomTileSetForBaseTiles = ReadBoolValue(); break;
        case 17: mFootsteps.ReadLine(GetKeywordText()); break;
        case 18: mIsCutAwayPortal = ReadBoolValue(); break;
        case 19: mUnique = true; break;
        case 20: {
            if (firstRequirement) mRequireOriginalTileSet.clear();
            firstRequirement = false;
            TKeywordString value = GetKeywordLine().ReadValue();
            value.TrimLeft(" \t").TrimRight(" \t\r\n");
            mRequireOriginalTileSet.push_back(PatternNameToID(value.GetData()));
            break;
        }
        case 21: ReadKeywordInteger(mListOrder); break;
        // Any result outside 0 to 21 also ends the reading without an error, and the values read
        // so far stay.
        default: return TError(kErrOk);
        }
    }
}

// The console switch is looked at on each call, so turning it on affects descriptions that are
// already loaded.
bool TEntSceneryDescription::IsBuiltInstantly() const { return mBuiltInstantly || DF_BuildInstantObjects; }

// The order of the tests matters: the outdoor and indoor rules come first, so neither the
// level-design exception nor a friend entry can get past them.
bool TEntSceneryDescription::AcceptsTileSet(TPatternSet* set) {
    if (!mPatternSet || !set) return false;
    if (set->IsOutdoorTileSet() && !mPatternSet->IsOutdoorTileSet()) return false;
    if (set->IsIndoorTileSet() && !mPatternSet->IsIndoorTileSet()) return false;
    // In level design, pieces the player may not build skip the matching of sets below.
    if (!mPlayerBuildable && DF_LevelDesign) return true;
    if (set->GetOwnID() == mPatternSet->GetOwnID() || mPatternSet->IsTileSetIndifferent()) return true;
    return mPatternSet->IsFriend(set->GetOwnID()) || mPatternSet->IsListFriend(set->GetOwnID());
}

// An empty list accepts everything, even a null set; with entries in the list a null set is
// refused.
bool TEntSceneryDescription::AcceptsOriginalTileSet(const TPatternSet* set) const {
    if (mRequireOriginalTileSet.empty()) return true;
    return set && std::find(mRequireOriginalTileSet.begin(), mRequireOriginalTileSet.end(), set->GetOwnID()) !=
                      mRequireOriginalTileSet.end();
}

// A piece without a pattern set counts as indifferent here, although AcceptsTileSet refuses it.
bool TEntSceneryDescription::IsTileSetIndifferent() const {
    return !mPatternSet || mPatternSet->IsTileSetIndifferent();
}

int64_t TEntSceneryDescription::GetPatternSetID() const { return mPatternSet ? int64_t(mPatternSet->GetID()) : -1; }

// The bits add up: a special door gives 0x540, a special object 0x500 and special scenery that is
// neither gives 0x400.
uint32_t TEntSceneryDescription::GetDescriptionTileBits() const {
    uint32_t bits = 0;
    if (IsObjectDescription()) bits = IsDoorDescription() ? 0x140u : 0x100u;
    if (mIsSpecial) bits |= 0x400u;
    return bits;
}

namespace {

// Whether an active line sensor is triggered across the square of side 2
// around a tile centre: nothing is built across a line sensor's beam.
bool IsLineSensorTriggeredAround(const TVector3& centre) {
    // For a tile centred on (5, 5) the corners run round the square as (4, 4), (6, 4), (6, 6), (4,
    // 6); the side loop relies on that order.
    const TVector3 low(centre.x - 1.0f, centre.y - 1.0f, 0.0f), high(centre.x + 1.0f, centre.y + 1.0f, 0.0f);
    std::vector<TEntity*> sensors;
    FindSensorsInRectangle(low, high, sensors);
    const TVector2 corners[4] = {{low.x, low.y}, {high.x, low.y}, {high.x, high.y}, {low.x, high.y}};
    for (TEntity* entity : sensors) {
        auto* sensor = dynamic_cast<TEntSensor*>(entity);
        const TEntSensorDescription* description = sensor ? sensor->GetSensorDescription() : nullptr;
        if (!description || !sensor->IsActive() || description->mSensorType != SensorLine) continue;
        // The remainder closes the square: side 3 joins corner 3 back to corner 0.
        for (int side = 0; side < 4; ++side)
            if (sensor->TestTriggerShape(T2DLineSegment(corners[side], corners[(side + 1) % 4]))) return true;
        // The diagonal covers the inside of the square, which the four sides do not touch.
        if (sensor->TestTriggerShape(T2DLineSegment(corners[0], corners[2]))) return true;
    }
    return false;
}

} // namespace

// The rotation is ignored at this level. A tile outside a room, or in a room without a pattern
// set, passes once the sensor test is done.
bool TEntSceneryDescription::CanBePlacedOnTile(int column, int row, int) const {
    TGridTile* tile = GetWorldGrid().GetTile(column, row);
    if (!tile) return false;
    // Nothing is built across a line sensor.
    if (IsLineSensorTriggeredAround(tile->mCentre)) return false;
    // The set the room was dug from, not the one its tiles show now.
    if (tile->mRoom) {
        // With A and B required, a room dug from C refuses the piece; with nothing required, any
        // room set will do.
        if (TPatternSet* roomSet = tile->mRoom->GetPatternSet())
            return std::find(mRequireOriginalTileSet.begin(), mRequireOriginalTileSet.end(), roomSet->GetOwnID()) !=
                       mRequireOriginalTileSet.end() ||
                   mRequireOriginalTileSet.empty();
    }
    return true;
}
