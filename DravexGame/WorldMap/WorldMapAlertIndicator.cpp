/*
 * Drives two independent displays: a loss count that fades out and an icon that pulses while acts
 * run. Added losses go into a counter shared by the file, and the registered indicator then
 * restarts its fade. Update runs the fade down and, at its end, sets the counter to 0, which hides
 * the number from the next update on.
 */
#include "DravexGame/WorldMap/WorldMapAlertIndicator.h"

#include "DravexGame/System/GameTimer.h"
#include "DravexGame/WorldMap/ActOfInfamy.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace {

TWorldMapAlertIndicator* g_Indicator = nullptr;
int32_t g_Losses = 0;

TPackColour WithAlpha(const TPackColour& colour, int32_t alpha) {
    TPackColour result = colour;
    result.SetAlpha(std::clamp(alpha, 0, 255));
    return result;
}

} // namespace

TWorldMapAlertIndicator::TWorldMapAlertIndicator() { g_Indicator = this; }

TWorldMapAlertIndicator::~TWorldMapAlertIndicator() {
    if (mBoundTo)
        for (TControl* part :
             {static_cast<TControl*>(&mDeaths), static_cast<TControl*>(&mIcons[2]), static_cast<TControl*>(&mIcons[1]),
              static_cast<TControl*>(&mIcons[0]), static_cast<TControl*>(this)})
            mBoundTo->RemoveControl(part);
    // A newer indicator may have registered since, and its registration must stay.
    if (g_Indicator == this) g_Indicator = nullptr;
    g_Losses = 0;
}

void TWorldMapAlertIndicator::Bind(TGuiElement* parent, TGuiController* controller) {
    // Binding works once; a second call would initialize the same controls again.
    if (mBoundTo || !parent) return;
    mBoundTo = parent;
    Initialize(parent, controller, TText("m_WDAlert"), true);
    for (int i = 0; i < 3; ++i) {
        const std::string name = "m_WDIndicator[" + std::to_string(i) + "]";
        mIcons[i].Initialize(parent, controller, TText(name.c_str()), true);
    }
    mDeaths.Initialize(parent, controller, TText("m_WDDeaths"), true);
}

void TWorldMapAlertIndicator::LossesAdded(int32_t total) {
    mDeaths.SetCaption(TText(std::to_string(total).c_str()));
    mFadeTime = kFadeSeconds;
}

void TWorldMapAlertIndicator::Update() {
    const bool lost = g_Losses > 0;
    mIcons[2].SetHidden(!lost);
    mDeaths.SetHidden(!lost);
    if (lost) {
        mFadeTime -= GetGameTimer().GetFrameStepSeconds();
        if (mFadeTime < 0.0f) {
            g_Losses = 0;
            mFadeTime = 0.0f;
        }
        // Scales the two seconds to the alpha range: 2.0 gives 255 and 1.0 gives 127. The time was
        // set to 0 above if it ran out, so the result is not negative.
        const int32_t alpha = int32_t(mFadeTime * 127.5f);
        mIcons[2].SetBlendColour(WithAlpha(TPackColour(255, 255, 255, 255), alpha));
        mDeaths.SetColour(WithAlpha(mDeaths.GetColour(), alpha));
    }
    const bool running = GetRunningActCount() > 0;
    mIcons[0].SetHidden(!running);
    mIcons[1].SetHidden(!running);
    if (running) {
        const double t = GetGameTimer().GetFrameTimeSeconds();
        // The sine completes a cycle every two seconds. At t = 0.5 the product is 256, one above
        // the range, hence the limit of 255; at t = 1.5 it is 0.
        const int32_t alpha = std::min(int32_t((std::sin(std::numbers::pi * t) + 1.0) * 128.0), 255);
        mIcons[1].SetBlendColour(WithAlpha(TPackColour(255, 255, 255, 255), alpha));
    }
    TControl::Update();
}

void AddWorldAttritionLosses(int32_t losses) {
    g_Losses += losses;
    if (g_Indicator) g_Indicator->LossesAdded(g_Losses);
}

int32_t GetWorldAttritionLossesToAnnounce() { return g_Losses; }
