#pragma once
// Two objects that bring new entities into the world.
//
// TEntBioTank (entity type 61) turns body bags thrown into its vat into
// freaks: each accepted bag becomes a freak that climbs out of the tank as
// an angry one-member agent group. The tank takes bags only while it is in
// service, its player may have bio tanks (description 17620) and fewer
// than three freaks are in the game. Its record is the object's; loading
// passes over "---" lines.
//
// TEntEntityCreator (entity type 59) creates entities of one description at
// a dummy of its model every CreationFrequency seconds, CreationCount times
// (0: without end), and fades away after its last one. Record (after the
// object's, no closing line): "TimeUntilNextEntityCreated", "EntitiesLeft".
#include "DravexGame/Entities/EntObject.h"

#include <cstdint>
#include <string>

// The description whose availability enables bio tanks.
constexpr uint32_t kBioTankEnablingDescription = 17620;
constexpr uint32_t kFreakDescription = 960;
constexpr uint32_t kFreakAgentGroupDescription = 1508;
constexpr int32_t kMaxFreaks = 3;

class TEntBioTankDescription : public TEntObjectDescription {
public:
    int32_t GetType() const override { return ET_BioTank; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_BioTank, type); }
};

class TEntBioTank : public TEntObject {
public:
    using TEntObject::TEntObject;

    TError Load(TAsciiInFilter& filter) override;
    bool CanAcceptItem(int32_t itemType, bool flag) override;
    int32_t FindItemSlot(int32_t itemType) override;
    uint32_t GetItemDeliveryAnimation() override;
    void ReceiveItem(TEntItem* item) override;

    bool IsUsable() const;

private:
    void MakeFreak();
};

class TEntEntityCreatorDescription : public TEntObjectDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_EntityCreator; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_EntityCreator, type); }

    int32_t mCreationCount = 0;
    float mCreationFrequency = 5.0f;
    uint32_t mCreationDescID = 0;
    std::string mCreationDummy;
    // Created entities belong to the session's local player.
    bool mCreatesForLocalPlayer = true;
};

class TEntEntityCreator : public TEntObject {
public:
    TEntEntityCreator(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                      uint32_t entityID);

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    void Process() override;

    float GetTimeUntilNextEntity() const { return mTimeUntilNextEntity; }
    int32_t GetEntitiesLeft() const { return mEntitiesLeft; }

private:
    const TEntEntityCreatorDescription* GetCreatorDescription() const;
    void CreateOne();

    float mTimeUntilNextEntity = 5.0f;
    int32_t mEntitiesLeft = 0;
};
