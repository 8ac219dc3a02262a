#include "DravexGame/World/ObjectsPending.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTraitsPending.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/World/SecurityNetworks.h"

namespace {

bool g_tinted = false;
TVector4 g_tint(0.0f, 0.0f, 0.0f, 0.0f);

} // namespace

void AnnounceTarget(TEntity* tannoy, TEntity* target) { GetEntityTraits(tannoy).mAnnouncedTargets.push_back(target); }

void SetBaseLightingAlertTint(const TVector4& tint, float) {
    g_tinted = true;
    g_tint = tint;
}

void ClearBaseLightingAlertTint() { g_tinted = false; }
bool HasBaseLightingAlertTint() { return g_tinted; }
TVector4 GetBaseLightingAlertTint() { return g_tint; }
