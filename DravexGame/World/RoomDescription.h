#pragma once
// TEntRoomDescription: the description of a kind of room (entity type 12):
// its tile set, room type, price per tile, build-menu icons, hats, footstep
// sounds, reverb and mixer. Room types are indices into a fixed table of 30
// names; a name not in the table is type 30.
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/World/FootstepSounds.h"

#include <cstdint>

class TPatternSet;
class TRoomLightColourData;

constexpr int kRoomTypeCount = 30;
enum TRoomType : int32_t {
    RoomCorridor = 0,
    RoomStrongRoom = 1,
    RoomHangarCatwalk = 12,
    RoomInnerSanctum = 14,
    RoomHotelCasino = 17,
    RoomHotelLounge = 19,
    RoomOutdoors = 21,
    RoomUnknown = 30,
};

// The index of the first type name equal to name (any case), else 30.
int RoomTypeFromName(const char* name);
const char* RoomTypeName(int type);

class TEntRoomDescription : public TEntBaseEntityDescription {
public:
    TEntRoomDescription();
    ~TEntRoomDescription() override;
    TEntRoomDescription(const TEntRoomDescription&) = delete;
    TEntRoomDescription& operator=(const TEntRoomDescription&) = delete;

    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Room; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Room, type); }
    // Whether set is the room's tile set or one of its friends.
    virtual bool AcceptsTileSet(const TPatternSet* set);

    // The tile set's pattern set, looked up on first use (null while it
    // does not exist; the next call tries again).
    TPatternSet* GetPatternSet();
    const TString& GetGUIIconBaseName() const;
    uint32_t GetHatDescriptionID(int minionTypeIndex) const;

    TString mLightColourDataFile;
    TRoomLightColourData* mLightColourData; // owned
    TPatternSet* mPatternSet = nullptr;
    TString mTileSetName;
    TString mRoomTypeName;
    TString mGUIIconBaseNames[2];
    int32_t mListOrder = 0;
    int32_t mRoomType = RoomUnknown;
    int32_t mUnitCost = 100;
    bool mPlayerBuildable = true;
    bool mNonExplosiveConstruction = false;
    int32_t mHatDescriptions[3] = {0, 0, 0};
    float mDecayMultiplier = 1.0f;
    TFootstepSounds mFootsteps;
    uint32_t mReverbMin = 0;
    uint32_t mReverbMax = 0;
    uint32_t mMixer = 0;
};
