/*
 * Loads named response curves from text resources and evaluates them. LoadCurve finds and reads
 * the file, ParseCurve turns its text into points, and the finished curve goes into the shared
 * manager's list, where FindCurve looks it up by name. Evaluate relies on the ascending order that
 * ParseCurve enforces.
 */
#include "Middleware/TarnAI/ResponseCurveManager.h"

#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/ResourceStorage_I.h"

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <strings.h>

namespace {
constexpr uint32_t kReadMode = 0x20002; // read the whole file at open
}

// Takes the first segment whose end is not below the input. With points (0, 0), (10, 1), (10, 3),
// input 5 gives 0.5, input 10 gives 1 and anything above 10 gives 3.
float TResponseCurve::Evaluate(float input) const {
    if (mPoints.empty()) return 0.0f;
    if (input <= mPoints.front().Input) return mPoints.front().Response;
    for (size_t i = 1; i < mPoints.size(); ++i) {
        const TPoint& a = mPoints[i - 1];
        const TPoint& b = mPoints[i];
        if (input > b.Input) continue;
        float span = b.Input - a.Input;
        return span > 0.0f ? a.Response + (b.Response - a.Response) * (input - a.Input) / span : b.Response;
    }
    return mPoints.back().Response;
}

TResponseCurveManager& TResponseCurveManager::Get() {
    static TResponseCurveManager manager;
    return manager;
}

void TResponseCurveManager::Clear() { mCurves.clear(); }

bool TResponseCurveManager::ParseCurve(const std::string& text, TResponseCurve& curve, int& badLine) {
    std::istringstream lines(text);
    std::string line;
    // Skipped lines count too, so badLine matches the line number an editor shows.
    for (int number = 1; std::getline(lines, line); ++number) {
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        float input = 0.0f, response = 0.0f;
        char extra = 0;
        // The extra character catches trailing text: "1 2" converts two items and passes, "1 2 x"
        // converts three and "1" only one, so both fail.
        bool point = std::sscanf(line.c_str() + first, "%f %f %c", &input, &response, &extra) == 2;
        // An input equal to the last one is accepted and makes a step in the curve.
        if (!point || (!curve.GetPoints().empty() && input < curve.GetPoints().back().Input)) {
            badLine = number;
            return false;
        }
        curve.AddPoint(input, response);
    }
    return true;
}

bool TResponseCurveManager::LoadCurve(const char* name) {
    if (!name) return false;
    TResourceManager_I::TName path;
    TResourceStorage_I* source = nullptr;
    GetResourceManager().GetResourceFile(path, TResourceManager_I::TName(name), &source);
    TFileObj* file = source ? source->OpenFile(path, kReadMode) : nullptr;
    if (!file) {
        TracewellDebugPrintf("Response curve %s not found\n", name);
        return false;
    }
    std::string text;
    char buffer[4096];
    for (int read; (read = file->Read(buffer, int(sizeof buffer))) > 0;) text.append(buffer, size_t(read));
    source->CloseFile(file);

    // Parsing into a local curve leaves an already loaded curve of this name untouched when the
    // new text is bad.
    TResponseCurve curve;
    int badLine = 0;
    if (!ParseCurve(text, curve, badLine)) {
        TracewellDebugPrintf("Error in %s at line %d: expected \"<input> <response>\" in ascending input order\n", name,
                             badLine);
        return false;
    }
    for (TNamedCurve& named : mCurves)
        if (strcasecmp(named.Name.c_str(), name) == 0) {
            named.Curve = curve;
            return true;
        }
    mCurves.push_back({name, curve});
    return true;
}

// The pointer refers into mCurves, so it holds only until a load adds another curve or Clear runs.
const TResponseCurve* TResponseCurveManager::FindCurve(const char* name) const {
    for (const TNamedCurve& named : mCurves)
        if (name && strcasecmp(named.Name.c_str(), name) == 0) return &named.Curve;
    return nullptr;
}
