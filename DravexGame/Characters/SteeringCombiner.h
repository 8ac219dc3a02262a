#pragma once
// TSteeringCombiner: a character's steering behaviours, each proposing
// weighted velocities for the frame, blended into one vector by a weighted
// average of the behaviours that answer.
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Maths/Vector.h"

#include <memory>
#include <vector>

class TEntCharacter;

struct TSteeringVector {
    TVector3 mVector;
    float mWeight;
};

class TSteeringBehaviour {
public:
    virtual ~TSteeringBehaviour() = default;
    // Appends this frame's proposals; true when it has something to say.
    virtual bool ComputeVectors(TEntCharacter& character, std::vector<TSteeringVector>& out) = 0;

    float mWeight = 1.0f;
};

// Proposes MoveSpeed towards the direct-move target while the character has
// a path or a direct move.
class TSeekBehaviour : public TSteeringBehaviour {
public:
    bool ComputeVectors(TEntCharacter& character, std::vector<TSteeringVector>& out) override;
};

class TSteeringCombiner {
public:
    // The combiner owns the behaviour from then on.
    void AddBehaviour(TSteeringBehaviour* behaviour, float weight);
    // Adds the blended steering vector of this frame to vector.
    void Combine(TVector3& vector, TEntCharacter& character);

private:
    std::vector<std::unique_ptr<TSteeringBehaviour>> mBehaviours;
};

extern TCVar<bool> DF_DrawVector;
