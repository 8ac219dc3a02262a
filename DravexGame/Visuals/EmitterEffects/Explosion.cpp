/*
 * Burns an explosion outward from one tile, a square at a time, and throws flames that keep to the
 * open squares around it. Setup copies the surrounding world into a small grid of cells centred on
 * the blast, then lists the squares to burn from the centre outwards. Process works through that
 * list, doing a little less damage at each square, and throws the centre flames and the arms once
 * each. The same cells steer the flames before TFirePhysics processes them, so the grid must exist
 * before the first Process. Resume replaces Setup when part of the list has already burnt.
 */
#include "DravexGame/Visuals/EmitterEffects/Explosion.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/EntDoor.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/World/GridGeometry.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>

#define EXPLOSION_HEADER "Visuals/EmitterEffects/Explosion"

IMPLEMENT_CLASS_ID(TExplosionParameters)
IMPLEMENT_CLASS_DERIVATION_1(TExplosionParameters, TFirePhysicsParameters, EXPLOSION_HEADER)
IMPLEMENT_CLASS_ID(TExplosion)
IMPLEMENT_CLASS_DERIVATION_1(TExplosion, TFirePhysics, EXPLOSION_HEADER)

TCVar<bool> DF_ShowBurntSquares("DF_ShowBurntSquares", "Enables drawing of burnt squares.", false);

namespace {

constexpr float kPi = 3.14159265358979f;
// Dividing a 32-bit random number by this and taking off 1 gives a value from -1 to 1; dividing by
// kTwoPow32 gives 0 to 1.
constexpr float kTwoPow31 = 2147483648.0f;
constexpr float kTwoPow32 = 4294967296.0f;
constexpr int32_t kHalfGrid = TExplosion::kGridSize / 2;
constexpr int32_t kLargestRayLength = 10;
constexpr float kKnockBackStrength = 4.0f;
constexpr int32_t kFlamesPerSquare = 3;
constexpr int kDebugIndicatorSet = 15;

float Now() { return GetGameTimer().GetFrameTimeSeconds(); }

float Lerp(const TVector2& range, float t) { return range.x + (range.y - range.x) * t; }

TVector3 Scaled(const TVector3& unit, const TVector3& deviation) {
    return TVector3(unit.x * deviation.x, unit.y * deviation.y, unit.z * deviation.z);
}

// A zero vector comes back unchanged, so a tile centred exactly on the blast causes no division by
// zero.
TVector3 Normalised(const TVector3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? v * (1.0f / length) : v;
}

float Length(const TVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A wall, or a shut door, stops the blast.
bool BlocksBlast(const TGridTile& tile) {
    if (tile.mFlags & kTileWallBits) return true;
    if (!(tile.mFlags & TileFlagFinishedDoor) || !tile.mOccupant || !tile.mOccupant->IsKindOf(ET_Door)) return false;
    auto* door = dynamic_cast<TEntDoor*>(tile.mOccupant);
    return door && door->IsShut();
}

void OpenCell(TExplosion::TCell& cell, const TGridTile& tile) {
    cell.blocked = false;
    cell.floor = 0.0f;
    cell.ceiling = (tile.mFlags & TileFlagOutdoor) ? 500.0f : 5.0f;
    cell.centre = tile.mCentre;
}

} // namespace

void TExplosionParameters::RegisterParameters() {
    TFirePhysicsParameters::RegisterParameters();
    RegisterParameter("iCentreParticles", iCentreParticles);
    RegisterParameter("iArms", iArms);
    RegisterParameter("fArmAngleDeviation", fArmAngleDeviation);
    RegisterParameter("iParticlesPerArm", iParticlesPerArm);
    RegisterParameter("iSquaresToFill", iSquaresToFill);
    RegisterParameter("fArmEjectDelay", fArmEjectDelay);
    RegisterParameter("fRepulseRange", fRepulseRange);
    RegisterParameter("fVertRepluseAcceleration", fVertRepluseAcceleration);
    RegisterParameter("fHorzRepluseAcceleration", fHorzRepluseAcceleration);
    RegisterParameter("xyzSpawnPositionDeviation", xyzSpawnPositionDeviation);
    RegisterParameter("minmaxSpawnInitialEnergy", minmaxSpawnInitialEnergy);
    RegisterParameter("fSpawnEnergyLoss", fSpawnEnergyLoss);
    RegisterParameter("minmaxSpawnInitialSpeed", minmaxSpawnInitialSpeed);
    RegisterParameter("fSpawnSpeedDeviation", fSpawnSpeedDeviation);
    RegisterParameter("minmaxSpawnInitialSize", minmaxSpawnInitialSize);
    RegisterParameter("minmaxSpawnSizeChange", minmaxSpawnSizeChange);
    RegisterParameter("xyzArmPositionDeviation", xyzArmPositionDeviation);
    RegisterParameter("minmaxArmInitialEnergy", minmaxArmInitialEnergy);
    RegisterParameter("fArmEnergyLoss", fArmEnergyLoss);
    RegisterParameter("minmaxArmInitialSpeed", minmaxArmInitialSpeed);
    RegisterParameter("fArmSpeedDeviation", fArmSpeedDeviation);
    RegisterParameter("minmaxArmInitialSize", minmaxArmInitialSize);
    RegisterParameter("minmaxArmSizeChange", minmaxArmSizeChange);
    RegisterParameter("fDamage", fDamage);
    RegisterParameter("ENUM_TO_PARAM(eDamageScale)", eDamageScale);
}

TExplosion::TExplosion() { m_fPriority = 0.0f; }

// Columns and rows here count from the grid's own corner, not the world's. Null beyond the edge
// lets callers treat the outside as having no cell.
TExplosion::TCell* TExplosion::CellAt(int32_t column, int32_t row) {
    if (column < 0 || row < 0 || column >= kGridSize || row >= kGridSize) return nullptr;
    return &m_Cells[row * kGridSize + column];
}

void TExplosion::Setup() {
    TFirePhysics::Setup();
    m_iBurntCount = 0;
    m_iBurntCursor = 0;
    m_BurntSquares.clear();
    m_pExplosionParameters = dynamic_cast<TExplosionParameters*>(m_pParameters);
    const int32_t column = WorldToCell(m_vPosition.x), row = WorldToCell(m_vPosition.y);
    // Taking off half the grid puts the blast's tile at cell (kHalfGrid, kHalfGrid). BuildGrid
    // reads this origin, and ChooseSquares reads the blocked cells that BuildGrid marks, so the
    // steps must keep this order.
    m_iOriginColumn = column - kHalfGrid;
    m_iOriginRow = row - kHalfGrid;
    BuildGrid(column, row);
    // With no squares to fill the list stays empty, which also keeps BurnNextSquare from dividing
    // by an iSquaresToFill of 0.
    if (m_pExplosionParameters && m_pExplosionParameters->iSquaresToFill > 0) ChooseSquares(kHalfGrid, kHalfGrid);
    if (m_pExplosionParameters)
        TracewellDebugPrintf("Explosion %s at (%.1f, %.1f): %d squares, damage %.1f on scale %u\n",
                             m_pExplosionParameters->m_sEffectName.GetData(), m_vPosition.x, m_vPosition.y,
                             int(m_BurntSquares.size()), m_pExplosionParameters->fDamage,
                             unsigned(m_pExplosionParameters->eDamageScale));
    m_fStartTime = Now();
    m_bArmsPending = m_bFirstFrame = true;
}

void TExplosion::Resume(float startTime, int32_t burnt, const std::vector<TGridTile*>& squaresLeft) {
    TFirePhysics::Setup();
    m_pExplosionParameters = dynamic_cast<TExplosionParameters*>(m_pParameters);
    const int32_t column = WorldToCell(m_vPosition.x), row = WorldToCell(m_vPosition.y);
    m_iOriginColumn = column - kHalfGrid;
    m_iOriginRow = row - kHalfGrid;
    BuildGrid(column, row);
    // BuildGrid clears every cell, so the reached marks can only be set after it. A tile outside
    // the grid gets no mark but still burns.
    m_BurntSquares = squaresLeft;
    for (TGridTile* tile : m_BurntSquares) {
        int32_t c = 0, r = 0;
        tile->GetCoords(c, r);
        if (TCell* cell = CellAt(c - m_iOriginColumn, r - m_iOriginRow)) cell->reached = true;
    }
    // The list holds only what is left, so the cursor starts at 0, while the count goes on from
    // the squares already burnt and keeps the damage falling from where it left off.
    m_iBurntCursor = 0;
    m_iBurntCount = burnt;
    m_fStartTime = startTime;
    // The flames are looks: the centre's are thrown when no square has
    // burnt yet, the arms when their delay had not passed.
    m_bFirstFrame = burnt == 0;
    m_bArmsPending = !m_pExplosionParameters || !(Now() - m_fStartTime > m_pExplosionParameters->fArmEjectDelay);
    TracewellDebugPrintf("Explosion resumed at (%.1f, %.1f): %d squares left after %d\n", m_vPosition.x, m_vPosition.y,
                         int(m_BurntSquares.size()), int(burnt));
}

void TExplosion::BuildGrid(int32_t column, int32_t row) {
    TWorldLayout* grid = HasWorldGrid() ? &GetWorldGrid() : nullptr;
    auto tileAt = [&](int32_t c, int32_t r) -> TGridTile* {
        if (!grid || c < 0 || r < 0 || c >= grid->GetWidth() || r >= grid->GetHeight()) return nullptr;
        return grid->GetTile(c, r);
    };
    for (int32_t r = 0; r < kGridSize; ++r)
        for (int32_t c = 0; c < kGridSize; ++c) {
            TCell& cell = m_Cells[r * kGridSize + c];
            cell = TCell();
            const TGridTile* tile = tileAt(m_iOriginColumn + c, m_iOriginRow + r);
            if (!tile) {
                cell.floor = -500.0f;
                cell.ceiling = 500.0f;
            } else if (BlocksBlast(*tile)) {
                cell.blocked = true;
                cell.floor = 100.0f;
                cell.ceiling = 0.0f;
            } else {
                OpenCell(cell, *tile);
            }
        }
    // An object standing on the blast's own tile does not shelter itself.
    const TGridTile* own = tileAt(column, row);
    // An object that covers several tiles has all of them within the grid opened, even where
    // BlocksBlast closed them. Otherwise a blast inside it could find its own centre blocked and
    // burn nothing.
    TEntity* object = own && own->mOccupant && own->mOccupant->IsKindOf(ET_Object) ? own->mOccupant : nullptr;
    if (!object) return;
    for (int32_t r = 0; r < kGridSize; ++r)
        for (int32_t c = 0; c < kGridSize; ++c)
            if (const TGridTile* tile = tileAt(m_iOriginColumn + c, m_iOriginRow + r);
                tile && tile->mOccupant == object)
                OpenCell(m_Cells[r * kGridSize + c], *tile);
}

// Marks a cell reached and appends its tile; false when it was reached
// already. Cells off the world have no tile to burn.
bool TExplosion::Reach(int32_t column, int32_t row) {
    TCell* cell = CellAt(column, row);
    if (!cell || cell->reached) return false;
    cell->reached = true;
    const int32_t c = m_iOriginColumn + column, r = m_iOriginRow + row;
    TWorldLayout& grid = GetWorldGrid();
    if (HasWorldGrid() && c >= 0 && r >= 0 && c < grid.GetWidth() && r < grid.GetHeight())
        m_BurntSquares.push_back(grid.GetTile(c, r));
    // True even for a cell without a tile, so the spread can cross such cells. They add nothing to
    // the list and do not count towards the wanted number.
    return true;
}

// Rays in 32 directions, 11.25 degrees apart, are walked again and again, each time one step
// longer, so the list runs from the centre outwards. On open ground length 1 gives the centre and
// length 2 its eight neighbours, 9 squares in all. A blocked centre ends every ray at once and
// leaves the list empty.
void TExplosion::ChooseSquares(int32_t column, int32_t row) {
    const int32_t wanted = m_pExplosionParameters->iSquaresToFill;
    auto full = [&] { return int32_t(m_BurntSquares.size()) >= wanted; };
    bool reachedNew = true;
    for (int32_t length = 1; reachedNew && length < kLargestRayLength && !full(); ++length) {
        reachedNew = false;
        for (int32_t k = 0; k < 32 && !full(); ++k) {
            const float a = float(k) * kPi / 16.0f;
            for (int32_t l = 0; l < length && !full(); ++l) {
                const int32_t c = column + int32_t(std::lround(float(l) * std::sin(a)));
                const int32_t r = row + int32_t(std::lround(float(l) * std::cos(a)));
                const TCell* cell = CellAt(c, r);
                // A wall ends the ray, so the squares behind it are left to the growth below,
                // which can go round corners.
                if (!cell || cell->blocked) break;
                reachedNew |= Reach(c, r);
            }
        }
    }
    // Growth, row by row, from the squares reached.
    for (bool grew = true; grew && !full();) {
        // A pass that adds nothing ends the growth, so a closed room can give fewer squares than
        // wanted. With 20 wanted and 12 open, the last square takes (20 - 11) / 20 = 0.45 of the
        // damage.
        grew = false;
        // New squares are gathered before any is marked. Marking them during the sweep would let
        // one pass run along a whole row instead of growing by one square.
        std::vector<std::pair<int32_t, int32_t>> found;
        for (int32_t r = 0; r < kGridSize; ++r)
            for (int32_t c = 0; c < kGridSize; ++c) {
                const TCell& cell = m_Cells[r * kGridSize + c];
                if (cell.blocked || cell.reached) continue;
                auto reached = [&](int32_t dc, int32_t dr) {
                    const TCell* n = CellAt(c + dc, r + dr);
                    return n && n->reached;
                };
                // Only the four sides count, so the growth does not slip diagonally between two
                // walls.
                if (reached(-1, 0) || reached(1, 0) || reached(0, -1) || reached(0, 1)) found.emplace_back(c, r);
            }
        for (const auto& [c, r] : found) {
            if (full()) break;
            grew |= Reach(c, r);
        }
    }
}

void TExplosion::Process() {
    // A long frame counts as at most 0.1 seconds, so one slow step cannot give a flame a huge
    // push.
    const float dt = std::min(GetGameTimer().GetFrameStepSeconds(), 0.1f);
    if (m_pExplosionParameters) {
        const TExplosionParameters& k = *m_pExplosionParameters;
        if (m_bFirstFrame) {
            m_bFirstFrame = false;
            ThrowCentreFlames();
        }
        // One square burns per call, so the speed of the spread depends on the number of frames
        // and not on time.
        BurnNextSquare();
        const bool delayPassed = Now() - m_fStartTime > k.fArmEjectDelay;
        if (delayPassed && m_bArmsPending) {
            m_bArmsPending = false;
            ThrowArms();
        }
        for (int32_t n = m_iFirst; n < m_iNext; ++n)
            if (Particle(n).flame) PushFlame(Particle(n), dt);
        // The emitter stops only when the arms have had their turn and the list is used up; with
        // no squares, the delay alone decides.
        if (delayPassed && m_iBurntCursor >= int32_t(m_BurntSquares.size())) m_bStopped = true;
    }
    TFirePhysics::Process();
}

void TExplosion::ThrowCentreFlames() {
    const TExplosionParameters& k = *m_pExplosionParameters;
    for (int32_t i = 0; i < k.iCentreParticles; ++i) {
        const int32_t n = AllocateParticle();
        if (n < 0) return;
        TFireParticle& p = Particle(n);
        p = TFireParticle();
        p.position = m_vPosition + Scaled(EffectsUnitVector(), k.xyzPositionDeviation);
        p.velocity = EffectsUnitVector() * EffectsUniform(k.minmaxInitialSpeed);
        p.velocity = p.velocity + EffectsUnitVector() * EffectsUniform(0.0f, k.fSpeedDeviation) + m_vInheritedVelocity;
        p.energy = EffectsUniform(k.minmaxInitialEnergy);
        p.energyLoss = k.fEnergyLoss;
        p.width = p.height = EffectsUniform(k.minmaxInitialSize);
        p.widthChange = p.heightChange = EffectsUniform(k.minmaxSizeChange);
        p.alpha = 1.0f;
        IgniteFlame(p);
    }
}

void TExplosion::BurnNextSquare() {
    if (m_iBurntCursor >= int32_t(m_BurntSquares.size())) return;
    const TExplosionParameters& k = *m_pExplosionParameters;
    TGridTile* tile = m_BurntSquares[size_t(m_iBurntCursor)];
    // The share falls in equal steps: with 10 squares and fDamage 50, the first takes 50, the
    // second 45 and the tenth 5. It follows m_iBurntCount, which a resumed blast carries on, and
    // not the cursor.
    DamageSquare(tile, float(k.iSquaresToFill - m_iBurntCount) / float(k.iSquaresToFill));
    const TVector3 d = Normalised(tile->mCentre - m_vPosition);
    for (int32_t i = 0; i < kFlamesPerSquare; ++i) {
        const int32_t n = AllocateParticle();
        // This leaves the loop but not the method: the counters below must move on even when no
        // particle is free, or the same square would be hurt again on the next call.
        if (n < 0) break;
        TFireParticle& p = Particle(n);
        p = TFireParticle();
        p.position = tile->mCentre + Scaled(EffectsUnitVector(), k.xyzSpawnPositionDeviation);
        p.velocity = d * EffectsUniform(k.minmaxSpawnInitialSpeed);
        p.velocity =
            p.velocity + EffectsUnitVector() * EffectsUniform(0.0f, k.fSpawnSpeedDeviation) + m_vInheritedVelocity;
        p.energy = EffectsUniform(k.minmaxSpawnInitialEnergy);
        p.energyLoss = k.fSpawnEnergyLoss;
        p.width = p.height = EffectsUniform(k.minmaxSpawnInitialSize);
        p.widthChange = p.heightChange = EffectsUniform(k.minmaxSpawnSizeChange);
        p.alpha = 0.0f;
        IgniteFlame(p);
    }
    ++m_iBurntCount;
    ++m_iBurntCursor;
}

void TExplosion::DamageSquare(TGridTile* tile, float fraction) {
    const TExplosionParameters& k = *m_pExplosionParameters;
    // A blast of no damage is a look: it throws, chokes and burns no one.
    if (k.fDamage <= 0.0f) return;
    const float damage = fraction * k.fDamage;
    const int32_t scale = int32_t(k.eDamageScale);
    std::vector<TEntity*> found;
    FindCharactersInBucketAt(tile->mCentre, found);
    for (TEntity* entity : found) {
        auto* character = dynamic_cast<TEntCharacter*>(entity);
        if (!character) continue;
        // Scale 0 is health and knocks the character back from the square's centre. The other
        // scales clear its actions and queue the choking animation, but only if no action is left
        // after that and the character can act.
        if (scale != 0) {
            character->ClearActions(0);
            if (character->IsActive() && character->IsInGame() && !character->HasActions() && character->CanAct())
                character->QueueAction(new TCEntityActionAnim(TResource::StrToID("choking"), 0), 0);
        } else {
            KnockBackCharacter(character, tile->mCentre, kKnockBackStrength, false);
        }
        character->TakeDamage(damage, scale, nullptr, scale == 0);
        TracewellDebugPrintf("Explosion: character %u hit for %.1f in square %d\n", character->GetEntityID(), damage,
                             int(m_iBurntCount + 1));
    }
    // Nothing here remembers the objects already hit, so one that covers several burnt squares is
    // damaged once for each.
    if (tile->mOccupant && tile->mOccupant->IsKindOf(ET_Object))
        static_cast<TEntBuildingBlock*>(tile->mOccupant)->ApplyDamage(damage, scale, 0, scale == 0);
}

void TExplosion::ThrowArms() {
    const TExplosionParameters& k = *m_pExplosionParameters;
    if (k.iArms <= 0) return;
    const float x = float(EffectsRandom.iRand32()) / kTwoPow31 - 1.0f;
    const float y = float(EffectsRandom.iRand32()) / kTwoPow31 - 1.0f;
    TVector3 base = Normalised(TVector3(x, y, 0.0f));
    for (int32_t arm = 0; arm < k.iArms; ++arm) {
        // Each arm turns on from the one before, so 4 arms lie about 90 degrees apart, and their
        // random deviations add up along the way.
        const float turn = EffectsUniform(-k.fArmAngleDeviation, k.fArmAngleDeviation) + 2.0f * kPi / float(k.iArms);
        const float c = std::cos(turn), s = std::sin(turn);
        // The height is drawn afresh from 0 to 1 instead of being carried over, so every arm
        // points level or upwards.
        base = TVector3(base.x * c - base.y * s, base.x * s + base.y * c, float(EffectsRandom.iRand32()) / kTwoPow32);
        base = Normalised(base);
        ThrowArm(base);
    }
}

// Flames further out along the arm are faster, hotter, burn out sooner and
// grow less.
void TExplosion::ThrowArm(const TVector3& direction) {
    const TExplosionParameters& k = *m_pExplosionParameters;
    const float s = EffectsUniform(k.minmaxArmInitialSpeed);
    const TVector3 w = direction * s;
    for (int32_t i = 1; i <= k.iParticlesPerArm; ++i) {
        const float t = float(i) / float(k.iParticlesPerArm);
        const int32_t n = AllocateParticle();
        if (n < 0) return;
        TFireParticle& p = Particle(n);
        p = TFireParticle();
        p.position = m_vPosition + Scaled(EffectsUnitVector(), k.xyzArmPositionDeviation);
        // The drawn speed s enters twice, through w and through the factor. With s = 3, four
        // flames and no deviation, the speeds are 2.25, 4.5, 6.75 and 9.
        p.velocity = (w + EffectsUnitVector() * EffectsUniform(0.0f, k.fArmSpeedDeviation)) * (t * s);
        p.energy = Lerp(k.minmaxArmInitialEnergy, t);
        p.energyLoss = k.fArmEnergyLoss * (1.0f + 2.0f * t);
        p.width = p.height = EffectsUniform(k.minmaxArmInitialSize);
        p.widthChange = p.heightChange = Lerp(k.minmaxArmSizeChange, 1.0f - t);
        p.alpha = 1.0f;
        IgniteFlame(p);
    }
}

void TExplosion::PushFlame(TFireParticle& p, float dt) {
    const TExplosionParameters& k = *m_pExplosionParameters;
    const int32_t column = WorldToCell(p.position.x) - m_iOriginColumn;
    const int32_t row = WorldToCell(p.position.y) - m_iOriginRow;
    // Flames halt in the outermost cells. Past this test, PushAlongAxis finds each neighbour it
    // asks for inside the grid.
    if (column <= 0 || row <= 0 || column >= kGridSize - 1 || row >= kGridSize - 1) {
        p.velocity = TVector3(0.0f, 0.0f, 0.0f);
        return;
    }
    const TCell& cell = *CellAt(column, row);
    if (cell.blocked) {
        p.energy = p.alpha = 0.0f;
        return;
    }
    // A flame outside the chosen squares is sent back at an eighth of its speed, 8 becoming -1.
    // Its energy is then no longer above fDyingEnergy, so the next call does not turn it again.
    // With no squares to fill, flames roam freely.
    if (!cell.reached && k.iSquaresToFill > 0 && p.energy > k.fDyingEnergy) {
        p.energy = k.fDyingEnergy;
        p.velocity = p.velocity * -0.125f;
    }
    const float r = p.width * 0.5f;
    // Off a floor or ceiling it passed: the vertical part is dropped when it
    // was most of the motion, else turned back at half strength; the speed
    // stays.
    auto reflect = [&p] {
        // A velocity of (3, 0, -4) has speed 5 and a vertical part above 2.5, so z is dropped and
        // x is stretched to 5.
        const float speed = Length(p.velocity);
        if (std::fabs(p.velocity.z) > speed * 0.5f)
            p.velocity.z = 0.0f;
        else
            p.velocity.z = -p.velocity.z * 0.5f;
        const float now = Length(p.velocity);
        if (now > 0.0f) p.velocity = p.velocity * (speed / now);
    };
    if (p.velocity.z < 0.0f) {
        if (p.position.z - r < cell.floor + k.fRepulseRange) {
            if (p.position.z - r < cell.floor) reflect();
            p.velocity.z += k.fVertRepluseAcceleration * dt;
        }
    } else if (p.position.z + r > cell.ceiling - k.fRepulseRange) {
        if (p.position.z + r > cell.ceiling) reflect();
        // After a bounce the flame may already be level or moving down, and then it needs no push.
        if (p.velocity.z > 0.0f) p.velocity.z -= k.fVertRepluseAcceleration * dt;
    }
    PushAlongAxis(p, 0, column, row, dt);
    PushAlongAxis(p, 1, column, row, dt);
}

void TExplosion::PushAlongAxis(TFireParticle& p, int axis, int32_t column, int32_t row, float dt) {
    float& v = axis == 0 ? p.velocity.x : p.velocity.y;
    if (v == 0.0f) return;
    // Only the cell ahead is looked at, so a flame moving away from a wall is left alone.
    const float sign = v > 0.0f ? 1.0f : -1.0f;
    const int32_t step = v > 0.0f ? 1 : -1;
    const TCell* next = axis == 0 ? CellAt(column + step, row) : CellAt(column, row + step);
    if (!next || !next->blocked) return;
    const float position = axis == 0 ? p.position.x : p.position.y;
    const float cellCentre = kTileSize * float(axis == 0 ? m_iOriginColumn + column : m_iOriginRow + row);
    const float wallEdge = cellCentre + sign * kTileSize * 0.5f;
    // The gap runs from the flame's leading edge to the wall. A centre 0.4 short of the wall with
    // a width of 1 gives -0.1, so the flame has touched it and is turned back.
    const float gap = sign * (wallEdge - position) - p.width * 0.5f;
    if (gap < 0.0f) v = -v;
    // The sign is still that of the motion before the turn, so the push leads away from the wall
    // whether or not the flame was turned.
    if (gap < m_pExplosionParameters->fRepulseRange) v -= sign * m_pExplosionParameters->fHorzRepluseAcceleration * dt;
}

void TExplosion::Draw(TSpriteFactory3D& batch) {
    if (DF_ShowBurntSquares && HasSelectionManager()) {
        // The reached cells are added again on each draw, turned back into world tiles by adding
        // the origin.
        TTileIndicatorSet& indicators = GetSelectionManager()->GetIndicatorSet(kDebugIndicatorSet);
        for (int32_t r = 0; r < kGridSize; ++r)
            for (int32_t c = 0; c < kGridSize; ++c)
                if (m_Cells[r * kGridSize + c].reached) indicators.AddTile(m_iOriginColumn + c, m_iOriginRow + r);
    }
    TFirePhysics::Draw(batch);
}
