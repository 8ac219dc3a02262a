/*
 * Turns the start or end of an interaction at a slot into research steps for the card that the
 * character's research order carries. It gives up when any link from character to card is missing
 * or the slot runs its own network. Otherwise the player's research machine is handled by slot
 * index, and any other object by its slot's reason.
 */
#include "DravexGame/Scripts/ResearchScriptPending.h"

#include "DravexGame/AI/Minion/Orders/ResearchOrder.h"
#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/ResearchCard.h"
#include "DravexGame/Scripts/ATNAgent.h"
#include "DravexGame/Scripts/Elements/EffectsPlayer.h"

namespace {

// The slot's interaction found its network in the level's data.
bool RunsOwnNetwork(TEntObject* object, int32_t slotIndex) {
    TInteractionSlot* slot = object->GetInteractionSlot(slotIndex);
    return slot && slot->GetAgent() && slot->GetAgent()->GetCursor();
}

} // namespace

void RunResearchSlotScript(TEntObject* object, int32_t slotIndex, TEntity* character, bool begins) {
    auto* minion = dynamic_cast<TEntMinion*>(character);
    auto* order = minion ? dynamic_cast<TResearchOrder*>(minion->GetOrder()) : nullptr;
    TEntResearchCard* card = order ? order->GetCard() : nullptr;
    if (!card || RunsOwnNetwork(object, slotIndex)) return;
    TPlayer* player = card->GetPlayer();
    TResearchManager* research = player ? player->GetResearch() : nullptr;
    if (research && object == research->GetResearchMachine()) {
        // At the machine the steps belong to the end of an interaction, so a start does nothing.
        if (begins) return;
        if (slotIndex == 1) RunResearchStep(card, TEntResearchCard::EventBegin, object, minion);
        if (slotIndex == 0) {
            RunResearchStep(card, TEntResearchCard::EventComplete, object, minion);
            RunResearchStep(card, TEntResearchCard::EventDropAgain, object, minion);
        }
        if (slotIndex == 2) RunResearchStep(card, TEntResearchCard::EventDrop, object, minion);
        // Returning for any slot index keeps the machine out of the furniture path below.
        return;
    }
    TInteractionSlot* slot = object->GetInteractionSlot(slotIndex);
    if (!slot || slot->GetReason() != Researching) return;
    RunResearchStep(card, begins ? TEntResearchCard::EventFurnitureBegin : TEntResearchCard::EventFurnitureEnd, object,
                    minion);
    // The research network keeps the researcher at work until the
    // furniture's time is used.
    float remaining = card->GetFurnitureProgress(card->GetCurrentFurniture());
    if (begins && slot->GetAgent() && remaining > 0.0f)
        slot->RunStandInNetworkFor(TTime::MakeSecondsFromFloat(remaining));
}
