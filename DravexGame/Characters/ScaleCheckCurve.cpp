#include "DravexGame/Characters/ScaleCheckCurve.h"

#include "Middleware/TarnAI/ResponseCurve.h"
#include "TarnBase/Resources/Resource.h"

float GetScaleCheckDelay(float smarts) {
    static const uint32_t kCurveID = TResource::StrToID("AlertsToCheckScalesFreq.txt");
    TResponseCurve* curve = TResponseCurveManager::Get().GetResponseCurve(kCurveID);
    return curve ? curve->GetResponse(smarts) : 0.0f;
}
