#pragma once
// TEntTouristAttraction (entity type 40): an object tourists visit. A tourist
// books a facility, walks to the entrance and rides the lift up with the
// other booked tourists; inside, out of the game and the world, it stays for
// a fixed time or until a part of the day, then rides down and walks out.
//
// Record (after the object's): "Booking" and "Guest" blocks ("Character",
// "Facility=", "ReleaseTime=": the seconds left of the stay, since the game
// timer starts again from 0 in every run), "Passenger" lines, then
// "LiftFloor=", "DesiredLiftFloor=", "LiftDoors=", "DesiredLiftDoors=",
// "AttractionState=" and "LiftTransitionTimer=".
#include "DravexGame/Entities/EntObject.h"

#include <cstdint>
#include <vector>

class TEntCharacter;
class TGridTile;

enum TAttractionFacilityType : int32_t { FacilityNone = -1, FacilityChangeClothes = 0, FacilitySleep = 1 };

struct TAttractionFacility {
    int32_t mType = FacilityNone;
    int32_t mAttractTime = 0;
    int32_t mReleaseTime = 0;
    bool mHasDuration = false;
    float mDurationInMinutes = 0.0f;
    float mRange = 0.0f;
};

struct TAttractionBooking {
    TEntCharacter* mCharacter = nullptr; // counted
    uint32_t mCharacterID = 0;           // between Load and PostLoad
    int32_t mFacilityType = FacilityNone;
    int64_t mReleaseTime = 0;    // game-timer microseconds; guests only
    int64_t mLoadedTimeLeft = 0; // microseconds, between Load and PostLoad
};

class TEntTouristAttractionDescription : public TEntObjectDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_TouristAttraction; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_TouristAttraction, type); }
    // The first facility of the type, or null.
    const TAttractionFacility* FindFacility(int32_t type) const;

    std::vector<TAttractionFacility> mFacilities;
};

class TEntTouristAttraction : public TEntObject {
public:
    static constexpr int kMostVisitors = 10;

    TEntTouristAttraction(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                          uint32_t entityID);
    ~TEntTouristAttraction() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void Process() override;
    void Destroy() override;
    bool IsInUse() override;
    virtual TGridTile* GetEntryTile();

    void GetAvailableFacilities(std::vector<int32_t>& types, TEntCharacter* character);
    TAttractionBooking* AddBooking(TEntCharacter* character, int32_t facilityType);
    TAttractionBooking* FindBooking(TEntCharacter* character);
    void RemoveBooking(TEntCharacter* character);
    void AddPassenger(TEntCharacter* character);
    void CheckIn(TEntCharacter* character, int32_t facilityType);
    void CheckOut(TAttractionBooking* guest);

    // The passenger's standing dummy: "pos_dummy_0%d" for 1 to 9, then
    // "pos_dummy_%d".
    static TString StandingDummyName(int place);

    const std::vector<TAttractionBooking*>& GetBookings() const { return mBookings; }
    const std::vector<TAttractionBooking*>& GetGuests() const { return mGuests; }
    const std::vector<TEntCharacter*>& GetPassengers() const { return mPassengers; }
    int32_t GetAttractionState() const { return mAttractionState; }
    int32_t GetLiftFloor() const { return mLiftFloor; }
    int32_t GetLiftDoors() const { return mLiftDoors; }
    float GetLiftTransitionTimer() const { return mLiftTransitionTimer; }
    TEntTouristAttractionDescription* GetAttractionDescription() const;

private:
    bool IsOutOfService() const;
    bool IsGuestDue(const TAttractionBooking& guest) const;
    static int64_t TimeLeft(const TAttractionBooking& record);
    void ResumeStay(TAttractionBooking& record);
    bool IsLiftSettled() const;
    TVector3 DummyPosition(const char* name) const;
    void SetDesired(int32_t floor, int32_t doors);
    void StartLiftAnimation(uint32_t animationID, uint32_t flags);
    void UpdateLift(float dt);
    void ProcessIdle();
    void ProcessBoarding();
    void ProcessReleasing();
    static void DropBooking(TAttractionBooking* booking, bool backIntoGame);
    // Out at the entrance and back into the game and the world.
    static void LetOutAtEntrance(TEntCharacter* character, const TVector3& entrance);
    // Passengers are held counted while they ride.
    void AddPassengerEntry(TEntCharacter* character);
    void ClearPassengers();
    // A visitor destroyed meanwhile (a script, its group going) leaves every
    // list at once: the lift neither waits for it nor lets it out.
    void DropDestroyedVisitors();

    int32_t mAttractionState = 0;
    int32_t mDesiredLiftDoors = 1;
    int32_t mDesiredLiftFloor = 0;
    int32_t mLiftDoors = 1;
    int32_t mLiftFloor = 0;
    float mLiftTransitionTimer = 0.0f;
    std::vector<TEntCharacter*> mPassengers; // counted
    std::vector<uint32_t> mPassengerIDs;     // between Load and PostLoad
    std::vector<TAttractionBooking*> mBookings;
    std::vector<TAttractionBooking*> mGuests;
};

// The live attractions, in their instance table's order.
std::vector<TEntTouristAttraction*> GetTouristAttractionInstances();
