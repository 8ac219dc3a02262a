#include "DravexGame/World/PowerSupply.h"

#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/EntityTraitsPending.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/ObjectsPending.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/ConsoleVar.h"

IMPLEMENT_CLASS_ID(TPowerSupply)
IMPLEMENT_CLASS_DERIVATION_1(TPowerSupply, TGameTask, "Game/PowerSupply")

TCVar<bool> DF_Power("DF_Power", "Enables power supply processing (otherwise power is always on full).", true);

namespace {

TPowerSupply* g_powerSupply = nullptr;

const TVector4 kLowPowerTint(0.6f, 0.1f, 0.1f, 1.0f);
const TVector4 kNoPowerTint(0.5f, 0.5f, 0.7f, 1.0f);
constexpr float kLowMargin = 0.1f;

bool IsFinishedObject(TEntity* object) { return object->IsActive() && GetEntityTraits(object).mBuildState == 0; }

} // namespace

void TPowerSupply::AdjustTotals(TEntity* object, int32_t sign) {
    if (!object) return;
    const TEntityTraits& traits = GetEntityTraits(object);
    mGeneratedSupply += sign * traits.mPowerGenerator;
    mDemand += sign * traits.mPowerConsumer;
    mBackup += sign * traits.mStoredCharge;
}

void TPowerSupply::AddConsumer(TEntity* object) { AdjustTotals(object, 1); }
void TPowerSupply::RemoveConsumer(TEntity* object) { AdjustTotals(object, -1); }

void TPowerSupply::Process() {
    if (!DF_Power.Value()) {
        SetState(StateFull);
        return;
    }
    int32_t supply = mGeneratedSupply + mBaseSupply;
    int32_t state = supply >= mDemand ? StateFull : (supply + mBackup < mDemand ? StateOut : StateLow);
    SetState(state);
    if (mState == StateOut) return;
    mWarningCountdown -= GetGameTimer().GetFrameStepSeconds();
    if (mWarningCountdown >= 0.0f) return;
    int32_t total = supply + (mState == StateLow ? mBackup : 0);
    if (total != 0 && float(total - mDemand) / float(total) <= kLowMargin) {
        DamageGenerators();
        PostGameEvent(TGameEvent(EVENT_POWER_LOW_POWER));
    }
    mWarningCountdown = kWarningInterval;
}

void TPowerSupply::DamageGenerators() {
    for (TEntity* object : GetInstancesOfType(ET_Object)) {
        TEntBuildingBlock* block = dynamic_cast<TEntBuildingBlock*>(object);
        if (block && IsFinishedObject(object) && GetEntityTraits(object).mPowerGenerator > 0)
            block->ApplyDamage(kGeneratorDamage, TEntBuildingBlock::AttributeHealth, 0, false);
    }
}

void TPowerSupply::SetState(int32_t state) {
    if (state == mState) return;
    int32_t old = mState;
    mState = state;
    if (old == StateOut || state == StateOut)
        for (TEntity* object : GetInstancesOfType(ET_Object))
            if (GetEntityTraits(object).mBuildState == 0 && GetEntityTraits(object).mPowerConsumer > 0)
                RefreshPoweredLook(object);
    switch (state) {
    case StateFull:
        PostGameEvent(TGameEvent(EVENT_POWER_RESTORED));
        ClearBaseLightingAlertTint();
        break;
    case StateLow:
        SetBaseLightingAlertTint(kLowPowerTint, 0.0f);
        PostGameEvent(TGameEvent(EVENT_POWER_EMERGENCY));
        break;
    case StateOut:
        SetBaseLightingAlertTint(kNoPowerTint, 0.0f);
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
    g_powerSupply->AddRef();
}

void DestroyPowerSupply() {
    if (!g_powerSupply) return;
    g_powerSupply->SetFinished();
    g_powerSupply->Release();
    g_powerSupply = nullptr;
}

TPowerSupply* GetPowerSupply() { return g_powerSupply; }
