/*
 * Blends the velocities proposed by a character's steering behaviours into one vector and adds it
 * to the caller's. Combine asks each behaviour for weighted proposals, sums them, then shares the
 * sums out by behaviour weight. The two static lists are scratch space common to all combiners, so
 * ComputeVectors must not call Combine.
 */
#include "DravexGame/Characters/SteeringCombiner.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "Middleware/TarnGraphics/HWLine.h"

#include <cmath>

TCVar<bool> DF_DrawVector("DF_DrawVector", "Enables display of velocity vectors.", false);

namespace {

// Shared by every character and reused on every call, so that steering does
// not allocate once the lists have grown.
std::vector<TSteeringVector>& Output() {
    static std::vector<TSteeringVector> output;
    return output;
}
std::vector<TSteeringVector>& Results() {
    static std::vector<TSteeringVector> results;
    return results;
}

} // namespace

bool TSeekBehaviour::ComputeVectors(TEntCharacter& character, std::vector<TSteeringVector>& out) {
    if (!character.IsMovingDirectly() && !character.HasPath()) return false;
    TVector3 to = character.GetDirectTarget() - character.GetPosition();
    float length = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    // A near-zero offset has no usable direction and is proposed unscaled. Otherwise the result is
    // as long as the move speed: an offset of (3, 4, 0) at speed 2 has length 5 and becomes (1.2,
    // 1.6, 0).
    if (length > 1e-15f) to = to * (character.GetMoveSpeed() / length);
    out.push_back({to, 1.0f});
    return true;
}

void TSteeringCombiner::AddBehaviour(TSteeringBehaviour* behaviour, float weight) {
    behaviour->mWeight = weight;
    mBehaviours.emplace_back(behaviour);
}

void TSteeringCombiner::Combine(TVector3& vector, TEntCharacter& character) {
    std::vector<TSteeringVector>& results = Results();
    std::vector<TSteeringVector>& output = Output();
    results.clear();
    for (const auto& behaviour : mBehaviours) {
        output.clear();
        // A behaviour that declines adds neither a vector nor its weight, so the others still
        // share the whole blend.
        if (!behaviour->ComputeVectors(character, output)) continue;
        TVector3 sum(0.0f, 0.0f, 0.0f);
        for (const TSteeringVector& record : output) sum = sum + record.mVector * record.mWeight;
        results.push_back({sum, behaviour->mWeight});
    }
    float total = 0.0f;
    for (const TSteeringVector& result : results) total += result.mWeight;
    // Weights that add up to nothing share the blend equally.
    const TVector3& position = character.GetPosition();
    for (const TSteeringVector& result : results) {
        // Weights 3 and 1 give shares of 0.75 and 0.25.
        float share = total != 0.0f ? result.mWeight / total : 1.0f / float(results.size());
        TVector3 v = result.mVector * share;
        if (DF_DrawVector) {
            TVector3 from(position.x, position.y, 1.0f);
            THWLine::DrawWorldSpaceLine(from, from + v, TPackColour(255, 0, 0, 255));
        }
        vector = vector + v;
    }
    // This line includes whatever the caller's vector held beforehand.
    if (DF_DrawVector) {
        TVector3 from(position.x, position.y, 2.0f);
        THWLine::DrawWorldSpaceLine(from, from + vector, TPackColour(0, 255, 0, 255));
    }
}
