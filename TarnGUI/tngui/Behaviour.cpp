/*
 * Turns control messages into start or stop requests, shapes the progress of a run, and writes the
 * shaped value to a control as its blend colour, position or scale.
 */
#include "TarnGUI/tngui/Behaviour.h"

#include <cmath>

#include "TarnGUI/tngui/Control.h"

namespace tngui {

void TTriggerPolicy_Message::Trigger_EventHandler(TControl*, old::TGuiMessage* message) {
    // Set by a forced start or stop that does not keep listening; messages are then dropped until
    // Trigger_Reset.
    if (mIgnore) return;
    // With a filter set, a message without a sender is dropped too.
    if (mFilter && !(message->GetFrom() && message->GetFrom()->IsDescendantOf(mFilter))) return;
    if (message->GetMessageID() == mStartCode)
        mRequest = RequestStart;
    else if (message->GetMessageID() == mStopCode)
        mRequest = RequestStop;
}

float TCurvePolicy_QuarterSin::Curve_Modify(float t) const { return std::sin(t * TControl::Pi * 0.5f); }

float TCurvePolicy_Step::Curve_Modify(float t) const {
    if (mSteps == 0) return t;
    float steps = static_cast<float>(mSteps);
    // Rounds to the nearest step: with 2 steps, 0.2 gives 0 and 0.3 gives 0.5. The test for zero
    // above prevents a division by zero.
    return std::floor(steps * t + 0.5f) / steps;
}

void TEffectPolicy_Colour::Effect_UpdateControl(TControl* control, float value) {
    auto mix = [value](int from, int to) {
        return static_cast<int>(
            std::lrintf(static_cast<float>(from) * (1.0f - value) + static_cast<float>(to) * value));
    };
    control->SetBlendColour(TPackColour(mix(mFrom.GetRed(), mTo.GetRed()), mix(mFrom.GetGreen(), mTo.GetGreen()),
                                        mix(mFrom.GetBlue(), mTo.GetBlue()), mix(mFrom.GetAlpha(), mTo.GetAlpha())));
}

void TEffectPolicy_Position::Effect_UpdateControl(TControl* control, float value) { control->SetPosition(At(value)); }

void TEffectPolicy_Scale::Effect_UpdateControl(TControl* control, float value) { control->SetScale(At(value)); }

} // namespace tngui
