/*
 * Appends calls to one process-wide list, which the queries search by exact name.
 */
#include "Middleware/TarnGraphics/GraphicsLog.h"

#include <utility>

TGraphicsLog& TGraphicsLog::Get() {
    static TGraphicsLog log;
    return log;
}

void TGraphicsLog::Record(std::string name, std::vector<float> args, uint32_t colour, const void* object) {
    // At 65536 calls the oldest 32768 go before the new one is added, so counts cover only what is
    // kept. Recording can move or drop entries, so a pointer from Last must not be held across it.
    if (mCalls.size() >= MaxCalls) mCalls.erase(mCalls.begin(), mCalls.begin() + MaxCalls / 2);
    mCalls.push_back({std::move(name), std::move(args), colour, object});
}

int TGraphicsLog::Count(const std::string& name) const {
    int n = 0;
    for (const TGraphicsCall& call : mCalls) n += call.mName == name;
    return n;
}

const TGraphicsCall* TGraphicsLog::Last(const std::string& name) const {
    for (auto it = mCalls.rbegin(); it != mCalls.rend(); ++it)
        if (it->mName == name) return &*it;
    return nullptr;
}
