#pragma once
// Helpers of the action tests: an open 16 x 16 grid with a depot, a walker and a bench with
// three Working slots, a game clock stepped by hand, records in memory.
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/World/WorldLayout.h"

#include <string>
#include <vector>

namespace acttest {

using namespace enttest;

inline constexpr uint32_t kBench = 5100;
inline constexpr uint32_t kWalker = 5101;

// Three Working slots; slot 2's hotspot stands at (1, 0) of the object,
// facing along +x.
inline std::string BenchText(const char* capability = "") {
    return std::string("Hotspot\nHotspotName=Hot0\nHotspotPosition=0,1,0\n"
                       "Hotspot\nHotspotName=Hot1\nHotspotPosition=0,-1,0\n"
                       "Hotspot\nHotspotName=Hot2\nHotspotPosition=1,0,0\nHotspotOrientation=0.7071068,0,0,0.7071068\n"
                       "---\nHealth=10\n---\n---\nNumInteractionSlots=3\n"
                       "InteractionReason=Working\nHotspotName=Hot0\n"
                       "InteractionReason=Working\nHotspotName=Hot1\n"
                       "InteractionReason=Working\nHotspotName=Hot2\n") +
           capability;
}

class TCharacterActionFixture : public TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        OpenGrid(16, 16);
        AddDescription(kWalker, "Character", "---\nHealth=10\nLoyalty=10\nSmarts=10\nAttention=10\nEndurance=10\n");
    }
    void TearDown() override {
        TEntityFixture::TearDown();
        ReleaseWorldGrid();
    }
    TEntObject* Bench(const TVector3& at, const char* capability = "", uint32_t id = kBench) {
        if (!FindEntityDescription(id)) AddDescription(id, "Object", BenchText(capability));
        auto* bench = static_cast<TEntObject*>(Make(id, at));
        bench->AddToGame(Player(1));
        return bench;
    }
    TEntCharacter* Walker(const TVector3& at) {
        auto* walker = static_cast<TEntCharacter*>(Make(kWalker, at));
        walker->AddToGame(Player(1));
        return walker;
    }
    static std::string SaveTextOf(TEntity* entity) {
        TTextSink sink;
        entity->Save(sink.Filter());
        return sink.Text();
    }
    static void LoadTextInto(TEntity* entity, const std::string& text) {
        TTextSource source(text);
        entity->Load(source.Filter());
        entity->PostLoad();
    }
    static std::vector<int32_t> Types(TEntCharacter* character) {
        std::vector<int32_t> types;
        for (TCEntityAction* action : character->GetActionQueue().GetActions()) types.push_back(action->GetType());
        return types;
    }
    // Runs frames until the queue is empty (or the frames run out).
    void RunQueue(TEntCharacter* character, int frames = 600) {
        for (int i = 0; i < frames && character->HasActions(); ++i) {
            mClock.Step(1.0 / 30.0);
            character->Process();
        }
    }
    TGameTimeStepper mClock;
};

} // namespace acttest
