#pragma once
// Helpers of the trap, sensor and insect tests: a 16 x 16 open grid, trap,
// sensor and character descriptions from text, a sound library that records
// what was played, an effect sprite layer, and frames stepped on a frozen
// clock.
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/EntSensor.h"
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/TrapBehaviour.h"
#include "DravexGame/Entities/TrapNetwork.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/GameAudioTestSupport.h"
#include "DravexGame/Tests/SpriteLayerTestSupport.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Tests/EffectTestSupport.h"

#include <algorithm>
#include <optional>

namespace traptest {

using namespace enttest;

constexpr uint32_t kWalker = 3001;

class TTrapFixture : public TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        GetWorldGrid().Reset();
        GetWorldGrid().CreateGrid(16, 16);
        SetGameAudioSound(&mSound);
        mLayer.emplace(EffectSpriteLayer);
        AddDescription(kWalker, "Character", "ObjName=Walker\n---\nHealth=40\nLoyalty=40\n");
    }
    void TearDown() override {
        ShutdownEffectInterface(); // the prototypes a test added, and its effects
        TEntityFixture::TearDown();
        GetWorldGrid().Reset();
        mLayer.reset();
        SetGameAudioSound(nullptr);
    }
    // A trap description: the object block, then the trap keys.
    TEntTrapDescription* TrapDescription(uint32_t id, const std::string& trapKeys) {
        return static_cast<TEntTrapDescription*>(
            AddDescription(id, "Trap", "ObjName=Trap\n---\n---\n---\n" + trapKeys));
    }
    TEntSensorDescription* SensorDescription(uint32_t id, const std::string& sensorKeys) {
        return static_cast<TEntSensorDescription*>(
            AddDescription(id, "Sensor", "ObjName=Sensor\n---\n---\n---\n" + sensorKeys));
    }
    template <class T>
    T* MakeInGame(uint32_t descriptionID, const TVector3& position) {
        auto* entity = dynamic_cast<T*>(Make(descriptionID, position));
        if (entity) entity->AddToGame(nullptr);
        return entity;
    }
    // A walker in the grid's entity buckets, where the traps look for victims.
    TEntCharacter* Walker(const TVector3& position) {
        TEntCharacter* walker = MakeInGame<TEntCharacter>(kWalker, position);
        if (walker) walker->UpdateGridBuckets();
        return walker;
    }
    // How many times the sound of that name was played.
    int Played(const char* name) const {
        return int(std::count(mSound.mPlayed.begin(), mSound.mPlayed.end(), TResource::StrToID(name)));
    }
    // One frame of the given length for each entity.
    void Frame(std::initializer_list<TEntity*> entities, double seconds = 1.0 / 30.0) {
        mClock.Step(seconds);
        for (TEntity* entity : entities) entity->Process();
    }
    std::string SaveText(TEntity* entity) {
        TTextSink sink;
        entity->Save(sink.Filter());
        return sink.Text();
    }
    TGameTimeStepper mClock;
    TRecordingSound mSound;
    // The level's effect layer; a test that builds the level's own effect
    // resources lets it go first.
    std::optional<effecttest::TScopedSpriteLayer> mLayer;
};

} // namespace traptest
