/*
 * Keeps stolen things as records of description ID, place and turn instead of pointers, so the bag
 * does not depend on the entities it was filled from. AddContent writes a record, the lookups and
 * Save read the list, and Load appends to it from the text record. On each Process the bag first
 * moves to its carrier. Spill is the way out: it empties the list, creating entities again from
 * the records whose description can still be found, and then turns the cash into a briefcase.
 */
#include "DravexGame/Entities/SwagBag.h"

#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/Briefcase.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/GridPlacement.h"
#include "TarnBase/Files/AsciiFilter.h"

TError TEntSwagBagDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntItemDescription::ReadAscii(filter);
    MatchKeyword(&filter, 1, "MaxCash"); // read and not used
    return result;
}

TError TEntSwagBag::Save(TAsciiOutFilter& filter) {
    TError result = TEntItem::Save(filter);
    for (const TSwagItem& item : mContents) {
        filter.SPrintf("Content\nSwagID=%u\nSwagPos=%s, %s, %s\nSwagOrientation=%d\n", item.mSwagID,
                       ExactFloatText(item.mSwagPos.x).text, ExactFloatText(item.mSwagPos.y).text,
                       ExactFloatText(item.mSwagPos.z).text, item.mSwagOrientation);
    }
    filter.SPrintf("Cash=%d\n", mCash);
    return result;
}

TError TEntSwagBag::Load(TAsciiInFilter& filter) {
    TError result = TEntItem::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 2, "Content", "Cash");
        if (key < 0) break;
        if (key == 1) {
            ReadKeywordInteger(mCash);
            continue;
        }
        // A bare Content line opens a new item, and the field loop ends at the first line that is
        // none of its three keywords. Two items followed by the cash therefore read as Content,
        // fields, Content, fields, Cash. A field that is absent keeps its default, so an item
        // without SwagID has ID 0.
        TSwagItem item;
        for (;;) {
            int field = MatchKeyword(&filter, 3, "SwagID", "SwagPos", "SwagOrientation");
            if (field < 0) break;
            if (field == 0) item.mSwagID = ReadRecordUnsigned();
            if (field == 1) ReadKeywordVector(&item.mSwagPos);
            if (field == 2) ReadKeywordInteger(item.mSwagOrientation);
        }
        mContents.push_back(item);
    }
    return result;
}

void TEntSwagBag::AddContent(TEntity* entity) {
    TSwagItem item;
    item.mSwagID = entity->GetDescription() ? entity->GetDescription()->GetDescriptionID() : 0;
    item.mSwagPos = entity->GetPosition();
    item.mSwagOrientation = QuaternionToRotationStep(entity->GetOrientation().w);
    mContents.push_back(item);
}

// Appends without clearing out, and leaves out items whose ID finds no description, so fewer
// entries can be added than the bag has items.
void TEntSwagBag::AppendContents(std::vector<TEntityDescription*>& out) const {
    for (const TSwagItem& item : mContents)
        if (TEntityDescription* description = FindEntityDescription(item.mSwagID)) out.push_back(description);
}

bool TEntSwagBag::ContainsDescription(uint32_t descriptionID) const {
    for (const TSwagItem& item : mContents)
        if (item.mSwagID == descriptionID) return true;
    return false;
}

namespace {

uint32_t BriefcaseDescriptionID() {
    uint32_t found = 0;
    GetEntityDescriptions()->ForEach([&](TEntityDescription* description) {
        // The first briefcase item found is kept; without one the ID stays 0.
        auto* item = dynamic_cast<TEntItemDescription*>(description);
        if (!found && item && item->mItemType == ItemBriefcase) found = description->GetDescriptionID();
    });
    return found;
}

} // namespace

void TEntSwagBag::FollowCarrier() {
    TEntity* carrier = GetCarrier();
    if (!carrier || carrier->GetPosition() == GetPosition()) return;
    SetPosition(carrier->GetPosition());
}

void TEntSwagBag::Process() {
    FollowCarrier();
    TEntItem::Process();
}

void TEntSwagBag::Spill() {
    if (IsGameTearingDown()) return;
    // The loot falls where the thief was stopped.
    FollowCarrier();
    auto* agent = dynamic_cast<TEntAgent*>(GetCarrier());
    while (!mContents.empty()) {
        // Copied before the pop, which destroys the record in the list. Taking from the back means
        // the last thing stolen falls first.
        TSwagItem item = mContents.back();
        mContents.pop_back();
        TEntityDescription* description = FindEntityDescription(item.mSwagID);
        if (!description) continue;
        if (description->IsOfType(ET_Object)) {
            // Minions move it back to where it was taken from.
            PlaceNewObjectAt(item.mSwagID, GetPosition(), &item.mSwagPos, item.mSwagOrientation);
        } else if (TEntity* entity = CreateEntity(item.mSwagID, GetPosition(), GetOrientation(), NewEntityID())) {
            entity->AddToGame(GetPlayer());
        }
        // Only building blocks lower the heat the group has collected, and only while the carrier
        // is an active agent in a group.
        if (agent && agent->IsActive() && agent->GetGroup() && description->IsOfType(ET_BuildingBlock))
            agent->GetGroup()->ReduceCollectedHeatByDescription(agent, description);
    }
    if (mCash <= 0) return;
    auto* briefcase = dynamic_cast<TEntBriefcase*>(
        CreateEntity(BriefcaseDescriptionID(), GetPosition(), GetOrientation(), NewEntityID()));
    if (briefcase) {
        briefcase->AddToGame(GetPlayer());
        briefcase->SetMoney(mCash, kSpillAccount);
    }
    // With the list empty and the cash at 0, a second Spill makes nothing.
    mCash = 0;
}
