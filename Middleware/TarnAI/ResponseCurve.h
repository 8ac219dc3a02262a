#pragma once
// Response curves of the AI library: a curve maps an input value to a
// response. Headless stand-in: a curve is a rising piecewise-linear list of
// points, clamped at both ends; the manager hands out curves by ID and
// records every ID asked for. An ID nobody registered gets the default
// curve, so callers always get an answer.
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class TResponseCurve {
public:
    TResponseCurve() = default;
    // Points (input, response), in rising input order.
    explicit TResponseCurve(std::vector<std::pair<float, float>> points) : mPoints(std::move(points)) {}
    float GetResponse(float input) const;

private:
    std::vector<std::pair<float, float>> mPoints;
};

class TResponseCurveManager {
public:
    static TResponseCurveManager& Get();

    TResponseCurve* GetResponseCurve(uint32_t id);
    void AddResponseCurve(uint32_t id, const TResponseCurve& curve) { mCurves[id] = curve; }
    void Clear();

    const std::vector<uint32_t>& GetRequestedIDs() const { return mRequested; }

private:
    std::map<uint32_t, TResponseCurve> mCurves;
    std::vector<uint32_t> mRequested;
    TResponseCurve mDefault{{{0.0f, 10.0f}, {100.0f, 60.0f}}};
};
