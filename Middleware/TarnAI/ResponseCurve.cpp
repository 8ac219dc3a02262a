/*
 * Evaluates piecewise-linear curves and hands them out by ID from one shared manager, which also
 * logs the requests.
 */
#include "Middleware/TarnAI/ResponseCurve.h"

float TResponseCurve::GetResponse(float input) const {
    if (mPoints.empty()) return 0.0f;
    if (input <= mPoints.front().first) return mPoints.front().second;
    for (std::size_t i = 1; i < mPoints.size(); ++i) {
        const auto& a = mPoints[i - 1];
        const auto& b = mPoints[i];
        if (input <= b.first) {
            // On the default curve, input 50 gives 10 + 50 / 100 * 50 = 35.
            float span = b.first - a.first;
            return span > 0.0f ? a.second + (input - a.first) / span * (b.second - a.second) : b.second;
        }
    }
    return mPoints.back().second;
}

TResponseCurveManager& TResponseCurveManager::Get() {
    static TResponseCurveManager manager;
    return manager;
}

TResponseCurve* TResponseCurveManager::GetResponseCurve(uint32_t id) {
    // Repeated IDs are logged again, and the log grows until Clear.
    mRequested.push_back(id);
    auto found = mCurves.find(id);
    return found == mCurves.end() ? &mDefault : &found->second;
}

void TResponseCurveManager::Clear() {
    mCurves.clear();
    mRequested.clear();
}
