/*
 * Finds one character by its entity number and tags it for torture once a chain of checks has
 * passed. A failed check changes nothing, so the call can be repeated.
 */
#include "DravexGame/Game/SampleIslandPrisoner.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/World/WorldLayout.h"

#include <cstring>

namespace {

constexpr uint32_t kPrisonerID = 912;

} // namespace

bool SendSampleIslandPrisonerToTorture() {
    if (std::strcmp(GetWorldGrid().GetLayoutName().GetData(), "Island") != 0) return false;
    auto* prisoner = dynamic_cast<TEntCharacter*>(FindEntity(kPrisonerID));
    // The tag must still be kTagCapture, so a call after the tagging below fails here.
    if (!prisoner || !prisoner->IsActive() || prisoner->GetCharacterTag() != kTagCapture || !prisoner->IsCaptured() ||
        !prisoner->IsConscious() || !prisoner->GetTortureObject() || !GetImprisoningHoldingCell(prisoner) ||
        prisoner->FindActionOfType(kActionRecoverCapacity))
        return false;
    prisoner->SetTag(kTagSendTo);
    return true;
}
