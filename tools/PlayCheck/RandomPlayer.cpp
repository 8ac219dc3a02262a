// The random player's moves.
#include "tools/PlayCheck/RandomPlayer.h"
#include "tools/PlayCheck/RandomPlayerDetail.h"

#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/Dialogs/Frontend/FrontEndDialogs.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace playcheck {

namespace {

bool gAimedMoves = false;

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

std::string Tile(float at) { return std::to_string(int(at / 2.0f)); }

} // namespace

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

// The entities in play that are of the type.
std::vector<TEntity*> EntitiesOfType(int32_t type) {
    std::vector<TEntity*> out;
    for (TEntity* entity : EntitiesInPlay())
        if (entity->IsKindOf(type)) out.push_back(entity);
    return out;
}

TPlayer* LocalPlayer() { return GetGameSession() ? GetGameSession()->GetLocalPlayer() : nullptr; }

void SetAimedMoves(bool on) { gAimedMoves = on; }

std::vector<std::string> ShownButtonNames() {
    std::vector<std::string> out;
    TWorldGuiController* controller = GetGameGuiController();
    if (!controller) return out;
    // In the main menu a player on the island goes back to it; one who has
    // left the tutorial starts it again.
    TFrontEndDialogs& frontEnd = GetFrontEndDialogs();
    if (frontEnd.MainMenu && !frontEnd.MainMenu->IsHidden() && frontEnd.MainMenu->IsVisible())
        return {IsLevelInPlay() ? "Return" : "Tutorial"};
    // The mouse reaches only the control that holds the modal focus (a
    // front-end screen over the level, a message box, a tutorial's box that
    // holds the game until it is answered): there the player presses its
    // buttons.
    if (TControl* modal = controller->GetModalFocus()) {
        if (!modal->IsHidden() && modal->IsVisible()) CollectButtons(modal, out);
        return out;
    }
    TGuiElement::TChildren dialogs = *controller->GetChildren();
    for (TControl* dialog : dialogs)
        if (dialog && !dialog->IsHidden() && dialog->IsVisible()) CollectButtons(dialog, out);
    return out;
}

std::vector<TMoveLine> TRandomPlayer::DrawMove(int first) {
    std::vector<TMoveLine> out;
    if (gAimedMoves) NoteScenes(first);
    if (!mPlaceAt.empty()) {
        PlaceChosenItem(first, out);
        if (!out.empty() || !mPlaceAt.empty()) return out;
    }
    // A tutorial is left now and then, and started again from the main menu;
    // not while a branch is written, whose loaded game would start another.
    if (!mBranchOpen && InTutorial() && Below(50) == 0) {
        LeaveTutorial(first, out);
        return out;
    }
    // An ability of the player's henchmen none has used yet is drawn apart
    // from the aimed moves' share too: a run is short beside the two dozen
    // abilities of an island of every kind, and the screens the random
    // clicks open hide the world from many aimed moves.
    if (gAimedMoves && !mMenuOpened && IsWorldTargeted() && Below(8) == 0 && UseTrainedAbility(first, out, true))
        return out;
    // So is the word to kill a lock-up cell's prisoner, and a body bag
    // taken off a freezer rack: the raiders free the prisoner within the
    // first hundred frames, and among the aimed moves the bag was seldom
    // drawn before a run ended.
    if (gAimedMoves && !mMenuOpened && IsWorldShown() && Below(4) == 0 &&
        ((IsLockUpKillWanted() && KillInLockUp(first, out)) || (IsBodyBagStored() && SendBodyBag(first, out))))
        return out;
    // And a thief carrying his bag chased, a digger set up to turn disloyal:
    // the thieves leave with their bags, and the theft order opens only
    // every half a minute of the game's time.
    if (gAimedMoves && !mMenuOpened && IsWorldShown() && Below(6) == 0 && IsThiefMoveWanted() && ThiefMove(first, out))
        return out;
    if (gAimedMoves && !mMenuOpened && Below(5) == 0) {
        AimedMove(first, out);
        if (!out.empty()) return out;
    }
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
    // Each thing is pointed at once the view has come to it.
    TEntity* henchman = henchmen[size_t(Below(int(henchmen.size())))];
    const TVector3& at = henchman->GetPosition();
    const int picked = first + kViewSettles, aimed = picked + 6 + kViewSettles;
    out.push_back({first, LookAt(at.x, at.y)});
    if (Below(2)) {
        out.push_back({picked, "point " + std::to_string(henchman->GetEntityID())});
        out.push_back({picked + 1, "button 0 down"});
        out.push_back({picked + 2, "button 0 up"});
    } else {
        // The next henchman by the keyboard, as the player cycles them.
        out.push_back({picked, "key Tab down"});
        out.push_back({picked + 1, "key Tab up"});
    }
    static const char* const kAbilityKeys[] = {"Z", "X", "C"};
    const std::string key = kAbilityKeys[Below(3)];
    out.push_back({picked + 3, "key " + key + " down"});
    out.push_back({picked + 4, "key " + key + " up"});
    TEntity* target = entities[size_t(Below(int(entities.size())))];
    const TVector3& to = target->GetPosition();
    out.push_back({picked + 6, LookAt(to.x, to.y)});
    out.push_back({aimed, Below(3) ? "point " + std::to_string(target->GetEntityID())
                                   : Point(to.x + float(Below(5) - 2), to.y + float(Below(5) - 2), 0.0f)});
    // The targeting state takes its target from the right button; the left
    // one cancels it.
    out.push_back({aimed + 1, "button 1 down"});
    out.push_back({aimed + 2, "button 1 up"});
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

namespace playcheck {

// A screen, a menu or a mode the random clicks opened hides the world from
// the aimed moves that click in it: Escape goes back one step (a screen
// closed, a menu or a targeting mode left), as a player does. Not over a
// box that holds the input (its buttons answer it), nor in a tutorial,
// where Escape asks to leave it.
void TRandomPlayer::BackToWorld(int first, std::vector<TMoveLine>& out) {
    TWorldGuiController* controller = GetGameGuiController();
    TFrontEndDialogs& frontEnd = GetFrontEndDialogs();
    if (!controller || controller->GetModalFocus() || InTutorial() ||
        (frontEnd.MainMenu && !frontEnd.MainMenu->IsHidden()))
        return;
    out.push_back({first, "key Escape down"});
    out.push_back({first + 2, "key Escape up"});
}

void TRandomPlayer::AimedMove(int first, std::vector<TMoveLine>& out) {
    bool played = true;
    // The view a Goto sends flies only while the game plays: in a game the
    // player paused (P) the things aimed at stayed off the screen. He takes
    // the pause off first; while the game holds itself paused (a screen
    // closing), he waits.
    const TGameTimer& timer = GetGameTimer();
    HasTransferBegun();
    if (timer.IsGamePaused()) return;
    if (timer.IsPlayerPaused() && IsWorldShown() && !InTutorial()) {
        out.push_back({first, "key P down"});
        out.push_back({first + 2, "key P up"});
        return;
    }
    // A mission holding minions at a depot's spawn point waits only so long:
    // the depot is sold first, most times; where a depot may be sold, one is
    // asked for often.
    if (IsDepotToBurn() && Below(2) == 0) {
        BurnGatheringDepot(first, out);
        return;
    }
    if (IsWorldShown() && IsMissionDepotForSale() && Below(3) != 0) {
        SellDepot(first, out);
        return;
    }
    if (IsMissionWanted() && Below(3) == 0) {
        SendSomeAbroad(first, out);
        return;
    }
    // The raiders free a lock-up cell's prisoner before long: the player's
    // word to kill him comes early, most times it can.
    if (IsWorldShown() && IsLockUpKillWanted() && Below(3) == 0) {
        KillInLockUp(first, out);
        return;
    }
    // Losses abroad wait in the world's event log: the world map is opened
    // to replay them now and then.
    if (IsWorldShown() && AreLossesWaiting() && Below(4) == 0) {
        OpenWorldMap(first, out);
        return;
    }
    // Agents on the island with no tag yet: one of the agents there is
    // tagged, one time in three (a captive, a body bag and a super agent's
    // fight come of it).
    if (IsWorldShown() && IsTagWanted() && Below(3) == 0 && TagAgent(first, out)) return;
    // A super agent whose ability has not been at work yet lands where it
    // fits, one time in two.
    if (Below(2) == 0 && SuperAgentWhereAbilityFits(first, out)) return;
    // Agents come ashore through a spawn point of a kind none has arrived by
    // yet, one time in four.
    if (Below(4) == 0 && ComeAshore(first, out)) return;
    // An ability no henchman has used yet is drawn first, three times in four.
    if (IsWorldTargeted() && Below(4) != 0 && UseTrainedAbility(first, out, true)) return;
    // In the run's last quarter (not before kTransferFrom) the island
    // transfer is drawn early, once a run: a run otherwise seldom comes to it.
    if (first >= mTransferFrom && Below(8) == 0 && TransferIsland(first, out)) return;
    const int kind = Below(72);
    // The moves below aim at the world: over a screen or a menu the world
    // is not shown to click. Each is drawn three times as often as one
    // above: each waits for its own moment; the crawl, the object moved,
    // the occupied room deleted and the agent tagged six times as often, as
    // few other moves start what they do.
    if (kind >= 12 && !IsWorldShown()) {
        BackToWorld(first, out);
        return;
    }
    switch (kind < 12 ? kind : kind < 57 ? 12 + (kind - 12) / 3 : kind < 66 ? 24 + (kind - 57) / 3 : 27) {
    case 12: played = SellDepot(first, out); break;
    case 13: played = DeleteCrowdedRoom(first, out); break;
    case 14: played = EmptyOrFillRack(first, out); break;
    case 15: played = PlaceFromMenu(first, out); break;
    case 16: played = DestroyWhileBuilt(first, out); break;
    case 17: played = LinkDevices(first, out); break;
    case 18: played = UseTrainedAbility(first, out); break;
    case 19: played = SendToTorture(first, out); break;
    case 20: played = AssaultArmed(first, out); break;
    case 21: played = AgentsOntoSensor(first, out); break;
    case 22: played = HistoryUnderBox(first, out); break;
    case 23: played = CollapseInUse(first, out); break;
    case 24: played = CrawlAtHatch(first, out); break;
    case 25: played = MovePlacedObject(first, out); break;
    case 26: played = DeleteRoomWithOccupants(first, out); break;
    case 27: played = TagAgent(first, out); break;
    case 7:
    case 8:
    case 9:
    case 10:
        // The menus open over the world alone.
        if (IsWorldShown())
            ContextOrder(first, out);
        else
            BackToWorld(first, out);
        break;
    case 11:
        // The transfer carries the base away, and what the rest of a run
        // would play with: late in a run, once.
        if (first >= mTransferFrom) played = TransferIsland(first, out);
        break;
    case 0: CallAgents(first, out); break;
    case 1: AimAbility(first, out); break;
    case 2:
        // The object is clicked in the world, which a screen hides.
        if (IsWorldShown())
            SellInUse(first, out);
        else
            BackToWorld(first, out);
        break;
    case 3: SendToSensor(first, out); break;
    case 4: MenuUnderCharacter(first, out); break;
    case 5: OpenWorldMap(first, out); break;
    default: SendSomeAbroad(first, out); break;
    }
    // A move that found nothing to aim at left no lines: a random one follows.
    if (!played) out.clear();
}

bool TRandomPlayer::InTutorial() { return IsLevelInPlay() && HasWorldGrid() && GetWorldGrid().IsTutorialLevel(); }

// The question whether to leave the tutorial (Escape) asked and answered:
// yes goes back to the main menu, whose tutorial button the next moves
// press; no plays on.
void TRandomPlayer::LeaveTutorial(int first, std::vector<TMoveLine>& out) {
    out.push_back({first, "key Escape down"});
    out.push_back({first + 2, "key Escape up"});
    out.push_back({first + 6, Below(3) ? "click YesButton" : "click NoButton"});
}

// The world map's screen by the bar's button; the next move most often
// clicks one of its buttons.
void TRandomPlayer::OpenWorldMap(int first, std::vector<TMoveLine>& out) {
    out.push_back({first, "click World"});
    mMenuOpened = true;
}

// An agent group of a purpose (investigate, retrieve, sabotage, assault),
// now and then led by a super agent or called by the agency, lands beside
// a trap, a sensor or an object: on that square itself, by the console's
// developer switch that lands Add's agents there rather than at a spawn
// point on the beach (set for the call alone), so that their first steps
// cross a sensor there and set off the traps linked to it.
void TRandomPlayer::CallAgents(int first, std::vector<TMoveLine>& out) {
    if (Below(6) == 0) {
        out.push_back({first, "type SuperAgentCall on"});
        return;
    }
    std::vector<TEntity*> near = EntitiesOfType(ET_Trap);
    for (int32_t type : {ET_Sensor, ET_Object})
        if (near.empty() || Below(3) == 0) near = EntitiesOfType(type);
    if (near.empty()) return;
    const TVector3& at = near[size_t(Below(int(near.size())))]->GetPosition();
    static const char kPurposes[] = "irsa";
    const int agent = Below(3) == 0 ? 710 + Below(5) : 700;
    const int group = Below(2) ? 1500 : 14400;
    out.push_back({first, LookAt(at.x, at.y)});
    out.push_back({first + 2, "type DF_AddInstant 1"});
    out.push_back({first + 3, "type Add " + std::to_string(1 + Below(3)) + " " + std::to_string(agent) + " " +
                                  std::to_string(group) + " " + kPurposes[Below(4)] + " " + Tile(at.x) + " " +
                                  Tile(at.y)});
    out.push_back({first + 4, "type DF_AddInstant 0"});
}

// A henchman's ability on another side's character: the henchman clicked,
// the key pressed, the agent right-clicked.
void TRandomPlayer::AimAbility(int first, std::vector<TMoveLine>& out) {
    TPlayer* local = LocalPlayer();
    std::vector<TEntity*> henchmen, targets;
    for (TEntity* entity : EntitiesOfType(ET_Character)) {
        if (entity->IsKindOf(ET_Henchman) && entity->GetPlayer() == local) henchmen.push_back(entity);
        if (entity->GetPlayer() != local) targets.push_back(entity);
    }
    if (henchmen.empty() || targets.empty()) return;
    TEntity* henchman = henchmen[size_t(Below(int(henchmen.size())))];
    TEntity* target = targets[size_t(Below(int(targets.size())))];
    const TVector3& at = henchman->GetPosition();
    const TVector3& to = target->GetPosition();
    static const char* const kAbilityKeys[] = {"Z", "X", "C"};
    const std::string key = kAbilityKeys[Below(3)];
    // Each is pointed at once the view has come to him: 3 frames after a
    // Goto, the henchman and his target were often still off the screen.
    const int picked = first + kViewSettles, aimed = picked + 5 + kViewSettles;
    out.push_back({first, LookAt(at.x, at.y)});
    out.push_back({picked, "point " + std::to_string(henchman->GetEntityID())});
    out.push_back({picked + 1, "button 0 down"});
    out.push_back({picked + 2, "button 0 up"});
    out.push_back({picked + 3, "key " + key + " down"});
    out.push_back({picked + 4, "key " + key + " up"});
    out.push_back({picked + 5, LookAt(to.x, to.y)});
    out.push_back({aimed, "point " + std::to_string(target->GetEntityID())});
    out.push_back({aimed + 1, "button 1 down"});
    out.push_back({aimed + 2, "button 1 up"});
    mMenuOpened = true;
}

// An object a character is using (or a crate) clicked and sold.
void TRandomPlayer::SellInUse(int first, std::vector<TMoveLine>& out) {
    std::vector<TEntity*> busy;
    for (TEntity* entity : EntitiesOfType(ET_Object))
        if (static_cast<TEntObject*>(entity)->IsInUse()) busy.push_back(entity);
    if (busy.empty()) busy = EntitiesOfType(ET_Item);
    if (busy.empty()) return;
    SelectAndDelete(first, busy[size_t(Below(int(busy.size())))], out);
}

// A thing clicked and the Delete key pressed: a placed object is sold, a
// blueprint taken away.
void TRandomPlayer::SelectAndDelete(int first, const TEntity* thing, std::vector<TMoveLine>& out) {
    const TVector3& at = thing->GetPosition();
    out.push_back({first, LookAt(at.x, at.y)});
    out.push_back({first + 3, "point " + std::to_string(thing->GetEntityID())});
    Press(first + 4, "point " + std::to_string(thing->GetEntityID()), 0, out);
    out.push_back({first + 6, "key Delete down"});
    out.push_back({first + 7, "key Delete up"});
}

// One of the player's minions selected, then the ground just past a sensor
// or a trap right-clicked: the minion walks there over it.
void TRandomPlayer::SendToSensor(int first, std::vector<TMoveLine>& out) {
    TPlayer* local = LocalPlayer();
    std::vector<TEntity*> minions;
    for (TEntity* entity : EntitiesOfType(ET_Minion))
        if (entity->GetPlayer() == local) minions.push_back(entity);
    std::vector<TEntity*> goals = EntitiesOfType(Below(2) ? ET_Sensor : ET_Trap);
    if (minions.empty() || goals.empty()) return;
    TEntity* minion = minions[size_t(Below(int(minions.size())))];
    const TVector3& at = minion->GetPosition();
    const TVector3& to = goals[size_t(Below(int(goals.size())))]->GetPosition();
    // A sensor or trap standing on its square is the square's occupant, and
    // a right click there opens its menu: the minion is sent to the square
    // beyond it, as seen from him, and crosses it on his way.
    const bool across = std::fabs(to.x - at.x) > std::fabs(to.y - at.y);
    const float beyondX = to.x + (across ? (to.x > at.x ? 2.0f : -2.0f) : 0.0f);
    const float beyondY = to.y + (across ? 0.0f : (to.y > at.y ? 2.0f : -2.0f));
    const int picked = first + kViewSettles, aimed = picked + 3 + kViewSettles;
    out.push_back({first, LookAt(at.x, at.y)});
    out.push_back({picked, "point " + std::to_string(minion->GetEntityID())});
    out.push_back({picked + 1, "button 0 down"});
    out.push_back({picked + 2, "button 0 up"});
    out.push_back({picked + 3, LookAt(beyondX, beyondY)});
    out.push_back({aimed, Point(beyondX, beyondY, 0.0f)});
    out.push_back({aimed + 1, "button 1 down"});
    out.push_back({aimed + 2, "button 1 up"});
    mMenuOpened = true;
}

// The ground under a character right-clicked: in a room, the room's menu
// (its deletion among its buttons) with the character inside.
void TRandomPlayer::MenuUnderCharacter(int first, std::vector<TMoveLine>& out) {
    std::vector<TEntity*> characters = EntitiesOfType(ET_Character);
    if (characters.empty()) return;
    const TVector3& at = characters[size_t(Below(int(characters.size())))]->GetPosition();
    out.push_back({first, LookAt(at.x, at.y)});
    out.push_back({first + 3, Point(at.x, at.y, 0.0f)});
    out.push_back({first + 4, "button 1 down"});
    out.push_back({first + 5, "button 1 up"});
    mMenuOpened = true;
}

void TRandomPlayer::NoteScenes(int frame) {
    NoteOrders(frame);
    NoteAbilities(frame);
    NoteThefts(frame);
    // A paused game cannot be saved for a branch: a scene is noted in a
    // frame that plays time, which a branch taken there can continue.
    const TGameTimer& timer = GetGameTimer();
    if (timer.IsPaused() || timer.GetFrameStep() == TTime::Zero) return;
    std::vector<std::string> scenes;
    for (TEntity* entity : EntitiesOfType(ET_Object)) {
        // Named by description ID: a kind's short name may hold spaces.
        const TEntityDescription* description = entity->GetDescription();
        const std::string name = description ? std::to_string(description->GetDescriptionID()) : "0";
        if (auto* trap = dynamic_cast<TEntTrap*>(entity)) {
            if (trap->GetTrapPhase() == TrapPhaseAttack) scenes.push_back("attack:" + name);
        } else if (auto* cell = dynamic_cast<TEntHoldingCell*>(entity)) {
            if (cell->GetIncomingPrisoner()) scenes.push_back("prisoner-brought");
        } else if (static_cast<TEntObject*>(entity)->IsInUse()) {
            scenes.push_back("in-use:" + name);
        }
    }
    HolderScenes(scenes);
    MissionScenes(scenes);
    CaveScenes(scenes);
    AbilityScenes(scenes);
    RuleScenes(scenes);
    PlacingScenes(scenes);
    AbroadScenes(scenes);
    TagScenes(scenes);
    ArrivalScenes(scenes);
    TheftScenes(scenes);
    for (const std::string& scene : scenes) {
        if (std::find(mScenesSeen.begin(), mScenesSeen.end(), scene) != mScenesSeen.end()) continue;
        mScenesSeen.push_back(scene);
        std::printf("scene %d %s\n", frame, scene.c_str());
    }
}

// Half the time a minion the world's rolls may lose, to a region an agency
// hunts in; else any minion, anywhere.
void TRandomPlayer::SendSomeAbroad(int first, std::vector<TMoveLine>& out) {
    if (!(Below(2) && SendToHunt(first, out))) SendAbroad(first, out);
}

// A minion of the base asked for by a region of the world map.
void TRandomPlayer::SendAbroad(int first, std::vector<TMoveLine>& out) {
    static const int kMinions[] = {100, 102, 103, 104, 106, 107};
    out.push_back({first, "type WorldDomRequestMinion " + std::to_string(kMinions[Below(6)]) + " " +
                              std::to_string(50000 + Below(20))});
}

} // namespace playcheck
