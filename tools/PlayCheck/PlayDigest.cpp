// The frame digest and its comparison.
#include "tools/PlayCheck/PlayDigest.h"

#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/EntityAction.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Scripts/Objectives.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/GridGeometry.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/WorldMap/LawAgency.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace playcheck {

namespace {

long Centimetres(float metres) { return std::lround(double(metres) * 100.0); }

std::string Hundredths(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(value));
    return text;
}

// An item a character carries stands in its carrier's hand: its place is
// the carrier's, compared on the carrier's own line (where a restarted move
// may take it elsewhere), and the item is known by who carries it. The
// carrier's key as the entity keys name it, by ID when the branch point
// knew it, else by description.
std::string CarrierOf(TEntity* entity, uint32_t firstNewID) {
    auto* item = dynamic_cast<TEntItem*>(entity);
    TEntity* carrier = item ? item->GetCarrier() : nullptr;
    if (!dynamic_cast<TEntCharacter*>(carrier)) return "";
    if (carrier->GetEntityID() < firstNewID) return "E" + std::to_string(carrier->GetEntityID());
    return "N" + std::to_string(carrier->GetDescription() ? carrier->GetDescription()->GetDescriptionID() : 0);
}

// The fields every entity has, then those of its kind.
void WriteEntity(std::ostream& out, TEntity* entity, uint32_t firstNewID) {
    const TVector3& at = entity->GetPosition();
    const uint32_t description = entity->GetDescription() ? entity->GetDescription()->GetDescriptionID() : 0;
    out << " class=" << entity->GetEntityType() << '/' << description;
    if (const std::string carrier = CarrierOf(entity, firstNewID); !carrier.empty())
        out << " carrier=" << carrier;
    else
        out << " tile=" << WorldToCell(at.x) << ',' << WorldToCell(at.y) << " pos=" << Centimetres(at.x) << ','
            << Centimetres(at.y) << ',' << Centimetres(at.z);
    out << " ingame=" << entity->IsInGame();
    if (auto* block = dynamic_cast<TEntBuildingBlock*>(entity)) {
        out << " health=" << Hundredths(block->GetHealth()) << " scales=";
        for (int i = 0; i < TEntBuildingBlock::kAttributeCount; ++i)
            out << (i ? "," : "") << Hundredths(block->GetScale(i));
    }
    if (auto* character = dynamic_cast<TEntCharacter*>(entity)) {
        TCEntityAction* head = character->GetCurrentAction();
        const bool dead = character->IsIncapacitated() && character->GetIncapacitatingScale() == kScaleHealth;
        out << " dead=" << dead << " unconscious=" << !character->IsConscious()
            << " incapacitated=" << (character->IsIncapacitated() ? character->GetIncapacitatingScale() : -1)
            << " action=" << (head ? head->GetType() : -1);
    }
    if (auto* minion = dynamic_cast<TEntMinion*>(entity)) {
        TMinionOrder* order = minion->GetOrder();
        out << " order=" << (order ? order->GetOrderType() : -1);
        if (order) out << " stage=\"" << order->GetStatusText(minion).GetData() << '"';
    }
    if (auto* henchman = dynamic_cast<TEntHenchman*>(entity)) out << " evil=" << Hundredths(henchman->GetEvilPoints());
    if (auto* room = dynamic_cast<TEntRoom*>(entity))
        out << " room=" << room->GetRoomType() << " tiles=" << room->GetTiles().size()
            << " deleting=" << room->IsDeletionPending();
    if (auto* site = dynamic_cast<TEntBuildOrder*>(entity))
        out << " phase=" << site->GetBuildPhase() << " paused=" << site->IsPaused()
            << " status=" << site->GetGraphicalStatus();
}

void WritePlayer(std::ostream& out, int frame, int index, TPlayer* player) {
    out << frame << " P" << index << " money=" << player->GetCash() << " notoriety=" << GetTotalNotoriety();
    if (TResearchManager* research = player->GetResearch())
        out << " research=" << research->GetResearchCards().size() << '/' << research->GetUnlockedDescIDs().size()
            << '/' << research->GetSuggestions().size();
    out << '\n';
    if (TObjectiveList* objectives = player->GetObjectives()) {
        out << frame << " O" << index << " objectives=";
        for (const TObjective& objective : objectives->GetObjectives())
            out << objective.mID << ':' << objective.mStatus << ';';
        out << '\n';
    }
}

// A wall or rock at its full health is the level's tile and nothing more:
// the large islands have thousands. A damaged one is written.
bool IsUntouchedScenery(TEntity* entity) {
    auto* block = dynamic_cast<TEntBuildingBlock*>(entity);
    return entity->GetEntityType() == ET_Scenery && block && block->GetHealth() >= block->GetAttributeMax(0);
}

// The key of an entity: its ID when the level file keeps it; the entities
// a load makes afresh (the grid's walls, the rooms, ...) take new IDs, and
// are known by their class and place instead, numbered when several share
// one.
std::string EntityKey(TEntity* entity, uint32_t firstNewID, const std::set<uint32_t>& kept,
                      std::map<std::string, int>& shared) {
    const uint32_t description = entity->GetDescription() ? entity->GetDescription()->GetDescriptionID() : 0;
    // Made since the branch point: the two runs number their new entities
    // from their own counters, so they are known by description and order.
    if (entity->GetEntityID() >= firstNewID) {
        const std::string key = "N" + std::to_string(description);
        return key + "#" + std::to_string(shared[key]++);
    }
    // One the load made afresh that the level file keeps since (a pooled
    // spawn point placed) has its ID from each run's counter.
    if (entity->ShouldSave() && kept.count(entity->GetEntityID())) return "E" + std::to_string(entity->GetEntityID());
    const TVector3& at = entity->GetPosition();
    std::string key = "G" + std::to_string(description) + "@" + std::to_string(Centimetres(at.x)) + "," +
                      std::to_string(Centimetres(at.y)) + "," + std::to_string(Centimetres(at.z));
    return key + "#" + std::to_string(shared[key]++);
}

} // namespace

// The generator's next outputs, drawn from a copy.
static uint32_t GeneratorMark(TMTRand generator) { return generator.iRand32() ^ (generator.iRand32() << 1); }

std::set<uint32_t> KeptEntityIDs() {
    std::set<uint32_t> kept;
    EntityHashTable.ForEach([&kept](TEntity* entity) {
        if (!entity->IsDestroyed() && entity->ShouldSave()) kept.insert(entity->GetEntityID());
    });
    return kept;
}

void WriteFrameDigest(std::ostream& out, int frame, uint32_t firstNewID, const std::set<uint32_t>& kept) {
    // Some status texts are drawn at random: the look leaves the game's
    // generator as it found it, so that the digest does not steer the play.
    const TMTRand generator = GetGameRandom();
    struct TGiveBack {
        const TMTRand& mHeld;
        ~TGiveBack() { GetGameRandom() = mHeld; }
    } giveBack{generator};
    std::map<uint32_t, TEntity*> entities;
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (!entity->IsDestroyed()) entities[entity->GetEntityID()] = entity;
    });
    std::map<std::string, int> shared;
    for (const auto& [id, entity] : entities) {
        if (IsUntouchedScenery(entity)) continue;
        out << frame << ' ' << EntityKey(entity, firstNewID, kept, shared);
        WriteEntity(out, entity, firstNewID);
        out << '\n';
    }
    const TGameTimer& timer = GetGameTimer();
    // Whether the game is paused and the step the last frame played, in
    // milliseconds (at the branch point the saved game plays and the loaded
    // one waits for game mode), and a mark of the game
    // generator's state: a branch that draws more or fewer numbers than
    // the other shows here first.
    out << frame << " C";
    if (frame > 0) out << " paused=" << timer.IsPaused() << " step=" << timer.GetFrameStep().GetValue() / 1000;
    out << " random=" << GeneratorMark(generator) << '\n';
    if (TGameSession* session = GetGameSession()) {
        int index = 0;
        for (TPlayer* player : session->GetPlayers())
            if (player) WritePlayer(out, frame, index++, player);
    }
}

const std::vector<TExclusion>& GetExclusions() {
    // A move or turn at the head of a character's queue is started again
    // after a load: its route is planned afresh through the planning queue,
    // which takes frames, where the saved game walked on.
    static const char* const kRestartedMoves = " 0 1 2 20 ";
    static const char* const kRestartedMoveReason =
        "a character whose head action at the branch point is MoveTo, MoveNoChecks, TurnToFace or "
        "MoveToScriptedWaypoint starts it again after the load (ResolveAfterLoad, RestartAfterLoad true), "
        "its route planned afresh: its place and head action may differ";
    static const std::vector<TExclusion> exclusions = {
        {"", "pos", kRestartedMoves, kRestartedMoveReason},
        {"", "tile", kRestartedMoves, kRestartedMoveReason},
        {"", "action", kRestartedMoves, kRestartedMoveReason},
        {"27/", "pos", "",
         "an agent group stands where its leader stands (its frame's third step): a leader's restarted "
         "move (above) moves it"},
        {"27/", "tile", "", "as its place"},
        {"51/", "present", "",
         "the world-map table makes one entity of each act-of-infamy description it lacks when it is built "
         "(Populate): a game loaded from the front end builds it as it loads, a game that never "
         "showed the world map has not"},
        {"45/", "present", "",
         "the tag manager is never saved: the first tag icon makes it and it stays after the last one goes, "
         "so a game loaded with no tag icon has none until one comes"},
    };
    return exclusions;
}

namespace {

// frame -> key -> the line's fields
using TFrames = std::map<int, std::map<std::string, std::string>>;

TFrames ReadDigest(const std::string& path) {
    TFrames frames;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        int frame = 0;
        std::string key;
        if (!(words >> frame >> key)) continue;
        std::string rest;
        std::getline(words, rest);
        frames[frame][key] = rest;
    }
    return frames;
}

// The fields of a line, by name, in order ("name=value", a quoted value
// may hold spaces).
std::vector<std::pair<std::string, std::string>> SplitFields(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> fields;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        size_t equals = text.find('=', at);
        if (equals == std::string::npos) break;
        size_t end = equals + 1;
        if (end < text.size() && text[end] == '"')
            end = text.find('"', end + 1) == std::string::npos ? text.size() : text.find('"', end + 1) + 1;
        else
            end = text.find(' ', end) == std::string::npos ? text.size() : text.find(' ', end);
        fields.emplace_back(text.substr(at, equals - at), text.substr(equals + 1, end - equals - 1));
        at = end;
    }
    return fields;
}

std::string FieldOf(const std::string& fields, const char* name) {
    for (const auto& [field, value] : SplitFields(fields))
        if (field == name) return value;
    return "";
}

// headAction: the entity's head action at the branch point ("" unknown).
bool IsExcluded(const std::string& classValue, const std::string& field, const std::string& headAction) {
    for (const TExclusion& exclusion : GetExclusions()) {
        if (classValue.rfind(exclusion.mClass, 0) != 0 || field != exclusion.mField) continue;
        if (!*exclusion.mHeadActions) return true;
        if (!headAction.empty() &&
            std::string(exclusion.mHeadActions).find(" " + headAction + " ") != std::string::npos)
            return true;
    }
    return false;
}

// The first field of the key that differs (not excluded), or empty.
std::string DifferingField(const std::string& a, const std::string& b, const std::string& headAction) {
    const std::string classValue = FieldOf(a, "class");
    auto fieldsA = SplitFields(a), fieldsB = SplitFields(b);
    std::map<std::string, std::string> byName(fieldsB.begin(), fieldsB.end());
    std::map<std::string, std::string> byNameA(fieldsA.begin(), fieldsA.end());
    for (const auto& [field, value] : fieldsA) {
        if (IsExcluded(classValue, field, headAction)) continue;
        auto other = byName.find(field);
        const std::string valueB = other == byName.end() ? "(none)" : other->second;
        if (valueB != value) return field + ": A " + value + ", B " + valueB;
    }
    for (const auto& [field, value] : fieldsB)
        if (!IsExcluded(classValue, field, headAction) && !byNameA.count(field))
            return field + ": A (none), B " + value;
    return "";
}

} // namespace

namespace {

// The differences of one frame, each "key (class c), field: A a, B b".
std::vector<std::string> FrameDifferences(const std::map<std::string, std::string>& keysA,
                                          const std::map<std::string, std::string>& keysB,
                                          const std::map<std::string, std::string>& branchPoint) {
    std::map<std::string, std::pair<const std::string*, const std::string*>> keys;
    for (const auto& [key, fields] : keysA) keys[key].first = &fields;
    for (const auto& [key, fields] : keysB) keys[key].second = &fields;
    std::vector<std::string> out;
    for (const auto& [key, pair] : keys) {
        std::string what;
        const std::string& known = pair.first ? *pair.first : *pair.second;
        const std::string kind = FieldOf(known, "class");
        if (!pair.first || !pair.second) {
            if (!IsExcluded(kind, "present", "")) what = std::string("present only in ") + (pair.first ? "A" : "B");
        } else {
            auto start = branchPoint.find(key);
            what = DifferingField(*pair.first, *pair.second,
                                  start == branchPoint.end() ? "" : FieldOf(start->second, "action"));
        }
        if (!what.empty()) out.push_back(key + (kind.empty() ? "" : " (class " + kind + ")") + ", " + what);
    }
    return out;
}

} // namespace

std::string FirstDigestDifference(const std::string& pathA, const std::string& pathB, int* frameOut) {
    const TFrames a = ReadDigest(pathA), b = ReadDigest(pathB);
    if (a.empty()) return "A has no digest";
    for (const auto& [frame, keysA] : a) {
        auto other = b.find(frame);
        if (frameOut) *frameOut = frame;
        if (other == b.end()) return "frame " + std::to_string(frame) + ", B has no digest (it stopped before)";
        const std::vector<std::string> differences = FrameDifferences(keysA, other->second, a.begin()->second);
        if (differences.empty()) continue;
        // The first, and the others of that frame, a few by name.
        std::string text = "frame " + std::to_string(frame) + ", " + differences[0];
        if (differences.size() > 1)
            text += "\n  and " + std::to_string(differences.size() - 1) + " more in that frame:";
        for (size_t i = 1; i < differences.size() && i <= 8; ++i) text += "\n    " + differences[i];
        return text;
    }
    return "";
}

} // namespace playcheck
