#pragma once
// The pieces around an act of infamy's figure on the world-map table: the
// blip render states shared by all acts (one a blip style, whose colour
// flashes while acts of that style run, and a plain one for blips of acts
// that do not run) and the objective icon over an act in a detail view.
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <string>

class TImageSet;
class TRenderState;

enum TActBlipState : int32_t { ActBlipNormal = 0, ActBlipObjective = 1, ActBlipPlain = 2 };

// The shared state, set up from the renderer's alpha render state once.
TRenderState& GetActBlipRenderState(int32_t which);
// The style's colour at real time t: white, alpha flashing (ActBlipAlpha).
void FlashActBlipRenderState(int32_t style, float t);

// The picture of an objective's link file: its name with trailing "_"
// characters removed.
std::string ObjectiveIconName(const char* linkFile);

// A 0.5 x 0.5 picture from "MinionTaskFeedback.is" standing in the table's
// 2D world; a name the set does not hold leaves it without a picture.
class TActObjectiveIcon : public T2DClump {
public:
    static constexpr float kSize = 0.5f;

    TActObjectiveIcon(const TVector3& position, const char* pictureName);
    void Render() override;
    const TVector3& GetPosition() const { return mPosition; }
    bool HasPicture() const { return mImage >= 0; }
    uint32_t GetTextureID() const { return mTextureID; }

private:
    TVector3 mPosition;
    int mImage = -1;
    uint32_t mTextureID = 0;
};
