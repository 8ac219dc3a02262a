#pragma once
// The particle system: every emitter is a dynamic task of the one
// TParticleSystemManager, which runs them once a game frame, draws them far
// first into one shared 3D sprite batch, and keeps their cost inside the
// limits of a TParticleStats record (read from a ".psl" file): when the last
// frame's totals are over, emitters of the least importance (highest
// priority value) are thinned (their cull level rises) or culled.
#include "TarnBase/General/Runtime/DynamicTask.h"
#include "TarnBase/General/Runtime/Parameters.h"
#include "TarnBase/Maths/RandomMersenne.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <memory>
#include <vector>

class T2DWorld;
class TCamera;
class TParticleSystemManager;
class TSpriteFactory3D;

// One frame's cost: of an emitter, the manager's totals, or its limits.
class TParticleStats : public TParameters {
    DECLARE_CLASS_ID(TParticleStats)

public:
    TParticleStats() = default;
    TParticleStats(const TParticleStats&) = default;
    TParticleStats& operator=(const TParticleStats&) = default;

    void Clear();
    void Add(const TParticleStats& other);
    // Over the limits in any of the five figures.
    bool IsOver(const TParticleStats& limits) const;

    float ScreenArea = 0.0f;
    int32_t Particles = 0;
    int32_t SpritesDrawn = 0;
    int32_t SpritesIssued = 0;
    float DrawTime = 0.0f; // seconds

protected:
    void RegisterParameters() override;
};

// The base of every emitter parameter class.
class TParticleEmitterParameters : public TParameters {
    DECLARE_CLASS_ID(TParticleEmitterParameters)

protected:
    void RegisterParameters() override {}
};

class TParticleEmitterBase : public TDynamicTask {
    DECLARE_CLASS_ID(TParticleEmitterBase)

public:
    explicit TParticleEmitterBase(TParticleSystemManager& manager);

    TString GetInstanceName() override;
    void Restart() override;

    virtual void Setup() = 0;
    virtual void SetPosition(const TVector3& position) { m_vPosition = position; }
    virtual void SetDirection(const TVector3& direction) { m_vDirection = direction; }
    virtual void Draw(TSpriteFactory3D& batch) = 0;

    // The box around the live particles, rebuilt each Process: reset to the
    // emitter's position, then one call per live particle.
    void ResetBounds();
    void AddToBounds(const TVector3& position, float radius);
    // Whether a new particle may be made (stopped, culled and thinned
    // emitters make fewer or none).
    bool AllowParticle();
    // Reads its own parameter set from now on, kept as long as the emitter:
    // the one who made the set may go before the emitter ends.
    void TakeParameters(std::unique_ptr<TParticleEmitterParameters> parameters);

    TParticleEmitterParameters* m_pParameters = nullptr; // not owned, unless it is m_pOwnParameters
    TParticleSystemManager* m_pManager;
    TVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    TVector3 m_vDirection{0.0f, 0.0f, 1.0f};
    TVector3 m_vBoundsMin{0.0f, 0.0f, 0.0f};
    TVector3 m_vBoundsMax{0.0f, 0.0f, 0.0f};
    float m_fIntensity = 1.0f;
    bool m_bStopped = false;
    float m_fDistanceSq = 0.0f;
    float m_fPriority = 100.0f; // lower values come first
    bool m_bVisible = false;
    bool m_bCulled = false;
    TParticleStats m_Stats;
    uint32_t m_uCullLevel = 1;

protected:
    ~TParticleEmitterBase() override = default;

private:
    std::unique_ptr<TParticleEmitterParameters> m_pOwnParameters;
};

class TParticleSystemManager : public TDynamicTaskManager {
    DECLARE_CLASS_ID(TParticleSystemManager)

public:
    explicit TParticleSystemManager(int32_t maxParticles = 5000);
    ~TParticleSystemManager() override;

    void SetWorld(T2DWorld* world);
    // The limiting pass, then the emitters.
    void Process() override;
    // Every emitter far first into the batch, measuring each.
    void Draw();
    bool IsEmitterVisible(const TParticleEmitterBase& emitter) const;
    // The camera of the world drawn into, or null.
    TCamera* GetCamera() const;

    const std::vector<TParticleEmitterBase*>& GetEmitters() const { return m_Emitters; }
    TSpriteFactory3D* GetBatch() const { return m_pBatch; }
    int32_t GetMaxParticles() const { return m_iMaxParticles; }

    TParticleStats m_Limits;
    TParticleStats m_Totals;

protected:
    void TaskCreated(TDynamicTask* task) override;
    void TaskDestroyed(TDynamicTask* task) override;

private:
    void LimitEmitters();

    std::vector<TParticleEmitterBase*> m_Emitters;
    T2DWorld* m_pWorld = nullptr;
    TSpriteFactory3D* m_pBatch = nullptr;
    int32_t m_iMaxParticles;
};

// The game's manager; null outside a level. It lives on while an emitter
// made for it exists.
extern TParticleSystemManager* ParticleSystemManager;
// Decides AllowParticle's draws; reseeded from the tick count by each new
// manager.
extern TMTRand ParticleCullRandom;

// The level's manager: 4096 particles, drawn into the world, limits from the
// ".psl" file, run by the task list. A manager left from before goes first.
void CreateParticleSystemManager(TTaskList* gameTaskList, T2DWorld* world, const char* limitsFile);
void DestroyParticleSystemManager();
// The limits from a ".psl" file; false (the limits kept) when it cannot be read.
bool LoadParticleLimits(const char* fileName);
