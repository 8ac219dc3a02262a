// The random player's moves.
#include "tools/PlayCheck/RandomPlayer.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/Dialogs/Frontend/FrontEndDialogs.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Dialog.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace playcheck {

namespace {

// Buttons the random player leaves alone: they end the run or the level's
// play (the front end's quit and new game), or delete the saves the
// continuation check loads.
bool IsLeftAlone(const std::string& name) {
    static const char* const kNames[] = {"Quit",       "m_Quit",  "Exit",     "m_Exit",  "QuitGame",
                                         "m_QuitGame", "NewGame", "m_Delete", "Credits", "m_Credits"};
    for (const char* left : kNames)
        if (name == left) return true;
    return false;
}

void CollectButtons(TGuiElement* element, std::vector<std::string>& out) {
    for (TControl* control : *element->GetChildren()) {
        if (!control || control->IsHidden()) continue;
        if (dynamic_cast<TSimpleButton*>(control) && control->GetEnabled()) {
            std::string name = control->GetControlName().GetData();
            if (!name.empty() && name.find(' ') == std::string::npos && !IsLeftAlone(name)) out.push_back(name);
        }
        CollectButtons(control, out);
    }
}

// The entities in play, by ID.
std::vector<TEntity*> EntitiesInPlay() {
    std::map<uint32_t, TEntity*> byID;
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (entity->IsInGame() && !entity->IsDestroyed() && entity->GetClump()) byID[entity->GetEntityID()] = entity;
    });
    std::vector<TEntity*> out;
    for (const auto& [id, entity] : byID) out.push_back(entity);
    return out;
}

std::string Point(float x, float y, float z) {
    char text[96];
    std::snprintf(text, sizeof text, "point %.2f %.2f %.2f", double(x), double(y), double(z));
    return text;
}

// The view goes to the point first, as the player would scroll there.
std::string LookAt(float x, float y) {
    char text[64];
    std::snprintf(text, sizeof text, "type Goto %.2f %.2f", double(x), double(y));
    return text;
}

} // namespace

std::vector<std::string> ShownButtonNames() {
    std::vector<std::string> out;
    TWorldGuiController* controller = GetGameGuiController();
    if (!controller) return out;
    // In the main menu a player on the island goes back to it.
    TFrontEndDialogs& frontEnd = GetFrontEndDialogs();
    if (frontEnd.MainMenu && !frontEnd.MainMenu->IsHidden() && frontEnd.MainMenu->IsVisible()) return {"Return"};
    TGuiElement::TChildren dialogs = *controller->GetChildren();
    for (TControl* dialog : dialogs)
        if (dialog && !dialog->IsHidden() && dialog->IsVisible()) CollectButtons(dialog, out);
    return out;
}

std::vector<TMoveLine> TRandomPlayer::DrawMove(int first) {
    std::vector<TMoveLine> out;
    // After a right click, a button of the menu it opened most often.
    const int kind = mMenuOpened && Below(3) != 0 ? 60 : Below(100);
    mMenuOpened = false;
    if (kind < 22)
        ClickEntity(first, 0, out);
    else if (kind < 36)
        ClickEntity(first, 1, out);
    else if (kind < 48)
        ClickGround(first, false, out);
    else if (kind < 54)
        ClickGround(first, true, out);
    else if (kind < 80) {
        if (!ClickControl(first, out)) PressKey(first, out);
    } else if (kind < 89)
        PressKey(first, out);
    else if (kind < 96)
        UseAbility(first, out);
    else
        TurnCamera(first, out);
    return out;
}

void TRandomPlayer::ClickEntity(int first, int button, std::vector<TMoveLine>& out) {
    std::vector<TEntity*> entities = EntitiesInPlay();
    if (entities.empty()) return;
    TEntity* entity = entities[size_t(Below(int(entities.size())))];
    const TVector3& at = entity->GetPosition();
    const std::string id = std::to_string(entity->GetEntityID());
    const std::string pressed = "button " + std::to_string(button);
    out.push_back({first, LookAt(at.x, at.y)});
    out.push_back({first + 3, "point " + id});
    out.push_back({first + 4, pressed + " down"});
    out.push_back({first + 5, pressed + " up"});
    mMenuOpened = button == 1;
}

void TRandomPlayer::ClickGround(int first, bool drag, std::vector<TMoveLine>& out) {
    std::vector<TEntity*> entities = EntitiesInPlay();
    if (entities.empty()) return;
    const TVector3& near = entities[size_t(Below(int(entities.size())))]->GetPosition();
    // Whole tiles: a tile's middle is on the even metres.
    auto tile = [&](float around) { return float(2 * (int(around / 2.0f) + Below(9) - 4)); };
    const float x = tile(near.x), y = tile(near.y);
    // The floor, or the squares' height that painting and links aim at.
    const float z = Below(2) ? 0.0f : 3.0f;
    out.push_back({first, LookAt(x, y)});
    out.push_back({first + 3, Point(x, y, z)});
    if (!drag) {
        const int button = Below(3) == 0 ? 1 : 0;
        out.push_back({first + 4, "button " + std::to_string(button) + " down"});
        out.push_back({first + 5, "button " + std::to_string(button) + " up"});
        mMenuOpened = button == 1;
        return;
    }
    out.push_back({first + 4, "button 0 down"});
    const float x2 = x + float(2 * (Below(5) - 2)), y2 = y + float(2 * (Below(5) - 2));
    out.push_back({first + 6, Point(x2, y2, z)});
    out.push_back({first + 8, Point(x2, y2, z)});
    out.push_back({first + 9, "button 0 up"});
}

bool TRandomPlayer::ClickControl(int first, std::vector<TMoveLine>& out) {
    std::vector<std::string> names = ShownButtonNames();
    if (names.empty()) return false;
    out.push_back({first, "click " + names[size_t(Below(int(names.size())))]});
    return true;
}

void TRandomPlayer::PressKey(int first, std::vector<TMoveLine>& out) {
    // The game's shortcuts a player has (the debug set is off): object
    // moves and deletion, the henchmen's abilities and cycling, the
    // screens, pause, quick save and quick load, and the keys the dialogs
    // answer.
    static const char* const kKeys[] = {"M",     "Delete", "F",      "Return", "Z",      "X",        "C", "Tab",
                                        "F1",    "F3",     "F4",     "F5",     "F6",     "F9",       "P", "Escape",
                                        "Space", "Ctrl+S", "Ctrl+Q", "Ctrl+C", "Ctrl+L", "Shift+Tab"};
    const std::string key = kKeys[Below(int(std::size(kKeys)))];
    const size_t plus = key.find('+');
    if (plus == std::string::npos) {
        out.push_back({first, "key " + key + " down"});
        out.push_back({first + 2, "key " + key + " up"});
        return;
    }
    const std::string modifier = key.substr(0, plus), main = key.substr(plus + 1);
    out.push_back({first, "key " + modifier + " down"});
    out.push_back({first + 2, "key " + main + " down"});
    out.push_back({first + 4, "key " + main + " up"});
    out.push_back({first + 6, "key " + modifier + " up"});
}

void TRandomPlayer::UseAbility(int first, std::vector<TMoveLine>& out) {
    std::vector<TEntity*> henchmen, entities = EntitiesInPlay();
    // The player's own: another side's henchmen take no orders from him.
    TPlayer* local = GetGameSession() ? GetGameSession()->GetLocalPlayer() : nullptr;
    for (TEntity* entity : entities)
        if (entity->IsKindOf(ET_Henchman) && entity->GetPlayer() == local) henchmen.push_back(entity);
    if (henchmen.empty() || entities.empty()) return;
    // The henchman is selected by a click, its ability key pressed, and the
    // ability's target (an entity or the ground beside it) clicked.
    TEntity* henchman = henchmen[size_t(Below(int(henchmen.size())))];
    const TVector3& at = henchman->GetPosition();
    out.push_back({first, LookAt(at.x, at.y)});
    if (Below(2)) {
        out.push_back({first + 3, "point " + std::to_string(henchman->GetEntityID())});
        out.push_back({first + 4, "button 0 down"});
        out.push_back({first + 5, "button 0 up"});
    } else {
        // The next henchman by the keyboard, as the player cycles them.
        out.push_back({first + 3, "key Tab down"});
        out.push_back({first + 4, "key Tab up"});
    }
    static const char* const kAbilityKeys[] = {"Z", "X", "C"};
    const std::string key = kAbilityKeys[Below(3)];
    out.push_back({first + 6, "key " + key + " down"});
    out.push_back({first + 7, "key " + key + " up"});
    TEntity* target = entities[size_t(Below(int(entities.size())))];
    const TVector3& to = target->GetPosition();
    out.push_back({first + 8, LookAt(to.x, to.y)});
    out.push_back({first + 11, Below(3) ? "point " + std::to_string(target->GetEntityID())
                                        : Point(to.x + float(Below(5) - 2), to.y + float(Below(5) - 2), 0.0f)});
    // The targeting state takes its target from the right button; the left
    // one cancels it.
    out.push_back({first + 12, "button 1 down"});
    out.push_back({first + 13, "button 1 up"});
    // Without a targeting state (no henchman selected, no ability ready) the
    // right click opens the world's menu.
    mMenuOpened = true;
}

void TRandomPlayer::TurnCamera(int first, std::vector<TMoveLine>& out) {
    if (Below(2)) {
        out.push_back({first, "wheel " + std::to_string(Below(2) ? 1 : -1)});
        return;
    }
    out.push_back({first, "button 2 down"});
    out.push_back({first + 2, "move " + std::to_string(Below(81) - 40) + " 0"});
    out.push_back({first + 4, "button 2 up"});
}

} // namespace playcheck
