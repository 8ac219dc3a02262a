#pragma once
// TExplosion: the fire emitter of explosions. A burst of flames from the
// centre in the first frame, arms of flames thrown outwards after a short
// delay, and a blast that spreads over up to iSquaresToFill grid squares
// chosen at Setup (rays from the centre stopped by walls and shut doors,
// then growth from the squares reached). One square burns a frame: who
// stands there takes damage (the first square all of it, later ones less),
// chokes or is thrown back, and three flames land on it. Flames bounce off
// floors and ceilings and are pushed back from the walls of a local 20 x 20
// grid around the centre.
#include "DravexGame/Visuals/EmitterEffects/FirePhysics.h"
#include "TarnBase/General/ConsoleVar.h"

#include <cstdint>
#include <vector>

class TGridTile;

class TExplosionParameters : public TFirePhysicsParameters {
    DECLARE_CLASS_ID(TExplosionParameters)

public:
    int32_t iCentreParticles = 5;
    int32_t iArms = 0;
    float fArmAngleDeviation = 1.0f;
    int32_t iParticlesPerArm = 12;
    int32_t iSquaresToFill = 0;
    float fArmEjectDelay = 0.1f;
    float fRepulseRange = 1.0f;
    float fVertRepluseAcceleration = 20.0f;
    float fHorzRepluseAcceleration = 25.0f;
    TVector3 xyzSpawnPositionDeviation{0.25f, 0.25f, 0.25f};
    TVector2 minmaxSpawnInitialEnergy{9.0f, 11.0f};
    float fSpawnEnergyLoss = 9.0f;
    TVector2 minmaxSpawnInitialSpeed{2.0f, 3.0f};
    float fSpawnSpeedDeviation = 1.0f;
    TVector2 minmaxSpawnInitialSize{0.5f, 1.0f};
    TVector2 minmaxSpawnSizeChange{0.2f, 0.5f};
    TVector3 xyzArmPositionDeviation{0.5f, 0.5f, 0.5f};
    TVector2 minmaxArmInitialEnergy{10.0f, 12.0f};
    float fArmEnergyLoss = 6.0f;
    TVector2 minmaxArmInitialSpeed{2.0f, 3.0f};
    float fArmSpeedDeviation = 2.0f;
    TVector2 minmaxArmInitialSize{0.5f, 1.0f};
    TVector2 minmaxArmSizeChange{0.2f, 0.5f};
    float fDamage = 10.0f;
    uint32_t eDamageScale = 0; // 0: knock-back instead of choking

protected:
    void RegisterParameters() override;
};

class TExplosion : public TFirePhysics {
    DECLARE_CLASS_ID(TExplosion)

public:
    static constexpr int32_t kGridSize = 20;

    struct TCell {
        float floor = 0.0f;
        float ceiling = 0.0f;
        bool blocked = false;
        TVector3 centre{0.0f, 0.0f, 0.0f};
        bool reached = false;
    };

    TExplosion();

    void Setup() override;
    // In place of Setup, for the blast of a saved game: it goes on from its
    // start time (game seconds), burnt squares burnt already, with the
    // squares it had still to burn, the next one first.
    void Resume(float startTime, int32_t burnt, const std::vector<TGridTile*>& squaresLeft);
    void Process() override;
    void Draw(TSpriteFactory3D& batch) override;

    bool m_bArmsPending = true;
    bool m_bFirstFrame = true;
    TExplosionParameters* m_pExplosionParameters = nullptr; // m_pParameters
    std::vector<TGridTile*> m_BurntSquares;                 // in the order reached
    int32_t m_iBurntCursor = 0;
    int32_t m_iBurntCount = 0;
    float m_fStartTime = 0.0f;
    int32_t m_iOriginColumn = 0;
    int32_t m_iOriginRow = 0;
    TCell m_Cells[kGridSize * kGridSize]; // row by row

protected:
    ~TExplosion() override = default;
    // Squares not yet burnt: a blast stopped early (its effect went) burns
    // them all, one a frame, before it ends.
    bool HasWorkLeft() const override {
        return m_pExplosionParameters && m_iBurntCursor < int32_t(m_BurntSquares.size());
    }

private:
    TCell* CellAt(int32_t column, int32_t row);
    void BuildGrid(int32_t column, int32_t row);
    void ChooseSquares(int32_t column, int32_t row);
    bool Reach(int32_t column, int32_t row);
    void ThrowCentreFlames();
    void BurnNextSquare();
    void DamageSquare(TGridTile* tile, float fraction);
    void ThrowArms();
    void ThrowArm(const TVector3& direction);
    void PushFlame(TFireParticle& particle, float dt);
    void PushAlongAxis(TFireParticle& particle, int axis, int32_t column, int32_t row, float dt);
};

extern TCVar<bool> DF_ShowBurntSquares;
