/*
 * Adds up the base's generated supply, demand and stored charge as objects come and go, and turns
 * the totals into one power state each time Process runs. AddConsumer and RemoveConsumer go
 * through the same signed adjustment, Process compares the totals with the demand, and SetState
 * does the work of a change: consumer looks, lighting tint and events. A countdown in Process
 * spaces out the low-margin check that damages generators. One counted global instance is made by
 * CreatePowerSupply and let go by DestroyPowerSupply.
 */
#include "DravexGame/World/PowerSupply.h"

#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Visuals/Lighting/RoomLighting.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/ConsoleVar.h"

#include <vector>

IMPLEMENT_CLASS_ID(TPowerSupply)
IMPLEMENT_CLASS_DERIVATION_1(TPowerSupply, TGameTask, "Game/PowerSupply")

TCVar<bool> DF_Power("DF_Power", "Enables power supply processing (otherwise power is always on full).", true);

namespace {

TPowerSupply* g_powerSupply = nullptr;

const TColourAlpha kLowPowerTint(0.6f, 0.1f, 0.1f, 1.0f);
const TColourAlpha kNoPowerTint(0.5f, 0.5f, 0.7f, 1.0f);
constexpr float kLowMargin = 0.1f;

// The object's description when it takes part in power, else null.
const TEntObjectDescription* PowerDescription(const TEntObject* object) {
    const TEntObjectDescription* d = object ? object->GetObjectDescription() : nullptr;
    return d && d->mTakesPartInPower ? d : nullptr;
}

// In service (status 0): built, not blueprint, not switched off.
bool IsInService(const TEntObject* object) { return object->GetStatus() == 0; }

} // namespace

// The figures are read at the time of the call, so a removal cancels an addition only if the
// object's stored charge is the same at both.
void TPowerSupply::AdjustTotals(TEntity* entity, int32_t sign) {
    auto* object = dynamic_cast<TEntObject*>(entity);
    const TEntObjectDescription* d = PowerDescription(object);
    if (!d) return;
    mGeneratedSupply += sign * d->mPowerGenerator;
    mDemand += sign * d->mPowerConsumer;
    mBackup += sign * object->GetPowerStoredInCapacitor();
}

void TPowerSupply::AddConsumer(TEntity* object) { AdjustTotals(object, 1); }
void TPowerSupply::RemoveConsumer(TEntity* object) { AdjustTotals(object, -1); }

void TPowerSupply::Process() {
    if (!DF_Power.Value()) {
        SetState(StateFull);
        return;
    }
    int32_t supply = mGeneratedSupply + mBaseSupply;
    // With supply 80 and backup 30, a demand of 80 is full, 100 is low because 110 covers it, and
    // 111 is out.
    int32_t state = supply >= mDemand ? StateFull : (supply + mBackup < mDemand ? StateOut : StateLow);
    SetState(state);
    if (mState == StateOut) return;
    mWarningCountdown -= GetGameTimer().GetFrameStepSeconds();
    if (mWarningCountdown >= 0.0f) return;
    int32_t total = supply + (mState == StateLow ? mBackup : 0);
    // The zero test guards the division. A total of 100 against a demand of 95 leaves 0.05 and
    // triggers the damage, while a demand of 80 leaves 0.2 and does not.
    if (total != 0 && float(total - mDemand) / float(total) <= kLowMargin) {
        DamageGenerators();
        PostGameEvent(TGameEvent(EVENT_POWER_LOW_POWER));
    }
    mWarningCountdown = kWarningInterval;
}

void TPowerSupply::DamageGenerators() {
    // Collected first: the damage may destroy a generator, which changes the table.
    std::vector<TEntObject*> generators;
    TEntObject::GetObjectTable().ForEach([&](TEntObject* object) {
        const TEntObjectDescription* d = PowerDescription(object);
        if (d && object->IsActive() && IsInService(object) && d->mPowerGenerator > 0) generators.push_back(object);
    });
    for (TEntObject* generator : generators)
        generator->ApplyDamage(kGeneratorDamage, TEntBuildingBlock::AttributeHealth, 0, false);
}

void TPowerSupply::SetState(int32_t state) {
    // mState starts as StateUnset, so the first Process counts as a change, and a supply that
    // starts full posts EVENT_POWER_RESTORED.
    if (state == mState) return;
    int32_t old = mState;
    mState = state;
    // A step between full and low skips this walk, since consumers stay powered in both.
    if (old == StateOut || state == StateOut)
        TEntObject::GetObjectTable().ForEach([](TEntObject* object) {
            const TEntObjectDescription* d = PowerDescription(object);
            if (d && IsInService(object) && d->mPowerConsumer > 0) object->UpdateLook();
        });
    switch (state) {
    case StateFull:
        PostGameEvent(TGameEvent(EVENT_POWER_RESTORED));
        ClearPowerTint();
        break;
    case StateLow:
        SetPowerTint(kLowPowerTint, 0.0f);
        PostGameEvent(TGameEvent(EVENT_POWER_EMERGENCY));
        break;
    case StateOut:
        SetPowerTint(kNoPowerTint, 0.0f);
        PostGameEvent(TGameEvent(EVENT_POWER_NOPOWER));
        break;
    default: break;
    }
}

void TPowerSupply::WriteBaseSupply(TAsciiOutFilter& out) const {
    out.SPrintf("BasePowerSupply=%d\n", int(mBaseSupply));
}

void TPowerSupply::ReadBaseSupply() { ReadKeywordInteger(mBaseSupply); }

void CreatePowerSupply() {
    DestroyPowerSupply();
    g_powerSupply = new TPowerSupply;
    // This reference belongs to the global and is given back in DestroyPowerSupply.
    g_powerSupply->AddRef();
}

void DestroyPowerSupply() {
    if (!g_powerSupply) return;
    g_powerSupply->SetFinished();
    g_powerSupply->Release();
    g_powerSupply = nullptr;
}

TPowerSupply* GetPowerSupply() { return g_powerSupply; }
