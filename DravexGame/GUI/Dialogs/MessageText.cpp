/*
 * Turns a game event into the text shown for it. GetMessageText finds the string by the event's
 * ID, drops the priority header, picks the short or long form and passes it to a tag expander. For
 * a token in braces the expander calls ExpandMessageToken, which looks up the keyword in a table
 * and lets the matching append function read the event. These functions return false without
 * touching the output if the event lacks the data, and the placeholder is then written in one
 * place.
 */
#include "DravexGame/GUI/Dialogs/MessageText.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntityClasses.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/ResearchCard.h"
#include "DravexGame/Entities/TextTagExpander.h"
#include "DravexGame/System/StringTable.h"

#include <cstring>
#include <strings.h>

namespace {

const char* MessageTextOf(const TGameEvent& event) {
    const TString* text = FindString(GetStringTable(), event.GetEvent().mID);
    return text ? text->GetData() : nullptr;
}

// Entity 0 of a two-entity context; null for every other context.
TEntity* FirstContextEntity(const TGameEvent& event) {
    return event.GetContextType() == TGameEvent::ContextEntities ? event.GetContextEntity(0) : nullptr;
}

// A context of another kind yields a null entity; dynamic_cast passes null through, so one test
// covers that and an entity that is no character.
bool AppendCharacterName(std::string& output, const TGameEvent& event) {
    auto* character = dynamic_cast<TEntCharacter*>(FirstContextEntity(event));
    if (!character) return false;
    output += character->GetName().GetData();
    return true;
}

bool AppendMission(std::string& output, const TGameEvent& event) {
    TEntity* first = FirstContextEntity(event);
    // The entity is looked up again by its ID and the result of that lookup is cast, not the
    // context's own pointer.
    auto* act = first ? dynamic_cast<TEntActOfInfamy*>(FindEntity(first->GetEntityID())) : nullptr;
    if (!act || !act->GetDescription()) return false;
    output += act->GetDescription()->GetTextDescription().GetData();
    return true;
}

bool AppendEntityType(std::string& output, const TGameEvent& event) {
    TEntity* first = FirstContextEntity(event);
    if (!first || !first->GetDescription()) return false;
    output += first->GetDescription()->GetObjectName().GetData();
    return true;
}

// Two steps: the context entity must be a research card, and the card's subject ID must lead to a
// description, whose name is written.
bool AppendResearchSubject(std::string& output, const TGameEvent& event) {
    auto* card = dynamic_cast<TEntResearchCard*>(FirstContextEntity(event));
    const TEntityDescription* subject = card ? FindEntityDescription(card->GetResearchSubject()) : nullptr;
    if (!subject) return false;
    output += subject->GetObjectName().GetData();
    return true;
}

bool AppendCost(std::string& output, const TGameEvent& event) {
    // The cost comes from a description context, not from an entity. Other contexts look up ID 0,
    // and a result that is no building block counts as missing data.
    auto* block = dynamic_cast<TEntBuildingBlockDescription*>(FindEntityDescription(
        event.GetContextType() == TGameEvent::ContextDescriptions ? event.GetContextDescriptionID(0) : 0));
    if (!block) return false;
    output += std::to_string(block->GetPurchaseCost());
    return true;
}

struct TMessageToken {
    const char* keyword;
    bool (*append)(std::string&, const TGameEvent&);
};
// The order decides between keywords with the same beginning: "{Ent}" selects EntType, and EntCost
// needs at least "{EntC}".
const TMessageToken kTokens[] = {{"Char", AppendCharacterName},
                                 {"Mission", AppendMission},
                                 {"EntType", AppendEntityType},
                                 {"ResearchSubject", AppendResearchSubject},
                                 {"EntCost", AppendCost}};

// A token selects the first keyword it begins (without regard to case).
bool ExpandMessageToken(std::string& output, const char* start, const char* end, void* context) {
    const auto& event = *static_cast<const TGameEvent*>(context);
    const size_t length = size_t(end - start);
    for (const TMessageToken& token : kTokens) {
        // Compares just the token's own length, which allows shortened tokens. The length test
        // rejects longer ones, so "{Chars}" is not taken for Char and comes out as "!Chars!".
        if (length > std::strlen(token.keyword) || strncasecmp(token.keyword, start, length) != 0) continue;
        if (!token.append(output, event)) output += "!!!";
        return true;
    }
    output += '!';
    output.append(start, length);
    output += '!';
    return true;
}

} // namespace

bool IsPriorityMessage(const TGameEvent& event) {
    const char* text = MessageTextOf(event);
    return text && text[0] == '\x01';
}

void GetMessageText(bool shortForm, const TGameEvent& event, std::string& output) {
    output.clear();
    const char* text = MessageTextOf(event);
    if (!text) return;
    if (text[0] == '\x01') {
        const char* lineEnd = std::strchr(text, '\n');
        // A priority text without a line break consists of the header alone and leaves an empty
        // message.
        text = lineEnd ? lineEnd + 1 : text + std::strlen(text);
    }
    std::string form(text);
    const size_t lineBreak = form.find('\n');
    // Splits at the first break, so "A\nB\nC" gives "A" as the short form and "B\nC" as the long
    // one.
    if (lineBreak != std::string::npos) form = shortForm ? form.substr(0, lineBreak) : form.substr(lineBreak + 1);
    TTextTagExpander expander('{', '}');
    expander.AddHandler(ExpandMessageToken);
    // The handler's context is a plain void pointer, hence the cast; ExpandMessageToken makes it
    // const again and does not modify the event.
    expander.Expand(output, form.c_str(), const_cast<TGameEvent*>(&event));
}
