#pragma once
// TResponseCurveManager: the action-tree runtime's named response curves.
// A curve maps an input to a response by straight lines between points; a
// curve file (a resource read through the resource manager) holds one point
// a line, "<input> <response>", in ascending input order; blank lines and
// lines starting with '#' are skipped. The curve is known by its file name
// (case ignored). Below the first point and above the last the response
// stays at the end point's.
#include <string>
#include <vector>

class TResponseCurve {
public:
    struct TPoint {
        float Input;
        float Response;
    };

    void AddPoint(float input, float response) { mPoints.push_back({input, response}); }
    const std::vector<TPoint>& GetPoints() const { return mPoints; }
    // 0 for a curve without points.
    float Evaluate(float input) const;

private:
    std::vector<TPoint> mPoints;
};

class TResponseCurveManager {
public:
    static TResponseCurveManager& Get();

    void Clear();
    // Reads the curve file of that resource name. False when it cannot be
    // read or a line is not a point ("Error in <file> at line <n>: ..." on
    // the debug output; the curve is then not kept).
    bool LoadCurve(const char* name);
    // Parses a curve file's text; false on the first bad line, whose number
    // goes to badLine.
    static bool ParseCurve(const std::string& text, TResponseCurve& curve, int& badLine);

    // Null for a curve not loaded.
    const TResponseCurve* FindCurve(const char* name) const;
    int GetNumCurves() const { return int(mCurves.size()); }

private:
    struct TNamedCurve {
        std::string Name;
        TResponseCurve Curve;
    };
    std::vector<TNamedCurve> mCurves;
};
