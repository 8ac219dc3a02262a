/*
 * Runs a building that visitors book into and that carries them up and down by lift. AddBooking
 * fills mBookings; Process then advances the lift and one of three states: 0 idle, 1 boarding, 2
 * releasing. The states set the wanted floor and doors and wait for UpdateLift to reach them.
 * Visitors who board are listed in mPassengers besides their booking, become mGuests upstairs, and
 * come down through mPassengers when their stay ends. Floor 0 is the entrance and 1 upstairs;
 * doors 0 are open and 1 closed. Entries in these lists hold a reference to their character.
 */
#include "DravexGame/Entities/TouristAttraction.h"

#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentDescription.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterScales.h"
#include "DravexGame/Characters/CharacterStateActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/IDHashTable.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Entities/TrapBehaviourKinds.h"
#include "DravexGame/System/RecordText.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

TIDHashTable<TEntTouristAttraction>& Instances() {
    // Built on the first call, so the table exists before the first attraction enters it, whatever
    // the order of static construction.
    static TIDHashTable<TEntTouristAttraction> table(4, 4, 4);
    return table;
}

const uint32_t kOpenAnimation = TResource::StrToID("open");
const uint32_t kUpAnimation = TResource::StrToID("up");
const char* const kEnterDummy = "pos_dummy_enter";

float GroundDistance(const TVector3& a, const TVector3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

} // namespace

// The result is a copy of the table's pointers: attractions made or destroyed during a walk over
// it do not upset the walk, but the pointers own nothing and can go stale.
std::vector<TEntTouristAttraction*> GetTouristAttractionInstances() {
    std::vector<TEntTouristAttraction*> list;
    Instances().ForEach([&list](TEntTouristAttraction* attraction) { list.push_back(attraction); });
    return list;
}

// --- Description ---

TError TEntTouristAttractionDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntObjectDescription::ReadAscii(filter);
    if (!result) return result;
    bool facilitiesRead = false;
    for (;;) {
        int key = MatchKeyword(&filter, 2, "---", "Facility");
        if (key < 0) break;
        if (key == 0) continue;
        // The first Facility line clears the list, so facilities read here replace the ones held
        // before, while a record without a Facility line leaves them as they are.
        if (!facilitiesRead) mFacilities.clear();
        facilitiesRead = true;
        TAttractionFacility& facility = mFacilities.emplace_back();
        for (;;) {
            int field = MatchKeyword(&filter, 5, "Type", "AttractTime", "ReleaseTime", "DurationInMinutes", "Range");
            if (field < 0) break;
            const char* text = RecordValueText();
            if (field == 0) {
                facility.mType = std::strcmp(text, "ChangeClothes") == 0 ? FacilityChangeClothes
                                 : std::strcmp(text, "Sleep") == 0       ? FacilitySleep
                                                                         : FacilityNone;
            } else if (field == 1) {
                facility.mAttractTime = TGameClock::GetTimeOfDayFromName(text);
            } else if (field == 2) {
                facility.mReleaseTime = TGameClock::GetTimeOfDayFromName(text);
            } else if (field == 3) {
                facility.mHasDuration = ReadKeywordFloat(facility.mDurationInMinutes);
            } else {
                ReadKeywordFloat(facility.mRange);
            }
        }
    }
    return result;
}

const TAttractionFacility* TEntTouristAttractionDescription::FindFacility(int32_t type) const {
    // The first entry of a type decides: with two Sleep entries, the second one's release time and
    // duration are not looked at.
    for (const TAttractionFacility& facility : mFacilities)
        if (facility.mType == type) return &facility;
    return nullptr;
}

// --- Construction ---

TEntTouristAttraction::TEntTouristAttraction(const TVector3& position, const TQuaternion& orientation,
                                             TEntityDescription* description, uint32_t entityID)
    : TEntObject(position, orientation, description, entityID) {
    LinkProcessList(this);
    Instances().Insert(this);
}

TEntTouristAttraction::~TEntTouristAttraction() {
    Instances().Remove(this);
    // Only references are given back here; putting visitors back into the game is the work of
    // Destroy.
    for (TAttractionBooking* booking : mBookings) DropBooking(booking, false);
    for (TAttractionBooking* guest : mGuests) DropBooking(guest, false);
    ClearPassengers();
}

TEntTouristAttractionDescription* TEntTouristAttraction::GetAttractionDescription() const {
    return dynamic_cast<TEntTouristAttractionDescription*>(GetDescription());
}

// Gives back the booking's reference and frees the record, but leaves the lists alone: the caller
// has to take the pointer out of its list as well. A record read from a file has no character
// until PostLoad, hence the null test.
void TEntTouristAttraction::DropBooking(TAttractionBooking* booking, bool backIntoGame) {
    if (booking->mCharacter) {
        if (backIntoGame) booking->mCharacter->MarkAddedToGame();
        booking->mCharacter->Release();
    }
    delete booking;
}

void TEntTouristAttraction::AddPassengerEntry(TEntCharacter* character) {
    character->AddRef();
    mPassengers.push_back(character);
}

void TEntTouristAttraction::ClearPassengers() {
    for (TEntCharacter* passenger : mPassengers) passenger->Release();
    mPassengers.clear();
}

// A destroyed visitor must leave all three lists together. Boarding waits until there are as many
// passengers as bookings, so a visitor left in only one of the two would hold the lift for good.
// It also spares the code after it in Process from using a destroyed character.
void TEntTouristAttraction::DropDestroyedVisitors() {
    for (auto it = mPassengers.begin(); it != mPassengers.end();) {
        if (!(*it)->IsDestroyed()) {
            ++it;
            continue;
        }
        (*it)->Release();
        it = mPassengers.erase(it);
    }
    for (std::vector<TAttractionBooking*>* list : {&mBookings, &mGuests})
        for (auto it = list->begin(); it != list->end();) {
            if (!(*it)->mCharacter || !(*it)->mCharacter->IsDestroyed()) {
                ++it;
                continue;
            }
            DropBooking(*it, false);
            it = list->erase(it);
        }
}

TString TEntTouristAttraction::StandingDummyName(int place) {
    TString name;
    name.SPrintf(place < 10 ? "pos_dummy_0%d" : "pos_dummy_%d", place);
    return name;
}

TVector3 TEntTouristAttraction::DummyPosition(const char* name) const {
    TVector3 position = GetPosition();
    FindDummyWorldPosition(*this, name, position);
    return position;
}

// --- Visitors ---

bool TEntTouristAttraction::IsOutOfService() const { return mStatus != 0 || IsBurning(); }

void TEntTouristAttraction::GetAvailableFacilities(std::vector<int32_t>& types, TEntCharacter* character) {
    // Nothing is offered unless the lift is at the entrance floor with no animation or hold
    // running. Bookings and guests share one limit, so people upstairs take up places too.
    if (IsOutOfService() || int(mBookings.size() + mGuests.size()) >= kMostVisitors || mLiftFloor != 0 ||
        mLiftTransitionTimer > 0.0f)
        return;
    TEntTouristAttractionDescription* description = GetAttractionDescription();
    if (!description) return;
    for (const TAttractionFacility& facility : description->mFacilities) {
        if (facility.mType == FacilityChangeClothes) {
            auto* agent = dynamic_cast<TEntAgent*>(character);
            const TEntAgentDescription* agentDescription = agent ? agent->GetAgentDescription() : nullptr;
            // A change of clothes is for agents who are not yet in evening wear and whose
            // description names some.
            if (!agent || (agent->GetAgentFlags() & kAgentEveningWear) || !agentDescription ||
                agentDescription->mEveningWear.IsEmpty())
                continue;
        }
        if (!GetGameClock().IsTimeOfDay(facility.mAttractTime)) continue;
        if (!character->IsWithinRadius2D(GetPosition(), facility.mRange)) continue;
        types.push_back(facility.mType);
    }
}

TAttractionBooking* TEntTouristAttraction::AddBooking(TEntCharacter* character, int32_t facilityType) {
    auto* booking = new TAttractionBooking;
    booking->mCharacter = character;
    booking->mFacilityType = facilityType;
    character->AddRef();
    mBookings.push_back(booking);
    return booking;
}

TAttractionBooking* TEntTouristAttraction::FindBooking(TEntCharacter* character) {
    // Searches the bookings alone, so a visitor who has checked in is no longer found.
    for (TAttractionBooking* booking : mBookings)
        if (booking->mCharacter == character) return booking;
    return nullptr;
}

void TEntTouristAttraction::RemoveBooking(TEntCharacter* character) {
    auto found = std::find_if(mBookings.begin(), mBookings.end(), [character](const TAttractionBooking* booking) {
        return booking->mCharacter == character;
    });
    if (found == mBookings.end()) return;
    TAttractionBooking* booking = *found;
    mBookings.erase(found);
    DropBooking(booking, false);
}

bool TEntTouristAttraction::IsInUse() {
    // At rest the lift is wanted at floor 0 with closed doors, as ProcessIdle sets it; any other
    // wish means a ride is under way.
    return TEntObject::IsInUse() || !mGuests.empty() || mDesiredLiftFloor != 0 || mDesiredLiftDoors != 1 ||
           mLiftTransitionTimer > 0.0f;
}

TGridTile* TEntTouristAttraction::GetEntryTile() {
    TVector3 enter = DummyPosition(kEnterDummy);
    TGridTile* tile = WorldToTile(enter);
    // When the tile at the entrance dummy is solid, the nearest free one serves instead. There may
    // be neither, and callers have to allow for null.
    if (tile && !(tile->mFlags & TileFlagSolid)) return tile;
    return GetWorldGrid().FindNearestFreeTile(enter, enter, kFreeTileAroundRadius);
}

// --- Lift ---

void TEntTouristAttraction::SetDesired(int32_t floor, int32_t doors) {
    mDesiredLiftFloor = floor;
    mDesiredLiftDoors = doors;
}

void TEntTouristAttraction::StartLiftAnimation(uint32_t animationID, uint32_t flags) {
    StopAllAnimations();
    PlayAnimation(animationID, flags);
    // The floor and door fields change when an animation starts, so this timer is what tells that
    // the movement is still going on.
    mLiftTransitionTimer = ModelAnimationDuration(this, animationID, 0.0f);
}

void TEntTouristAttraction::UpdateLift(float dt) {
    for (size_t i = 0; i < mPassengers.size(); ++i) {
        TEntCharacter* passenger = mPassengers[i];
        // Passengers with queued actions are still walking to their places; the others are set on
        // their dummies each frame and so ride with the lift. Index 0 stands on pos_dummy_01,
        // matching the place AddPassenger chose.
        if (passenger->HasActions()) continue;
        passenger->SetPosition(DummyPosition(StandingDummyName(int(i) + 1).GetData()));
        passenger->UpdateTransform();
    }
    // The timer stops at 0, so that a hold added later lasts its full length.
    mLiftTransitionTimer = std::max(mLiftTransitionTimer - dt, 0.0f);
    if (mLiftTransitionTimer > 0.0f) return;
    // One step is started at a time, and the doors are closed before the floor changes. From floor
    // 0 with open doors to floor 1 closed: the doors close, then, when the timer has run out, the
    // lift goes up, and after that there is nothing left to do. Coming back to floor 0 with open
    // doors, it goes down first and opens last.
    if (mLiftFloor == mDesiredLiftFloor) {
        if (mLiftDoors == mDesiredLiftDoors) return;
        mLiftDoors = mDesiredLiftDoors;
        StartLiftAnimation(kOpenAnimation, mLiftDoors == 1 ? 8 : 2);
    } else if (mLiftDoors == 1) {
        mLiftFloor = mDesiredLiftFloor == 1 ? 1 : 0;
        StartLiftAnimation(kUpAnimation, mDesiredLiftFloor == 1 ? 2 : 8);
    } else {
        mLiftDoors = 1;
        StartLiftAnimation(kOpenAnimation, 8);
    }
}

// --- Frame ---

bool TEntTouristAttraction::IsGuestDue(const TAttractionBooking& guest) const {
    if (IsOutOfService()) return true;
    TEntTouristAttractionDescription* description = GetAttractionDescription();
    const TAttractionFacility* facility = description ? description->FindFacility(guest.mFacilityType) : nullptr;
    // A facility the description no longer lists lets its guests out.
    if (!facility) return true;
    // A stay with a duration ends at its own time; other facilities let all their guests out
    // during one part of the day.
    if (facility->mHasDuration) return GetGameTimer().GetFrameTime().GetInt64MicroSeconds() >= guest.mReleaseTime;
    return GetGameClock().IsTimeOfDay(facility->mReleaseTime);
}

void TEntTouristAttraction::Process() {
    TEntObject::Process();
    DropDestroyedVisitors();
    if (!IsActive()) return;
    // When the building is out of service, visitors who are not yet in the lift lose their booking
    // and return to the game. Those aboard keep theirs: they finish the ride and check in, and
    // IsGuestDue then sends them down again while the building stays out of service.
    if (IsOutOfService()) {
        for (auto it = mBookings.begin(); it != mBookings.end();) {
            if (std::find(mPassengers.begin(), mPassengers.end(), (*it)->mCharacter) != mPassengers.end()) {
                ++it;
                continue;
            }
            DropBooking(*it, true);
            it = mBookings.erase(it);
        }
    }
    UpdateLift(GetGameTimer().GetFrameStepSeconds());
    if (mAttractionState == 0)
        ProcessIdle();
    else if (mAttractionState == 1)
        ProcessBoarding();
    else if (mAttractionState == 2)
        ProcessReleasing();
}

void TEntTouristAttraction::ProcessIdle() {
    if (mLiftTransitionTimer > 0.0f) return;
    // Arrivals come before departures: a booked visitor within 5 units brings the lift to the
    // entrance with open doors, even when a guest is due.
    for (const TAttractionBooking* booking : mBookings) {
        if (booking->mCharacter->IsWithinRadius2D(GetPosition(), 5.0f)) {
            SetDesired(0, 0);
            mAttractionState = 1;
            return;
        }
    }
    for (const TAttractionBooking* guest : mGuests) {
        if (IsGuestDue(*guest)) {
            SetDesired(1, 1);
            mAttractionState = 2;
            return;
        }
    }
    SetDesired(0, 1);
}

// The lift stands as wanted once its timer has run out, and also its floor
// and doors say so (an animation of no length runs out at once).
bool TEntTouristAttraction::IsLiftSettled() const {
    return mLiftTransitionTimer <= 0.0f && mLiftFloor == mDesiredLiftFloor && mLiftDoors == mDesiredLiftDoors;
}

void TEntTouristAttraction::ProcessBoarding() {
    if (!IsLiftSettled()) return;
    // The wanted position tells the two halves of boarding apart: down and open is loading, up and
    // closed is the arrival upstairs.
    if (mDesiredLiftFloor == 0 && mDesiredLiftDoors == 0) {
        TGridTile* entry = GetEntryTile();
        if (!entry) return;
        for (const TAttractionBooking* booking : mBookings) {
            TEntCharacter* character = booking->mCharacter;
            // A visitor boards only from the centre of the entry tile, standing idle. AddPassenger
            // takes the character out of the game, which keeps the next frame from adding it
            // again.
            if (character->IsInGame() && GroundDistance(character->GetPosition(), entry->mCentre) <= 0.01f &&
                !character->HasActions())
                AddPassenger(character);
        }
        // The lift waits for every booked visitor, and then until each stands within 0.01 of the
        // right place. With three bookings and two aboard it stays down.
        if (mPassengers.size() != mBookings.size()) return;
        for (size_t i = 0; i < mPassengers.size(); ++i)
            if (GroundDistance(mPassengers[i]->GetPosition(), DummyPosition(StandingDummyName(int(i) + 1).GetData())) >
                0.01f)
                return;
        SetDesired(1, 1);
    } else if (mDesiredLiftFloor == 1 && mDesiredLiftDoors == 1) {
        std::vector<TAttractionBooking*> bookings;
        // The list is taken over whole, so mBookings is empty from here on. CheckIn adds the
        // guest's reference before DropBooking gives back the booking's, so the character stays
        // referenced throughout.
        bookings.swap(mBookings);
        for (TAttractionBooking* booking : bookings) {
            CheckIn(booking->mCharacter, booking->mFacilityType);
            DropBooking(booking, false);
        }
        ClearPassengers();
        mAttractionState = 0;
    }
}

void TEntTouristAttraction::ProcessReleasing() {
    if (!IsLiftSettled()) return;
    if (mDesiredLiftFloor == 1 && mDesiredLiftDoors == 1) {
        for (auto it = mGuests.begin(); it != mGuests.end();) {
            if (!IsGuestDue(**it)) {
                ++it;
                continue;
            }
            TAttractionBooking* guest = *it;
            it = mGuests.erase(it);
            CheckOut(guest);
            // The passenger entry takes its reference before the booking's is released; in the
            // other order the character could lose its last one.
            AddPassengerEntry(guest->mCharacter);
            DropBooking(guest, false);
        }
        SetDesired(0, 0);
    } else if (mDesiredLiftFloor == 0 && mDesiredLiftDoors == 0) {
        TGridTile* entry = GetEntryTile();
        if (!entry) return;
        TVector3 enter = DummyPosition(kEnterDummy);
        int sent = 0;
        // The passengers leave in reverse order of their places, one second apart: of three, the
        // third goes at once, the second after 1 second and the first after 2.
        for (auto it = mPassengers.rbegin(); it != mPassengers.rend(); ++it, ++sent) {
            TEntCharacter* passenger = *it;
            passenger->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(sent)), 0);
            passenger->QueueAction(new TCEntityActionMoveNoChecks(enter, 0.0f), 0);
            passenger->QueueAction(new TCEntityActionMoveNoChecks(entry->mCentre, 0.0f), 0);
            passenger->QueueAction(new TCEntityActionChangeMetaStatus(true, true), 0);
        }
        // Holds the doors open while they walk out: three passengers give 3 + 2 = 5 seconds.
        // IsLiftSettled has made sure that the timer stood at 0, and while it runs ProcessIdle
        // does nothing.
        mLiftTransitionTimer += float(mPassengers.size()) + 2.0f;
        // The queued actions go on by themselves; leaving the list stops UpdateLift from putting a
        // passenger who has finished them back on a dummy.
        ClearPassengers();
        mAttractionState = 0;
    }
}

void TEntTouristAttraction::AddPassenger(TEntCharacter* character) {
    character->MarkRemovedFromGame();
    TVector3 enter = DummyPosition(kEnterDummy);
    character->QueueAction(new TCEntityActionMoveNoChecks(enter, 0.0f), 0);
    // The place number is the passenger count plus one, so it has to be taken before
    // AddPassengerEntry lengthens the list.
    character->QueueAction(
        new TCEntityActionMoveNoChecks(DummyPosition(StandingDummyName(int(mPassengers.size()) + 1).GetData()), 0.0f),
        0);
    character->QueueAction(new TCEntityActionTurnToFace(enter), 0);
    AddPassengerEntry(character);
}

void TEntTouristAttraction::CheckIn(TEntCharacter* character, int32_t facilityType) {
    character->ClearActions(0);
    character->QueueAction(new TCEntityActionChangeMetaStatus(false, false), 2);
    auto* guest = new TAttractionBooking;
    guest->mCharacter = character;
    guest->mFacilityType = facilityType;
    character->AddRef();
    // The release time starts at now and grows only for a facility with a duration. The value is
    // multiplied by a million microseconds, so a duration of 90 lasts 90 seconds of the game
    // timer.
    guest->mReleaseTime = GetGameTimer().GetFrameTime().GetInt64MicroSeconds();
    TEntTouristAttractionDescription* description = GetAttractionDescription();
    const TAttractionFacility* facility = description ? description->FindFacility(facilityType) : nullptr;
    if (facility && facility->mHasDuration) guest->mReleaseTime += int64_t(facility->mDurationInMinutes * 1e6);
    mGuests.push_back(guest);
}

void TEntTouristAttraction::CheckOut(TAttractionBooking* guest) {
    TEntCharacter* character = guest->mCharacter;
    if (guest->mFacilityType == FacilitySleep)
        for (int32_t scale = 0; scale < kScaleCount; ++scale) character->SetScale(scale, character->GetMaxScale(scale));
    if (auto* agent = dynamic_cast<TEntAgent*>(character)) {
        // The model is built anew for the hour: in the evening and at night the flag is true, at
        // other times false.
        int32_t part = GetGameClock().GetTimeOfDay();
        agent->CreateModel(part == PartEvening || part == PartNight);
    }
    character->AddToWorld();
}

// --- Removal ---

void TEntTouristAttraction::LetOutAtEntrance(TEntCharacter* character, const TVector3& entrance) {
    if (!character || !character->IsActive()) return;
    character->ClearActions(0);
    character->QueueAction(new TCEntityActionTeleportToPosition(entrance, false, character->GetOrientation()), 0);
    character->QueueAction(new TCEntityActionChangeMetaStatus(true, true), 0);
}

void TEntTouristAttraction::Destroy() {
    if (IsDestroyed()) return;
    // Nobody stays shut in a building that is gone: the guests check out
    // and they and the lift's passengers come out at the entrance, back in
    // the game and the world; the other booked tourists go back into the
    // game where they are. A level being cleared takes them all anyway.
    const bool clearing = GetWorldGrid().IsLoading();
    TGridTile* entry = clearing ? nullptr : GetEntryTile();
    const TVector3 entrance = entry ? entry->mCentre : DummyPosition(kEnterDummy);
    while (!mGuests.empty()) {
        TAttractionBooking* guest = mGuests.back();
        mGuests.pop_back();
        if (!clearing && guest->mCharacter && guest->mCharacter->IsActive()) {
            CheckOut(guest);
            LetOutAtEntrance(guest->mCharacter, entrance);
        }
        DropBooking(guest, false);
    }
    // Passengers are let out while the list still holds its references; ClearPassengers comes only
    // after this.
    if (!clearing)
        for (TEntCharacter* passenger : mPassengers) LetOutAtEntrance(passenger, entrance);
    while (!mBookings.empty()) {
        DropBooking(mBookings.back(), true);
        mBookings.pop_back();
    }
    ClearPassengers();
    TEntObject::Destroy();
}

// --- Record ---

// What is left of the stay, never below 0; the game timer's time itself
// means nothing in another run.
int64_t TEntTouristAttraction::TimeLeft(const TAttractionBooking& record) {
    // A stay ending at 90,000,000 microseconds, saved when the timer shows 30,000,000, has
    // 60,000,000 left and is written as 60 seconds.
    return std::max<int64_t>(record.mReleaseTime - GetGameTimer().GetFrameTime().GetInt64MicroSeconds(), 0);
}

// The stay goes on from now for the time it had left, and never for longer
// than the facility's whole duration: a file holding a time of the timer
// (a long session's) keeps nobody locked in.
void TEntTouristAttraction::ResumeStay(TAttractionBooking& record) {
    int64_t left = record.mLoadedTimeLeft;
    TEntTouristAttractionDescription* description = GetAttractionDescription();
    const TAttractionFacility* facility = description ? description->FindFacility(record.mFacilityType) : nullptr;
    // A file that says 5000 seconds for a facility with a duration of 90 gives 90. Without a
    // duration the value is not capped, as IsGuestDue then goes by the time of day.
    if (facility && facility->mHasDuration)
        left = std::min(left, std::max<int64_t>(int64_t(double(facility->mDurationInMinutes) * 1e6), 0));
    record.mReleaseTime = GetGameTimer().GetFrameTime().GetInt64MicroSeconds() + left;
    record.mLoadedTimeLeft = 0;
}

TError TEntTouristAttraction::Save(TAsciiOutFilter& filter) {
    TError result = TEntObject::Save(filter);
    auto writeRecords = [&filter](const std::vector<TAttractionBooking*>& list, const char* name) {
        for (const TAttractionBooking* record : list) {
            filter << name << "\n";
            record->mCharacter->WriteIDKey(filter, "Character");
            filter.SPrintf("Facility=%d\n", record->mFacilityType);
            filter.SPrintf("ReleaseTime=%f\n", double(TimeLeft(*record)) * 1e-6);
        }
    };
    writeRecords(mBookings, "Booking");
    writeRecords(mGuests, "Guest");
    // While boarding, a passenger still has a booking and is written twice, once in each list;
    // loading restores both entries.
    for (const TEntCharacter* passenger : mPassengers) passenger->WriteIDKey(filter, "Passenger");
    filter.SPrintf("LiftFloor=%d\nDesiredLiftFloor=%d\nLiftDoors=%d\nDesiredLiftDoors=%d\nAttractionState=%d\n",
                   mLiftFloor, mDesiredLiftFloor, mLiftDoors, mDesiredLiftDoors, mAttractionState);
    filter.SPrintf("LiftTransitionTimer=%s\n", ExactFloatText(mLiftTransitionTimer).text);
    return result;
}

namespace {

// A lift value or state from 0 to most; out of range it is reported and the
// value stays.
void ReadLiftValue(int32_t& value, int32_t most) {
    int32_t read = value;
    if (!ReadKeywordInteger(read)) return;
    if (read < 0 || read > most) {
        ReportKeywordError("a value from 0 to %d was expected", most);
        return;
    }
    value = read;
}

} // namespace

TError TEntTouristAttraction::Load(TAsciiInFilter& filter) {
    TError result = TEntObject::Load(filter);
    static const char* const kKeys[] = {
        "---",       "Booking",          "Guest",           "Passenger",          "LiftFloor", "DesiredLiftFloor",
        "LiftDoors", "DesiredLiftDoors", "AttractionState", "LiftTransitionTimer"};
    int key = MatchKeywordArray(kKeys, &filter, 10);
    while (key >= 0) {
        if (key == 1 || key == 2) {
            auto* record = new TAttractionBooking;
            (key == 1 ? mBookings : mGuests).push_back(record);
            for (;;) {
                int field = MatchKeyword(&filter, 3, "Character", "Facility", "ReleaseTime");
                if (field < 0) break;
                // Only the ID is kept for now; PostLoad looks the character up and takes the
                // reference.
                if (field == 0) record->mCharacterID = ReadRecordUnsigned();
                if (field == 1) ReadKeywordInteger(record->mFacilityType);
                float seconds = 0.0f;
                if (field == 2 && ReadKeywordFloat(seconds))
                    record->mLoadedTimeLeft = std::max<int64_t>(int64_t(double(seconds) * 1e6), 0);
            }
        } else if (key == 3) {
            mPassengerIDs.push_back(ReadRecordUnsigned());
        } else if (key == 4) {
            ReadLiftValue(mLiftFloor, 1);
        } else if (key == 5) {
            ReadLiftValue(mDesiredLiftFloor, 1);
        } else if (key == 6) {
            ReadLiftValue(mLiftDoors, 1);
        } else if (key == 7) {
            ReadLiftValue(mDesiredLiftDoors, 1);
        } else if (key == 8) {
            ReadLiftValue(mAttractionState, 2);
        } else if (key == 9) {
            float timer = mLiftTransitionTimer;
            if (ReadKeywordFloat(timer) && std::isfinite(timer)) mLiftTransitionTimer = timer;
        }
        key = MatchKeywordArray(kKeys, &filter, 10);
    }
    return result;
}

TError TEntTouristAttraction::PostLoad() {
    TError result = TEntObject::PostLoad();
    for (std::vector<TAttractionBooking*>* list : {&mBookings, &mGuests}) {
        for (auto it = list->begin(); it != list->end();) {
            (*it)->mCharacter = dynamic_cast<TEntCharacter*>(FindEntity((*it)->mCharacterID));
            // A record whose character cannot be found is dropped. It holds no reference yet, so
            // it is deleted directly and not through DropBooking.
            if (!(*it)->mCharacter) {
                delete *it;
                it = list->erase(it);
                continue;
            }
            (*it)->mCharacter->AddRef();
            // Guests are inside the building, so they are taken out of the world again; CheckOut
            // puts them back.
            if (list == &mGuests) (*it)->mCharacter->RemoveFromWorld();
            ResumeStay(**it);
            ++it;
        }
    }
    for (uint32_t id : mPassengerIDs)
        if (auto* passenger = dynamic_cast<TEntCharacter*>(FindEntity(id))) AddPassengerEntry(passenger);
    mPassengerIDs.clear();
    if (IsActive()) {
        // Floor 1 shows the up animation, floor 0 with open doors the open one, and closed doors
        // at the entrance play none. For a 4 second animation with 1 second left, playing starts
        // at second 3.
        uint32_t animation = mLiftFloor == 1 ? kUpAnimation : mLiftDoors == 0 ? kOpenAnimation : 0;
        TEntityElementClump* clump = GetClump();
        TAnimationModel* model = clump ? clump->GetAnimationModel() : nullptr;
        // The animation resumes where the lift was: its end minus the time left.
        if (animation && model)
            model->PlayAnimation(ModelAnimationDuration(this, animation, 0.0f) - mLiftTransitionTimer, animation, 2);
    }
    return result;
}
