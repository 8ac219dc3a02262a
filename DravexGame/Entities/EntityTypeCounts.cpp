/*
 * Holds entity counts per type and per description ID and prints them through the console command
 * EntCount. The adjusters change just the record they are called on and do not follow its parent,
 * so whoever counts an entity has to apply the change to each record up the chain. The command
 * picks a player, copies that player's record and answers from the copy.
 */
#include "DravexGame/Entities/EntityTypeCounts.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "TarnBase/General/Console.h"

int32_t TEntityTypeCounts::GetCountByType(int32_t type) const {
    return type >= 0 && type < kTypeCount ? mCounts[type] : 0;
}

int32_t TEntityTypeCounts::GetCountByDescriptionID(uint32_t descriptionID) const {
    auto found = mDescriptionCounts.find(descriptionID);
    return found == mDescriptionCounts.end() ? 0 : found->second;
}

int32_t TEntityTypeCounts::GetDescriptionCount(const TEntityDescription* description) const {
    return description ? GetCountByDescriptionID(description->GetDescriptionID()) : 0;
}

void TEntityTypeCounts::AdjustDescriptionCount(const TEntity* entity, int32_t delta) {
    if (entity && entity->GetDescription()) AdjustDescriptionCount(entity->GetDescription()->GetDescriptionID(), delta);
}

// A missing entry starts at 0 through the map's operator[], which is why HasDescriptionEntry can
// stand for "count is not 0". Adding 1 and then -1 leaves no entry; a lone -1 leaves one holding
// -1. The reference count is dead after the erase.
void TEntityTypeCounts::AdjustDescriptionCount(uint32_t descriptionID, int32_t delta) {
    int32_t& count = mDescriptionCounts[descriptionID];
    count += delta;
    if (count == 0) mDescriptionCounts.erase(descriptionID);
}

// Changes one type's counter alone: counting a Henchman under Minion and Character as well takes a
// call for each of them.
void TEntityTypeCounts::AdjustTypeCount(int32_t type, int32_t delta) {
    if (type >= 0 && type < kTypeCount) mCounts[type] += delta;
}

TEntityTypeCounts& GetGlobalTypeCounts() {
    static TEntityTypeCounts counts;
    return counts;
}

// --- The console command "EntCount {descID|typeName|*} [playerID]" ---

namespace {

const char* const kHelp = "Displays numbers of entities. Syntax: EntCount {descID|typeName|*} [playerID]";
const char* const kSeparators = " \t\r\n";

void Print(const char* format, int32_t count, const char* name) {
    TCCmd::TText line;
    line.SPrintf(format, int(count), name);
    TCCmd::Output(line);
}

class TEntCountCommand : public TCCmd {
public:
    TEntCountCommand() : TCCmd("EntCount", kHelp) {}

    void Execute(const TText& arguments) override {
        TText rest = arguments;
        rest.TrimLeft(kSeparators);
        TText selector = rest.GetFirstWord(kSeparators);
        rest.RemoveFirstWord(kSeparators);
        rest.TrimLeft(kSeparators);
        if (selector.IsEmpty()) {
            Output(TText(kHelp));
            return;
        }
        TPlayer* player = ChoosePlayer(rest);
        if (!player) return;
        // The counts are read from a copy, as they stand now.
        const TEntityTypeCounts counts = player->GetTypeCounts();
        // A numeric selector is taken as a description ID before type names are tried, so "5" asks
        // for description 5 and not for type 5, Door.
        if (selector.IsNumeric(0)) {
            uint32_t id = selector.GetUnsignedInteger();
            TEntityDescription* description = FindEntityDescription(id);
            if (!description) {
                TText line;
                line.SPrintf("No entity description with ID %u.", id);
                Output(line);
                return;
            }
            Print("%d of %s", counts.GetCountByDescriptionID(id), description->GetShortName().GetData());
            return;
        }
        if (selector != TText("*")) {
            int32_t type = TypeFromName(selector.GetData());
            if (type < 0) {
                Output(TText("No such entity type."));
                return;
            }
            Print("%d of %s", counts.GetCountByType(type), GetEntityTypeName(type));
            return;
        }
        // The loop runs to kEntityTypeCount while GetCountByType checks against kTypeCount; both
        // are 64, and a type past the second would print as 0.
        for (int32_t type = 0; type < kEntityTypeCount; ++type)
            Print("%d of %s", counts.GetCountByType(type), GetEntityTypeName(type));
    }

private:
    // The player named by a number after the selector, else the local player.
    static TPlayer* ChoosePlayer(const TText& rest) {
        TGameSession* session = GetGameSession();
        if (!session) return nullptr;
        int32_t id = 0;
        // A number that names no player is not an error: the local player is used, as when no
        // number is given.
        if (rest.ReadNextNumber(&id, nullptr, 0))
            if (TPlayer* player = session->FindPlayer(id)) return player;
        return session->GetLocalPlayer();
    }
};

TEntCountCommand g_entCountCommand;

} // namespace
