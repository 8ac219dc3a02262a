#include "DravexGame/Characters/ScaleCheckCurve.h"

#include "Middleware/TarnAI/ResponseCurveManager.h"

namespace {

constexpr const char* kCurveName = "AlertsToCheckScalesFreq.txt";
// Without the curve's file the checks come at a steady pace.
constexpr float kDelayWithoutCurve = 30.0f;

} // namespace

float GetScaleCheckDelay(float smarts) {
    TResponseCurveManager& curves = TResponseCurveManager::Get();
    const TResponseCurve* curve = curves.FindCurve(kCurveName);
    // A missing file is looked for once, not at every check.
    static bool sLoadTried = false;
    if (!curve && !sLoadTried) {
        sLoadTried = true;
        if (curves.LoadCurve(kCurveName)) curve = curves.FindCurve(kCurveName);
    }
    return curve ? curve->Evaluate(smarts) : kDelayWithoutCurve;
}
