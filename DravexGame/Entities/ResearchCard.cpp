/*
 * Runs one piece of research from order to result. Process creates the research order for a new
 * card and destroys a finished one, while HandleResearchEvent moves the status on as steps are
 * reported. Time spent at a machine is measured from mStartTime and taken from both the machine's
 * entry and the total time left. The card and its order point at each other, so both links have to
 * be cut together. Cancelling only sets a flag and leaves the manager; the following events or the
 * order's end bring the card to its close.
 */
#include "DravexGame/Entities/ResearchCard.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/ResearchOrder.h"
#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cstdlib>

TCVar<float> Research_CFDamage("Research_CFDamage",
                               "Amount of damage a research object takes as a result of critical failure.", 50.0f);

namespace {

const uint32_t kCriticalFailureAnimation = TResource::StrToID("critical_failure");
constexpr uint32_t kCriticalFailurePlayMode = 4;

// The game clock in double seconds: a card's start is kept against it
// exactly, so that the time spent, saved as a float, reads back and saves
// again to the same text whatever the clock reads in the loading process.
double GameSeconds() { return GetGameTimer().GetFrameTimeSeconds(); }

// An unknown ID, or one that is no object description, counts as zero seconds and so adds nothing
// to the card's total.
float ResearchTimeOf(uint32_t descriptionID) {
    auto* description = dynamic_cast<TEntObjectDescription*>(FindEntityDescription(descriptionID));
    return description ? description->mResearchTimeRequired : 0.0f;
}

// Zero stands for no furniture, the same value mCurrentFurniture has while no machine is in use.
uint32_t DescriptionIDOf(const TEntity* entity) {
    return entity && entity->GetDescription() ? entity->GetDescription()->GetDescriptionID() : 0;
}

// A card without a player has no manager, so each caller tests the result and skips its manager
// step.
TResearchManager* ResearchOf(const TEntity* entity) {
    TPlayer* player = entity->GetPlayer();
    return player ? player->GetResearch() : nullptr;
}

} // namespace

// Only cuts the order's link back, so that it does not point at a freed card. Cancelling the order
// is left to ReleaseOrder.
TEntResearchCard::~TEntResearchCard() {
    if (mOrder) mOrder->SetCard(nullptr);
}

// --- Record ---

TError TEntResearchCard::Save(TAsciiOutFilter& out) {
    TError result = TEntItem::Save(out);
    out.SPrintf("CardStatus=%d\n", int(mCardStatus));
    if (mOrder) out.SPrintf("OrderID=%d\n", mOrder->GetOrderID());
    if (mCurrentFurniture != 0) out.SPrintf("CurrentResearchFurniture=%u\n", mCurrentFurniture);
    // The elapsed time is written instead of the start, because the clock may read differently
    // when the game is loaded.
    if (mStartTime != 0.0) out.SPrintf("CurrentFurnitureTime=%.9g\n", double(float(GameSeconds() - mStartTime)));
    out.SPrintf("ResearchSubject=%u\n", mResearchSubject);
    for (int i = 0; i < mFurnitureCount; ++i)
        out.SPrintf("ResearchFurniture=%u,%.9g\n", mFurniture[i].mDescriptionID, double(mFurniture[i].mRemaining));
    if (mCancelled) out.SPrintf("Cancelled\n");
    out.SPrintf("-----\n");
    return result;
}

TError TEntResearchCard::Load(TAsciiInFilter& filter) {
    TError result = TEntItem::Load(filter);
    for (;;) {
        // The case numbers are the places of the keywords in this list. A line of dashes gives 0
        // and falls to the default; the loop ends at the first line that matches none of them.
        int key = MatchKeyword(&filter, 9, "---", "CardStatus", "OrderID", "ResearchSubject", "ResearchFurniture",
                               "CurrentResearchFurniture", "CurrentFurnitureTime", "Cancelled", "StartTime");
        if (key < 0) break;
        switch (key) {
        case 1: ReadKeywordInteger(mCardStatus); break;
        case 2: {
            int32_t id = 0;
            ReadKeywordInteger(id);
            TMinionOrderManager* manager = GetMinionOrderManager();
            // When no order is found mOrder stays null, and Process makes a new one for a card
            // whose status is 1 to 4.
            TMinionOrder* order = manager ? manager->FindOrder(id) : nullptr;
            auto* research = dynamic_cast<TResearchOrder*>(order);
            if (order && !research) ReportKeywordError("order %d is no research order", int(id));
            // One card alone cancels its order: a second card naming it would
            // keep it past that cancel.
            if (research && research->IsHeldByItsCard() && research->GetCard() != this) {
                ReportKeywordError("order %d is another card's research order", int(id));
                research = nullptr;
            }
            if (research) {
                mOrder = research;
                research->SetCard(this);
            }
            break;
        }
        case 3: mResearchSubject = KeywordValue().GetUnsignedInteger(); break;
        case 4: {
            TString value = KeywordValue();
            const char* text = value.GetData() ? value.GetData() : "";
            char* end = nullptr;
            // For "41,12.5" the first parse stops at the comma with ID 41, and the second starts
            // behind it and gives 12.5 seconds. Without a comma the remaining time is 0.
            unsigned long id = std::strtoul(text, &end, 10);
            float remaining = *end == ',' ? std::strtof(end + 1, nullptr) : 0.0f;
            if (mFurnitureCount >= kMaxFurniture)
                ReportKeywordError("a card holds at most %d pieces of research furniture", kMaxFurniture);
            else
                AddEntry(uint32_t(id), remaining);
            break;
        }
        case 5:
            mCurrentFurniture = KeywordValue().GetUnsignedInteger();
            // A "StartTime" line read before this one only raised the flag, its value unused; the
            // time at the machine then counts from the moment of loading.
            if (mStartTimePending) mStartTime = GameSeconds();
            mStartTimePending = false;
            break;
        case 6: {
            float spent = 0.0f;
            ReadKeywordFloat(spent);
            // Puts the start as far back as the time already spent. With 12.5 seconds spent and
            // the clock at 3, the start is -9.5, and at clock 5 the time spent reads 14.5. A
            // negative start is valid, as only exactly 0 means that no machine is in use.
            mStartTime = GameSeconds() - double(spent);
            break;
        }
        case 7: mCancelled = true; break;
        case 8: mStartTimePending = true; break;
        default: break;
        }
    }
    return result;
}

// --- Furniture ---

void TEntResearchCard::AddEntry(uint32_t descriptionID, float remaining) {
    // There is no bounds check here: callers must first make sure that fewer than kMaxFurniture
    // entries are held. The total takes the description's full time and the time left only the
    // remainder, so an entry loaded with 25 of 60 seconds left adds 60 and 25.
    mFurniture[mFurnitureCount++] = {descriptionID, remaining};
    mTotalTime += ResearchTimeOf(descriptionID);
    mTimeLeft += remaining;
}

int32_t TEntResearchCard::AddResearchFurniture(uint32_t descriptionID) {
    // The test for a full card comes first, so with three entries the answer is -1 even for
    // furniture already on the card. Below that limit a repeated ID returns its existing index and
    // adds no time.
    if (mFurnitureCount >= kMaxFurniture) return -1;
    for (int i = 0; i < mFurnitureCount; ++i)
        if (mFurniture[i].mDescriptionID == descriptionID) return i;
    AddEntry(descriptionID, ResearchTimeOf(descriptionID));
    return mFurnitureCount - 1;
}

uint32_t TEntResearchCard::GetResearchFurniture(int index) const {
    return index >= 0 && index < mFurnitureCount ? mFurniture[index].mDescriptionID : 0;
}

float TEntResearchCard::GetFurnitureProgress(uint32_t descriptionID) const {
    for (int i = 0; i < mFurnitureCount; ++i)
        if (mFurniture[i].mDescriptionID == descriptionID) return mFurniture[i].mRemaining;
    return 0.0f;
}

void TEntResearchCard::SetResearchSubject(uint32_t subject) {
    mResearchSubject = subject;
    // A subject that is now ordered is no longer a suggestion; CancelResearch hands it back to the
    // manager as one.
    if (TResearchManager* research = ResearchOf(this)) research->RemoveSuggestion(subject);
    PostGameEvent(TGameEvent(EVENT_UI_ORDER_RESEARCH));
}

// --- Life ---

void TEntResearchCard::AddToGame(TPlayer* player) {
    TEntItem::AddToGame(player);
    // A cancelled card has already left the manager and Destroy will not take it out again, so it
    // must not be added here.
    if (!mCancelled)
        if (TResearchManager* research = ResearchOf(this)) research->AddResearchCard(this);
    if (mCardStatus == StatusNew || mCardStatus == StatusOrdered) {
        // Until research starts the card exists only as its order.
        MarkRemovedFromGame();
        RemoveFromWorld();
    }
}

void TEntResearchCard::Process() {
    TEntItem::Process();
    if (mCardStatus == StatusNew) {
        // A card loaded with status 0 can still hold an order from its "OrderID" line, which has
        // to go before mOrder is overwritten.
        ReleaseOrder();
        mOrder = new TResearchOrder;
        mOrder->SetCard(this);
        mCardStatus = StatusOrdered;
    } else if (mCardStatus == StatusDone && !IsDestroyed()) {
        Destroy();
    } else if (!mOrder && mCardStatus >= StatusOrdered && mCardStatus <= StatusTimeUsed && !IsDestroyed()) {
        // A card read from a save without its order (the line left out, or
        // naming another card's) orders its research again from where it is.
        mOrder = new TResearchOrder;
        mOrder->SetCard(this);
    }
}

void TEntResearchCard::ReleaseOrder() {
    if (!mOrder) return;
    // Both links are cut before the cancel, so the order no longer leads back to this card while
    // it ends. The local copy is needed because mOrder is already null by then.
    TResearchOrder* order = mOrder;
    mOrder = nullptr;
    order->SetCard(nullptr);
    order->Cancel();
}

void TEntResearchCard::LeaveResearchManager() {
    if (TResearchManager* research = ResearchOf(this)) research->RemoveResearchCard(this);
}

void TEntResearchCard::Destroy() {
    ReleaseOrder();
    // A cancelled card left the manager in CancelResearch, and a card already destroyed has left
    // it too, so neither is removed twice.
    if (!IsDestroyed() && !mCancelled) LeaveResearchManager();
    TEntItem::Destroy();
}

void TEntResearchCard::CancelResearch() {
    // Neither the status nor the order changes here. Later events see the flag: EventBegin then
    // finishes the card at once, EventFurnitureEnd marks its time as used up, and EventComplete
    // resolves nothing.
    mCancelled = true;
    if (mOrder && !mOrder->GetAssignedMinions().empty()) {
        TEntMinion* minion = mOrder->GetAssignedMinions().front();
        // A minion in the middle of an interaction is asked to end it, while one that is only on
        // its way simply loses its actions.
        if (minion->IsInteracting())
            minion->RaiseInteractionTermReq(1);
        else
            minion->ClearActions(0);
    }
    LeaveResearchManager();
    if (TResearchManager* research = ResearchOf(this)) research->SuggestSubject(mResearchSubject, false);
}

void TEntResearchCard::DropFrom(TEntCharacter* researcher) {
    if (researcher) researcher->DropInventoryItem(this);
    RemoveFromWorld();
}

// --- Research steps ---

void TEntResearchCard::HandleResearchEvent(int32_t event, TEntObject* furniture, TEntCharacter* researcher) {
    // EventNone and unknown numbers change nothing.
    switch (event) {
    case EventBegin:
        // Cancelled before it began: the card never enters the world, and the next Process
        // destroys it.
        if (mCancelled) {
            mCardStatus = StatusDone;
            return;
        }
        // Undoes the hiding done in AddToGame, since from here on the card is a real object that
        // can be carried.
        MarkAddedToGame();
        AddToWorld();
        if (researcher && !researcher->IsCarrying(this)) researcher->AddInventoryItem(this, 0, kCarriedHand);
        PostGameEvent(TGameEvent(EVENT_RESEARCH_STARTED, this, nullptr));
        mCardStatus = StatusUnderWay;
        return;
    case EventFurnitureBegin:
        // A start other than 0 is also what IsBeingResearched tests and what makes Save write the
        // time spent.
        mStartTime = GameSeconds();
        mCurrentFurniture = DescriptionIDOf(furniture);
        if (furniture && IsResearchCriticalFailure(mCurrentFurniture, mResearchSubject))
            furniture->PlayAnimation(kCriticalFailureAnimation, kCriticalFailurePlayMode);
        return;
    case EventFurnitureEnd: {
        float spent = float(GameSeconds() - mStartTime);
        for (int i = 0; i < mFurnitureCount; ++i) {
            TFurnitureEntry& entry = mFurniture[i];
            if (entry.mDescriptionID != mCurrentFurniture) continue;
            // The time left loses what the entry lost, so that it stays the
            // sum of the remaining times.
            float used = std::min(std::max(spent, 0.0f), entry.mRemaining);
            // With 30 seconds remaining and 42 spent, 30 are used: the entry drops to 0 and the
            // time left falls by 30, not 42. A negative time spent counts as 0.
            entry.mRemaining -= used;
            mTimeLeft = std::max(mTimeLeft - used, 0.0f);
        }
        if (furniture && IsResearchCriticalFailure(DescriptionIDOf(furniture), mResearchSubject)) {
            if (mCancelled) {
                PostGameEvent(TGameEvent(EVENT_RESEARCH_CRITICALFAILURE_CANCELLED, furniture, nullptr));
            } else {
                // Sets mCancelled, so the status test after this block ends the research even with
                // time left on other machines.
                CancelResearch();
                furniture->StopAnimation(kCriticalFailureAnimation);
                furniture->ApplyDamage(Research_CFDamage.Value(), 0, 0, false);
                if (TGameSFXInterface* explosion = CreateSFXByType(SFX_GRENADE)) {
                    explosion->m_vPosition = furniture->GetPosition();
                    explosion->Start();
                }
                PostGameEvent(TGameEvent(EVENT_RESEARCH_CRITICALFAILURE_OCCURRED, furniture, nullptr));
            }
        }
        // With entries of 20 and 40 seconds, finishing the first leaves 40 and the status as it
        // was; only when the second is used up does it become 4.
        if (mCancelled || mTimeLeft <= 0.0f) mCardStatus = StatusTimeUsed;
        // Clearing both marks the card as idle, and Save then leaves out their lines.
        mStartTime = 0.0;
        mCurrentFurniture = 0;
        return;
    }
    case EventDrop:
        DropFrom(researcher);
        UpdateTransform();
        // Process destroys the card on its next run; EventDropAgain takes it from the hand without
        // touching the status.
        mCardStatus = StatusDone;
        return;
    case EventDropAgain: DropFrom(researcher); return;
    case EventComplete:
        if (!mCancelled)
            if (TResearchManager* research = ResearchOf(this)) research->ResolveResearch(this);
        mCardStatus = StatusDone;
        return;
    default: return;
    }
}
