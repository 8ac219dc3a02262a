/*
 * Runs, draws and budgets the particle emitters of a level. Process thins or culls emitters by the
 * totals the previous Draw left, clears those totals and runs the emitters; Draw then sorts by
 * distance, marks which emitters are in view, measures each one it draws and sums the new totals.
 * The visibility flags and statistics written by Draw are thus the input of the next Process, so
 * the two need to alternate. Emitters are reached through two lists: the task children, put in
 * priority order when the limits are exceeded, and m_Emitters, put in distance order for drawing.
 */
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"

#include "Middleware/Granny/Granny.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "Platform/Tracewell/Tracewell.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/General/Runtime/Task.h"

#include <algorithm>

#define PARTICLE_EMITTER_HEADER "Visuals/EmitterEffects/ParticleEmitter"

IMPLEMENT_CLASS_ID(TParticleStats)
IMPLEMENT_CLASS_DERIVATION_1(TParticleStats, TParameters, PARTICLE_EMITTER_HEADER)
IMPLEMENT_ABSTRACT_CLASS_ID(TParticleEmitterParameters)
IMPLEMENT_CLASS_DERIVATION_1(TParticleEmitterParameters, TParameters, PARTICLE_EMITTER_HEADER)
IMPLEMENT_ABSTRACT_CLASS_ID(TParticleEmitterBase)
IMPLEMENT_CLASS_DERIVATION_1(TParticleEmitterBase, TDynamicTask, PARTICLE_EMITTER_HEADER)
IMPLEMENT_CLASS_ID(TParticleSystemManager)
IMPLEMENT_CLASS_DERIVATION_1(TParticleSystemManager, TDynamicTaskManager, PARTICLE_EMITTER_HEADER)

TParticleSystemManager* ParticleSystemManager = nullptr;
TMTRand ParticleCullRandom = [] {
    TMTRand random;
    random.SetSeed(5489u);
    return random;
}();

namespace {

// At this level AllowParticle lets about one new particle in four through: 32 / 8 = 4, and 4 * r
// stays below 65536 for r under 16384.
constexpr uint32_t kHiddenCullLevel = 32;
// No level is raised from here on. A visible emitter at 127 can still step to 129, but 128 / 8 and
// 129 / 8 are both 16, so thinning ends at about one particle in sixteen.
constexpr uint32_t kLargestCullLevel = 128;

// Not owned. Remembered from creation so that DestroyParticleSystemManager can take the manager
// out of the same list, which has to exist until then.
TTaskList* g_ParticleTaskList = nullptr;

} // namespace

// ---- TParticleStats ---------------------------------------------------------------

void TParticleStats::RegisterParameters() {
    RegisterParameter("ScreenArea", ScreenArea);
    RegisterParameter("Particles", Particles);
    RegisterParameter("SpritesIssued", SpritesIssued);
    RegisterParameter("SpritesDrawn", SpritesDrawn);
    RegisterParameter("DrawTime", DrawTime);
}

void TParticleStats::Clear() {
    ScreenArea = 0.0f;
    Particles = SpritesDrawn = SpritesIssued = 0;
    DrawTime = 0.0f;
}

void TParticleStats::Add(const TParticleStats& other) {
    ScreenArea += other.ScreenArea;
    Particles += other.Particles;
    SpritesDrawn += other.SpritesDrawn;
    SpritesIssued += other.SpritesIssued;
    DrawTime += other.DrawTime;
}

// The comparison is strict, so a figure equal to its limit still passes: with a Particles limit of
// 1024, 1024 is within it and 1025 is over.
bool TParticleStats::IsOver(const TParticleStats& limits) const {
    return ScreenArea > limits.ScreenArea || Particles > limits.Particles || SpritesDrawn > limits.SpritesDrawn ||
           SpritesIssued > limits.SpritesIssued || DrawTime > limits.DrawTime;
}

// ---- TParticleEmitterBase -----------------------------------------------------------

TParticleEmitterBase::TParticleEmitterBase(TParticleSystemManager& manager)
    : TDynamicTask(manager), m_pManager(&manager) {}

TString TParticleEmitterBase::GetInstanceName() {
    return TString().SPrintf("%s[%3.1f,%3.1f,%3.1f]", TTask::GetInstanceName().GetData(), double(m_vPosition.x),
                             double(m_vPosition.y), double(m_vPosition.z));
}

// Lifts an earlier stop so that AllowParticle can grant particles again; the cull flag and level
// are left to the manager's limiting pass.
void TParticleEmitterBase::Restart() {
    TDynamicTask::Restart();
    m_bStopped = false;
}

// Shrinks the box to a point and zeroes the particle count together, so that the count equals the
// number of AddToBounds calls since.
void TParticleEmitterBase::ResetBounds() {
    m_vBoundsMin = m_vBoundsMax = m_vPosition;
    m_Stats.Particles = 0;
}

// Grows the box by a cube of half-width radius around p. The emitter's own position stays inside:
// at x = 10, with a particle at 12 and radius 0.5, x runs from 10 to 12.5.
void TParticleEmitterBase::AddToBounds(const TVector3& p, float radius) {
    m_vBoundsMin.x = std::min(m_vBoundsMin.x, p.x - radius);
    m_vBoundsMin.y = std::min(m_vBoundsMin.y, p.y - radius);
    m_vBoundsMin.z = std::min(m_vBoundsMin.z, p.z - radius);
    m_vBoundsMax.x = std::max(m_vBoundsMax.x, p.x + radius);
    m_vBoundsMax.y = std::max(m_vBoundsMax.y, p.y + radius);
    m_vBoundsMax.z = std::max(m_vBoundsMax.z, p.z + radius);
    ++m_Stats.Particles;
}

void TParticleEmitterBase::TakeParameters(std::unique_ptr<TParticleEmitterParameters> parameters) {
    m_pOwnParameters = std::move(parameters);
    // Taken from the member, because the argument is empty after the move. A set owned before is
    // destroyed by then.
    m_pParameters = m_pOwnParameters.get();
}

bool TParticleEmitterBase::AllowParticle() {
    if (m_bStopped || m_bCulled) return false;
    const uint32_t r = ParticleCullRandom.iRand32() & 0xFFFF;
    // Level / 8 is the thinning factor in whole steps. Levels 1 to 15 give 0 or 1 and pass each
    // draw, since r is at most 65535; 16 gives 2 and passes r below 32768, about half; 24 gives 3,
    // about a third.
    return uint64_t(m_uCullLevel / 8) * r < 65536u;
}

// ---- TParticleSystemManager ---------------------------------------------------------

TParticleSystemManager::TParticleSystemManager(int32_t maxParticles) : m_iMaxParticles(maxParticles) {
    m_pBatch = new TSpriteFactory3D(maxParticles, 0);
    // Defaults until LoadParticleLimits replaces them; a manager for 4096 particles starts with
    // limits of 1024 live particles and 2048 sprites.
    m_Limits.ScreenArea = 250.0f;
    m_Limits.Particles = maxParticles / 4;
    m_Limits.SpritesDrawn = maxParticles / 2;
    m_Limits.SpritesIssued = maxParticles / 2;
    m_Limits.DrawTime = 0.01f;
    ParticleCullRandom.SetSeed(uint32_t(GetTickCount()));
}

TParticleSystemManager::~TParticleSystemManager() {
    DestroyAll();
    SetWorld(nullptr);
    m_pBatch->Release();
}

// Moves the batch from one world to another; null just takes it out. The world is not owned and
// has to exist until the next call, which removes the batch from it.
void TParticleSystemManager::SetWorld(T2DWorld* world) {
    if (m_pWorld) m_pWorld->RemoveObject(m_pBatch);
    m_pWorld = world;
    if (m_pWorld) m_pWorld->AddObject(m_pBatch);
}

void TParticleSystemManager::TaskCreated(TDynamicTask* task) {
    // Each emitter keeps the manager alive: an effect may hold its emitter
    // past the level's tear-down.
    AddRef();
    // Called while the emitter is still being built (and below, while it is
    // being destroyed): only its address is taken, its one base being the task.
    m_Emitters.push_back(reinterpret_cast<TParticleEmitterBase*>(task));
    TDynamicTaskManager::TaskCreated(task);
}

void TParticleSystemManager::TaskDestroyed(TDynamicTask* task) {
    auto* emitter = reinterpret_cast<TParticleEmitterBase*>(task);
    m_Emitters.erase(std::remove(m_Emitters.begin(), m_Emitters.end(), emitter), m_Emitters.end());
    TDynamicTaskManager::TaskDestroyed(task);
    // Comes last, because it gives back the reference from TaskCreated and may delete the manager;
    // no member can be touched afterwards.
    Release();
}

// Limiting reads the totals of the last Draw, so they are cleared after it; the coming Draw then
// sums from zero.
void TParticleSystemManager::Process() {
    LimitEmitters();
    m_Totals.Clear();
    TDynamicTaskManager::Process();
}

void TParticleSystemManager::LimitEmitters() {
    auto emitterAt = [this](size_t i) { return static_cast<TParticleEmitterBase*>(mChildren[i]); };
    // Within the limits nothing stays culled, and visible emitters recover one level per pass.
    // From 32 it takes 17 passes to reach 15, where thinning no longer refuses a particle.
    if (!m_Totals.IsOver(m_Limits)) {
        for (size_t i = 0; i < mChildren.size(); ++i) {
            TParticleEmitterBase* emitter = emitterAt(i);
            emitter->m_bCulled = false;
            if (!emitter->m_bVisible)
                emitter->m_uCullLevel = kHiddenCullLevel;
            else if (emitter->m_uCullLevel > 1)
                --emitter->m_uCullLevel;
        }
        return;
    }
    // The walk below needs equal priorities side by side. Order inside a group does not matter, as
    // its members are judged together, so an unstable sort will do.
    std::sort(mChildren.begin(), mChildren.end(), [](TTask* a, TTask* b) {
        return static_cast<TParticleEmitterBase*>(a)->m_fPriority < static_cast<TParticleEmitterBase*>(b)->m_fPriority;
    });
    // Counted again from the emitters' last measurements, most important group first, to find the
    // group that crosses the limits.
    m_Totals.Clear();
    size_t first = 0;
    while (first < mChildren.size()) {
        size_t end = first;
        const float priority = emitterAt(first)->m_fPriority;
        while (end < mChildren.size() && emitterAt(end)->m_fPriority == priority) ++end;
        for (size_t i = first; i < end; ++i) {
            TParticleEmitterBase* emitter = emitterAt(i);
            emitter->m_bCulled = false;
            if (emitter->m_bVisible) {
                m_Totals.Add(emitter->m_Stats);
                if (emitter->m_uCullLevel > 1) --emitter->m_uCullLevel;
            } else {
                emitter->m_uCullLevel = kHiddenCullLevel;
            }
        }
        if (m_Totals.IsOver(m_Limits)) {
            // This group is thinned, everything after it culled.
            for (size_t i = first; i < end; ++i) {
                TParticleEmitterBase* emitter = emitterAt(i);
                // Visible members rise by one level net, having lost one above: 15 goes to 14,
                // then 16, which halves their new particles. Hidden ones were just set to 32, so
                // they end at 33 each time.
                if (emitter->m_uCullLevel < kLargestCullLevel) emitter->m_uCullLevel += emitter->m_bVisible ? 2 : 1;
            }
            for (size_t i = end; i < mChildren.size(); ++i) {
                // Culling stops new particles through AllowParticle; Draw still draws the emitter
                // if it is in view. The hidden level makes emission resume thinned, not in full,
                // once the cull is lifted.
                emitterAt(i)->m_bCulled = true;
                emitterAt(i)->m_uCullLevel = kHiddenCullLevel;
            }
            return;
        }
        first = end;
    }
}

TCamera* TParticleSystemManager::GetCamera() const { return m_pWorld ? m_pWorld->GetCamera() : nullptr; }

bool TParticleSystemManager::IsEmitterVisible(const TParticleEmitterBase& emitter) const {
    TCamera* camera = m_pWorld ? m_pWorld->GetCamera() : nullptr;
    // Without a camera nothing can be ruled out, so the answer is yes. Draw checks for finished
    // emitters itself before asking.
    if (emitter.IsFinished() || !camera) return true;
    // The box is out of view when all eight corners lie outside one plane of
    // the view volume.
    const TMatrix4& m = camera->GetViewProjection();
    int outside[6] = {0, 0, 0, 0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
        const TVector3 p((corner & 1) ? emitter.m_vBoundsMax.x : emitter.m_vBoundsMin.x,
                         (corner & 2) ? emitter.m_vBoundsMax.y : emitter.m_vBoundsMin.y,
                         (corner & 4) ? emitter.m_vBoundsMax.z : emitter.m_vBoundsMin.z);
        float clip[4];
        // A row vector times the matrix, with the translation in row 3. The results are compared
        // with clip[3] instead of being divided by it, which would flip signs for corners behind
        // the camera.
        for (int j = 0; j < 4; ++j) clip[j] = p.x * m[0][j] + p.y * m[1][j] + p.z * m[2][j] + m[3][j];
        outside[0] += clip[0] < -clip[3];
        outside[1] += clip[0] > clip[3];
        outside[2] += clip[1] < -clip[3];
        outside[3] += clip[1] > clip[3];
        // Depth runs from 0 to w, unlike x and y, which run from -w to w.
        outside[4] += clip[2] < 0.0f;
        outside[5] += clip[2] > clip[3];
    }
    // Corners outside different planes prove nothing, so a box that surrounds the view counts as
    // visible. The test errs that way: some boxes near the edges pass though no part of them
    // shows.
    for (int plane = 0; plane < 6; ++plane)
        if (outside[plane] == 8) return false;
    return true;
}

void TParticleSystemManager::Draw() {
    TCamera* camera = m_pWorld ? m_pWorld->GetCamera() : nullptr;
    TVector3 eye(0.0f, 0.0f, 0.0f);
    if (camera) {
        const TMatrix4& placement = camera->GetTransform();
        eye = TVector3(placement[3][0], placement[3][1], placement[3][2]);
    }
    for (TParticleEmitterBase* emitter : m_Emitters) {
        const TVector3 d(emitter->m_vPosition.x - eye.x, emitter->m_vPosition.y - eye.y,
                         emitter->m_vPosition.z - eye.z);
        emitter->m_fDistanceSq = d.x * d.x + d.y * d.y + d.z * d.z;
    }
    // Far to near, so that nearer particles blend over farther ones. Stability keeps emitters at
    // equal distance in the same order from frame to frame.
    std::stable_sort(m_Emitters.begin(), m_Emitters.end(),
                     [](const auto* a, const auto* b) { return a->m_fDistanceSq > b->m_fDistanceSq; });
    m_pBatch->SetCamera(camera);
    for (TParticleEmitterBase* emitter : m_Emitters) {
        if (emitter->IsFinished() || !IsEmitterVisible(*emitter)) {
            // The next limiting pass reads this flag: it puts hidden emitters at level 32 and
            // leaves their outdated statistics out of its count.
            emitter->m_bVisible = false;
            continue;
        }
        emitter->m_bVisible = true;
        // The renderer's counters run on across emitters, so one emitter's share is the difference
        // around its Draw.
        const int32_t issued = TBaseSpriteFactory::ms_iTotalSpritesIssued;
        const int32_t drawn = TBaseSpriteFactory::ms_iTotalSpritesDrawn;
        const float area = TBaseSpriteFactory::ms_fTotalScreenArea;
        granny_system_clock start, end;
        GrannyGetSystemSeconds(&start);
        emitter->Draw(*m_pBatch);
        GrannyGetSystemSeconds(&end);
        TParticleStats& stats = emitter->m_Stats;
        stats.DrawTime = GrannyGetSecondsElapsed(&start, &end);
        stats.SpritesIssued = TBaseSpriteFactory::ms_iTotalSpritesIssued - issued;
        stats.SpritesDrawn = TBaseSpriteFactory::ms_iTotalSpritesDrawn - drawn;
        stats.ScreenArea = TBaseSpriteFactory::ms_fTotalScreenArea - area;
        if (stats.SpritesIssued < 0 || stats.SpritesDrawn < 0 || stats.ScreenArea < 0.0f) {
            // The renderer's counters were reset meanwhile.
            TBaseSpriteFactory::ms_iTotalSpritesIssued = TBaseSpriteFactory::ms_iTotalSpritesDrawn = 0;
            TBaseSpriteFactory::ms_fTotalScreenArea = 0.0f;
            // The differences are meaningless for this frame and count as zero; the emitter's draw
            // time and particle count still enter the totals.
            stats.SpritesIssued = stats.SpritesDrawn = 0;
            stats.ScreenArea = 0.0f;
        }
        m_Totals.Add(stats);
    }
}

// ---- The level's manager ------------------------------------------------------------

void CreateParticleSystemManager(TTaskList* gameTaskList, T2DWorld* world, const char* limitsFile) {
    DestroyParticleSystemManager();
    ParticleSystemManager = new TParticleSystemManager(4096);
    ParticleSystemManager->SetWorld(world);
    // Has to follow the assignment of the global, since LoadParticleLimits works on that and fails
    // while it is null.
    if (limitsFile) LoadParticleLimits(limitsFile);
    g_ParticleTaskList = gameTaskList;
    if (g_ParticleTaskList) g_ParticleTaskList->AddChild(ParticleSystemManager);
}

void DestroyParticleSystemManager() {
    TParticleSystemManager* manager = ParticleSystemManager;
    if (!manager) return;
    // Cleared before the teardown, so that code run by it finds no manager and a nested call
    // returns at once.
    ParticleSystemManager = nullptr;
    manager->DestroyAll();
    if (g_ParticleTaskList) g_ParticleTaskList->RemoveChild(manager);
    g_ParticleTaskList = nullptr;
    manager->Release();
}

bool LoadParticleLimits(const char* fileName) {
    if (!ParticleSystemManager) return false;
    // Read into a copy, so that a file failing part-way cannot leave the limits half changed.
    TParticleStats read(ParticleSystemManager->m_Limits);
    if (!read.LoadAscii(fileName)) {
        TracewellDebugPrintf("Particle limits: \"%s\" could not be read; the limits stay as they were\n", fileName);
        return false;
    }
    ParticleSystemManager->m_Limits = read;
    TracewellDebugPrintf("Particle limits from %s: ScreenArea=%g Particles=%d SpritesIssued=%d SpritesDrawn=%d "
                         "DrawTime=%g\n",
                         fileName, double(read.ScreenArea), int(read.Particles), int(read.SpritesIssued),
                         int(read.SpritesDrawn), double(read.DrawTime));
    return true;
}
