/*
 * Drives a trap through its cycle of idle, wind-up, drop, attack, wind-down and idle again, and
 * keeps characters off the tiles it endangers. A signal from the trap network starts the cycle,
 * Process times the phases, and an owned behaviour object supplies what differs between traps,
 * such as the attack, the danger and its tiles. EnterPhase and Process both lead to
 * UpdateDangerState, which books time slots on the world grid when danger begins, renews them
 * while it lasts and gives them back when it ends. A save holds the phase and a running booking,
 * and PostLoad takes both up again.
 */
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/Visuals/Core/BBClumpFX.h"

#include "DravexGame/Characters/AgentDescription.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/TrapBehaviour.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/Entities/TrapNetwork.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A value unique among live traps and stable for a trap's life.
uint32_t NextAttractorSerial() {
    static uint32_t serial = 0;
    return ++serial;
}

bool IsCategoryPsyche(int32_t category) { return category == 9 || category == 10 || category == 12 || category == 13; }

} // namespace

TIDHashTable<TEntTrap>& TEntTrap::GetTrapTable() {
    static TIDHashTable<TEntTrap> table(1, 6, 6, false);
    return table;
}

// The behaviour may be null, and most methods test for that. The network node is made only when
// the base class has not already set one.
TEntTrap::TEntTrap(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                   uint32_t entityID)
    : TEntObject(position, orientation, description, entityID) {
    mBehaviour = CreateTrapBehaviour(GetTrapDescription(), this);
    GetTrapTable().Insert(this);
    if (!mTrapNetworkNode) mTrapNetworkNode = new TTrapNetworkNode(this);
}

TEntTrap::~TEntTrap() {
    delete mBehaviour;
    GetTrapTable().Remove(this);
}

// Null when the description is not a trap's.
TEntTrapDescription* TEntTrap::GetTrapDescription() const {
    return dynamic_cast<TEntTrapDescription*>(GetDescription());
}

TVector3 TEntTrap::GetFacing() const {
    TVector3 facing;
    GetOrientation().GetUnitYRotVector(facing);
    return facing;
}

// --- Game ---

void TEntTrap::AddToGame(TPlayer* player) {
    TEntObject::AddToGame(player);
    if (mBehaviour) mBehaviour->OnAddedToGame();
    RenameAttractor();
}

// Takes the first waiting effect whose text holds both "Attractor" and "TrapCapture" and puts the
// trap's own name in place of the latter, so that two traps do not share an attractor name. Serial
// 10 gives "TrapCapture0000000a".
void TEntTrap::RenameAttractor() {
    // The model's emitter effects start on its first draw; until then the
    // capture attractor's text can still take this trap's own name.
    auto* clump = dynamic_cast<TEntityRenderClump*>(GetClump());
    auto* emitter = clump ? static_cast<TBBCFXEmitter*>(clump->FindEffect(TBBCFXEmitter::CLASS_ID)) : nullptr;
    if (!emitter) return;
    for (TBBCFXEmitter::TPending& pending : emitter->m_Pending) {
        std::string text = pending.m_sEffect.GetData();
        if (text.find("Attractor") == std::string::npos) continue;
        char name[32];
        std::snprintf(name, sizeof name, "TrapCapture%08x", NextAttractorSerial());
        size_t at = text.find("TrapCapture");
        if (at == std::string::npos) continue;
        mAttractorName = name;
        // 11 is the length of "TrapCapture"; the rest of the effect's text is kept.
        text.replace(at, 11, mAttractorName);
        pending.m_sEffect = TString(text.c_str());
        mAttractorRenamed = true;
        return;
    }
}

// Needs a behaviour. The phase is stored first because UpdateDangerState reads it. The time left
// is not touched here: each caller sets it for the new phase.
void TEntTrap::EnterPhase(int32_t phase) {
    mTrapPhase = phase;
    TracewellDebugPrintf("Trap %u: phase %d\n", GetEntityID(), phase);
    mBehaviour->OnPhaseChanged(phase);
    UpdateDangerState();
}

void TEntTrap::Process() {
    TEntObject::Process();
    if (!IsActive()) return;
    if (!IsBlueprint() && mBehaviour) {
        // An idle trap has no time to count, and the behaviour can hold the timer in any other
        // phase.
        if (mTrapPhase != TrapPhaseIdle && mBehaviour->IsPhaseTimerRunning()) {
            mTimeUntilNextPhase = mTimeUntilNextPhase - GetGameTimer().GetFrameStep();
            // At most one phase ends per frame, and the next starts with its full length: time
            // overrun is not carried over. A drop of zero seconds therefore still lasts until the
            // next frame.
            if (mTimeUntilNextPhase <= TTime::Zero) {
                const TEntTrapDescription* d = GetTrapDescription();
                int32_t next = TrapPhaseIdle;
                switch (mTrapPhase) {
                case TrapPhaseWindUp:
                    next = TrapPhaseDrop;
                    mTimeUntilNextPhase = TTime::MakeSecondsFromFloat(double(mBehaviour->GetDropDuration()));
                    break;
                case TrapPhaseDrop:
                    next = TrapPhaseAttack;
                    mTimeUntilNextPhase = d->mAttackDuration;
                    break;
                case TrapPhaseAttack:
                    next = TrapPhaseWindDown;
                    mTimeUntilNextPhase = d->mWindDownTime;
                    break;
                default: break; // WindDown goes Idle with the time left as it is
                }
                EnterPhase(next);
                // The flag is set when the network starts a cycle and cleared here, so each cycle
                // strikes once. An attack phase reached without it passes with no strike.
                if (mAttackRequired && next == TrapPhaseAttack) {
                    mBehaviour->Attack();
                    mAttackRequired = false;
                } else if (next == TrapPhaseWindDown) {
                    mBehaviour->EndAttack();
                }
            }
        }
        mBehaviour->Update();
        // The node is asked on every frame that gets here.
        if (mTrapNetworkNode && mTrapNetworkNode->Update()) SetOffByNetwork();
    }
    // The behaviour can become dangerous or harmless without a change of phase, so the state is
    // looked at on every active frame. This call also counts down to the renewal of the booking.
    if (IsActive()) UpdateDangerState();
}

// A signal counts only for an idle trap of status 0; one that comes during a cycle is dropped, not
// kept for later. A power cut matters only to a trap with mPowerConsumer of 1 or more.
void TEntTrap::SetOffByNetwork() {
    const TEntTrapDescription* d = GetTrapDescription();
    bool unpowered = d && d->mPowerConsumer >= 1 && IsPowerCut();
    if (!d || unpowered || mTrapPhase != TrapPhaseIdle || mStatus != 0) return;
    EnterPhase(TrapPhaseWindUp);
    mTimeUntilNextPhase = d->mWindUpTime;
    mAttackRequired = true;
}

void TEntTrap::UpdateLook() {
    TEntObject::UpdateLook();
    if (IsActive() && mBehaviour) mBehaviour->RefreshAppearance();
}

void TEntTrap::Destroy() {
    if (IsDestroyed()) return;
    // Held so that the object outlives the base class's Destroy, since the behaviour is still to
    // be dealt with; the Release at the end may delete it.
    AddRef();
    TEntObject::Destroy();
    if (mBehaviour) {
        // Inactive now: the reservations go.
        UpdateDangerState();
        delete mBehaviour;
        mBehaviour = nullptr;
    }
    Release();
}

void TEntTrap::ReceiveItem(TEntItem* item) {
    if (IsActive() && mBehaviour) mBehaviour->OnItemReceived(item);
    TEntObject::ReceiveItem(item);
}

void TEntTrap::SetStatus(int32_t status) {
    bool wasBlueprint = IsBlueprint();
    TEntObject::SetStatus(status);
    // A trap just built starts in the attack phase and goes through wind-down to idle. The phase
    // is set directly, so the behaviour is not told and, as mAttackRequired is not set here, the
    // phase itself orders no strike.
    if (wasBlueprint && !IsBlueprint()) mTrapPhase = TrapPhaseAttack;
}

// --- Queries ---

bool TEntTrap::IsPsycheTrap() const {
    const TEntTrapDescription* d = GetTrapDescription();
    return d && IsCategoryPsyche(d->mCategory);
}

bool TEntTrap::CanBeEntered() const {
    // A trap that is inactive, only planned or without a behaviour does not bar the way.
    if (!IsActive() || IsBlueprint() || !mBehaviour) return true;
    return mBehaviour->CanBeEntered();
}

// Only agents have a modifier for the trap's category; others, and a null character, get the plain
// strength. A modifier of 0.5 on a strength of 40 gives 20.
float TEntTrap::GetVictimDamage(TEntCharacter* character) const {
    const TEntTrapDescription* d = GetTrapDescription();
    if (!d) return 0.0f;
    float modifier = 1.0f;
    if (auto* agent = character ? dynamic_cast<const TEntAgentDescription*>(character->GetDescription()) : nullptr)
        modifier = agent->GetTrapDamageModifier(d->mCategory);
    return modifier * d->mAttackStrength;
}

// Finds the tile beside the trap that is nearest to the character, or null when there is none.
// Distances are compared squared, and on a tie the first found stays. Without a character all
// distances are 0, so the first suitable tile is returned.
TGridTile* TEntTrap::FindApproachTile(TEntCharacter* character) {
    // The trap's own tiles: those it covers, or the one under it.
    TTileList own = mCoveredTiles;
    if (own.empty())
        if (TGridTile* tile = WorldToTile(mPosition)) own.push_back(tile);
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* best = nullptr;
    float bestDistance = 0.0f;
    const int steps[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    for (TGridTile* tile : own) {
        int column = 0, row = 0;
        tile->GetCoords(column, row);
        for (const auto& step : steps) {
            TGridTile* next = grid.GetTile(column + step[0], row + step[1]);
            // A trap of several tiles has its own tiles as neighbours, and those do not count as
            // places to approach from.
            if (!next || next->IsSolid() || std::find(own.begin(), own.end(), next) != own.end()) continue;
            if (next->mOccupant && next->mOccupant->IsKindOf(ET_Trap)) continue;
            float distance = character ? TVector3::GetDistSq2d(next->mCentre, character->GetPosition()) : 0.0f;
            if (!best || distance < bestDistance) {
                best = next;
                bestDistance = distance;
            }
        }
    }
    return best;
}

// --- Danger ---

void TEntTrap::UpdateDangerState(bool countFrame) {
    bool dangerous = IsActive() && !IsBlueprint() && mBehaviour && mBehaviour->IsDangerous();
    TWorldLayout& grid = GetWorldGrid();
    // While nothing changes, the only work is to renew the booking. A renewal books 11.5 seconds
    // and comes due again after 11, so the slots do not run out in between.
    if (dangerous == mIsDangerous) {
        if (dangerous && countFrame) {
            mReservationRefresh -= GetGameTimer().GetFrameStepSeconds();
            if (mReservationRefresh < 0.0f) ReserveDangerTiles(10.0f);
        }
        return;
    }
    mIsDangerous = dangerous;
    if (!dangerous) {
        uint32_t now = grid.GetAbsoluteTimeSlot();
        // A slot is half a second: of 11.5 seconds booked 5 slots ago, 9 are left to release.
        // Below zero the booking has run out by itself and there is nothing to give back.
        float remaining = mReservedSeconds - 0.5f * float(now - mReservationStartSlot);
        if (remaining >= 0.0f)
            for (TGridTile* tile : mDangerTiles) grid.ReleaseTimeSlotsAt(tile->mCentre, now, remaining);
        mDangerTiles.clear();
        return;
    }
    // The tiles are fetched only when danger begins. The same list serves the renewals and the
    // release, so what was booked is what is given back.
    mBehaviour->GetDangerTiles(mDangerTiles);
    if (mDangerTiles.empty()) return;
    const TEntTrapDescription* d = GetTrapDescription();
    // Covers the phases from drop to wind-down. With 0.5, 3 and 2 seconds that makes 5.5, which
    // ReserveDangerTiles books as 7 and renews after 6.5.
    ReserveDangerTiles(mBehaviour->GetDropDuration() + d->mWindDownTime.GetFloatSeconds() +
                       d->mAttackDuration.GetFloatSeconds());
    // Characters are sent away only in the wind-up and attack phases, and not while a world is
    // loading.
    if ((mTrapPhase == TrapPhaseWindUp || mTrapPhase == TrapPhaseAttack) && !grid.IsLoading()) WarnCharacters();
}

// Sets the span of a booking and makes it. After a load the saved span is taken up instead of the
// given seconds: with the grid at slot 100 and an age of 6, the booking counts from slot 94.
void TEntTrap::ReserveDangerTiles(float seconds) {
    TWorldLayout& grid = GetWorldGrid();
    const bool resumed = mSavedDanger.has_value();
    if (resumed) {
        // The saved game booked these slots and stopped the characters then.
        mReservationStartSlot = grid.GetAbsoluteTimeSlot() - mSavedDanger->mAgeSlots;
        mReservedSeconds = mSavedDanger->mReserved;
        mReservationRefresh = mSavedDanger->mRefresh;
        // Used once; the next renewal books afresh.
        mSavedDanger.reset();
    } else {
        mReservationStartSlot = grid.GetAbsoluteTimeSlot();
        mReservedSeconds = seconds + 1.5f;
        mReservationRefresh = seconds + 1.0f;
    }
    // When all the tiles are solid no one can stand there, so nobody is told and nothing is
    // booked.
    bool anyOpen = std::any_of(mDangerTiles.begin(), mDangerTiles.end(), [](TGridTile* t) { return !t->IsSolid(); });
    if (!anyOpen) return;
    if (!resumed) grid.NotifyCharactersOnTiles(mDangerTiles);
    BookDangerSlots();
}

// Books what is left of the current span, which for a fresh booking is all of it. It does nothing
// without danger or once the span has run out.
void TEntTrap::BookDangerSlots() {
    if (!mIsDangerous) return;
    TWorldLayout& grid = GetWorldGrid();
    const float remaining =
        mReservedSeconds - kTimeSlotLength * float(grid.GetAbsoluteTimeSlot() - mReservationStartSlot);
    if (remaining < 0.0f) return;
    if (std::none_of(mDangerTiles.begin(), mDangerTiles.end(), [](TGridTile* t) { return !t->IsSolid(); })) return;
    for (TGridTile* tile : mDangerTiles) grid.ReserveTimeSlots(tile->mCentre, remaining);
}

// Goes by the tiles the attack strikes, which the behaviour gives separately from the danger
// tiles. Characters who cannot act or are already avoiding a trap are left alone.
void TEntTrap::WarnCharacters() {
    TTileList tiles;
    mBehaviour->GetAttackTiles(tiles);
    for (TGridTile* tile : tiles) {
        std::vector<TEntCharacter*> found;
        // The characters are gathered before any of them is told, so their moving off cannot
        // disturb the loop.
        FindCharactersOnTile(tile, found);
        for (TEntCharacter* character : found) {
            if (character->IsIncapacitated() || character->IsAvoidingTrap()) continue;
            character->AvoidTrap(this);
        }
    }
}

// --- Record ---

TError TEntTrap::Save(TAsciiOutFilter& filter) {
    TError result = TEntObject::Save(filter);
    filter << "TrapPhase=" << mTrapPhase << "\n";
    filter << "AttackRequired=" << (mAttackRequired ? "true" : "false") << "\n";
    filter << "TimeUntilNextPhase=" << mTimeUntilNextPhase.GetFloatSeconds() << "\n";
    // The age in slots is saved, not the start slot, so that the load can count back from the
    // grid's slot at that time.
    if (mIsDangerous) {
        const uint32_t age = GetWorldGrid().GetAbsoluteTimeSlot() - mReservationStartSlot;
        filter.SPrintf("DangerReserved=%s\nDangerAge=%u\nDangerRefresh=%s\n", ExactFloatText(mReservedSeconds).text,
                       unsigned(age), ExactFloatText(mReservationRefresh).text);
    }
    // The behaviour's own lines follow this keyword, and Load hands the filter over to it at the
    // same place.
    filter << "Impl\n";
    if (mBehaviour) mBehaviour->Save(filter);
    filter << "---\n";
    return result;
}

namespace {

// One part of a saved danger booking (0 its length, 1 its age in slots, 2
// the time to its renewal); false, with the line reported, when it does not
// read as one.
bool ReadDangerKey(int part, TEntTrap::TSavedDanger& saved) {
    if (part == 1) {
        // Starts at -1 so that a number that cannot be read is refused like a negative one.
        int32_t age = -1;
        if (ReadKeywordInteger(age) && age >= 0) {
            saved.mAgeSlots = uint32_t(age);
            return true;
        }
        ReportKeywordError("DangerAge is not a count of time slots; the trap's danger is booked afresh");
        return false;
    }
    float seconds = 0.0f;
    if (ReadKeywordFloat(seconds) && std::isfinite(seconds) && seconds >= -1e6f && seconds <= 1e6f) {
        (part == 0 ? saved.mReserved : saved.mRefresh) = seconds;
        return true;
    }
    ReportKeywordError("%s is not a time in seconds; the trap's danger is booked afresh",
                       part == 0 ? "DangerReserved" : "DangerRefresh");
    return false;
}

} // namespace

TError TEntTrap::Load(TAsciiInFilter& filter) {
    TError result = TEntObject::Load(filter);
    TSavedDanger saved;
    // One bit for each part read well: 1 for the length, 2 for the age, 4 for the renewal. Only 7,
    // all three, makes the booking usable.
    int danger = 0;
    for (;;) {
        int key = MatchKeyword(&filter, 8, "TrapPhase", "AttackRequired", "TimeUntilNextPhase", "Impl",
                               "DangerReserved", "DangerAge", "DangerRefresh", "---");
        if (key < 0 || key == 7) break;
        switch (key) {
        case 0: {
            int32_t phase = 0;
            ReadKeywordInteger(phase);
            // The phase picks the case in Process, so a value outside the range is not let in.
            if (phase < TrapPhaseIdle || phase > TrapPhaseWindDown) {
                ReportKeywordError("TrapPhase %d is not a phase (0 to 4); the trap starts idle", phase);
                phase = TrapPhaseIdle;
            }
            mTrapPhase = phase;
            break;
        }
        case 1: mAttackRequired = KeywordValue().Compare("true", false) == 0; break;
        case 2: {
            float seconds = 0.0f;
            // Rounded to the microsecond so that the saved text reads back
            // to the same time.
            if (ReadKeywordFloat(seconds)) mTimeUntilNextPhase = TTime(std::llround(double(seconds) * 1e6));
            break;
        }
        case 3:
            if (mBehaviour) mBehaviour->Load(filter);
            break;
        case 4:
        case 5:
        // Keys 4 to 6 become parts 0 to 2. A part that fails leaves its bit clear, and the whole
        // booking is then ignored.
        case 6: danger |= ReadDangerKey(key - 4, saved) ? 1 << (key - 4) : 0; break;
        default: break;
        }
    }
    // A save of before the booking was kept, or one missing a part of it,
    // books afresh at the load.
    if (danger == 7) mSavedDanger = saved;
    return result;
}

TError TEntTrap::PostLoad() {
    if (mBehaviour) {
        mBehaviour->PostLoad();
        // Starting from false makes the next UpdateDangerState see danger as new, so it fetches
        // the tiles and takes up the saved booking. The behaviour hears of the loaded phase first,
        // since it decides whether there is danger.
        mIsDangerous = false;
        mBehaviour->OnPhaseChanged(mTrapPhase);
        UpdateDangerState();
        // A strike still owed at the save is made now, once; a trap saved in its wind-down has its
        // attack ended again.
        if (mAttackRequired && mTrapPhase == TrapPhaseAttack) {
            mBehaviour->Attack();
            mAttackRequired = false;
        } else if (mTrapPhase == TrapPhaseWindDown) {
            mBehaviour->EndAttack();
        }
        // No frame has passed since the first look: the renewal keeps its time.
        UpdateDangerState(false);
    }
    // A booking the load found no danger for is let go of.
    mSavedDanger.reset();
    return TEntObject::PostLoad();
}
