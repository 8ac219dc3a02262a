#include "DravexGame/Entities/EntSecurityTannoy.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/CheckSecurityCamOrder.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/Visuals/SpecialEffects/SecurityCameraBlips.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/WorldLayout.h"

#include <vector>

namespace {} // namespace

TError TEntSecurityTannoyDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntObjectDescription::ReadAscii(filter);
    if (!result) return result;
    for (;;) {
        int key = MatchKeyword(&filter, 3, "---", "AlarmRange", "IgnoresWalls");
        if (key < 0) break;
        if (key == 1) ReadKeywordFloat(mAlarmRange);
        if (key == 2) mIgnoresWalls = true;
    }
    return result;
}

const TEntSecurityTannoyDescription* TEntSecurityTannoy::GetTannoyDescription() const {
    return dynamic_cast<const TEntSecurityTannoyDescription*>(GetDescription());
}

TMinionOrder* TEntSecurityTannoy::RaiseAlarm(TEntCharacter* intruder) {
    const TEntSecurityTannoyDescription* d = GetTannoyDescription();
    TMinionOrderManager* manager = GetMinionOrderManager();
    if (!d || !manager || !intruder) return nullptr;
    TWorldLayout& grid = GetWorldGrid();
    std::vector<TEntity*> found;
    grid.FindEntitiesInRadius(GetPosition(), d->mAlarmRange, ET_Minion, found);
    TCheckSecurityCamOrder* order = nullptr;
    for (TEntity* entity : found) {
        auto* minion = dynamic_cast<TEntMinion*>(entity);
        if (!minion || !TCheckSecurityCamOrder::CanRespond(minion, intruder)) continue;
        if (!d->mIgnoresWalls && !grid.HasLineOfSight(GetPosition(), minion->GetPosition())) continue;
        if (!order) order = new TCheckSecurityCamOrder(intruder);
        manager->AssignMinion(minion, order);
        AddSecurityCameraBlip(minion, kBlipMinionCalled);
    }
    return order;
}
