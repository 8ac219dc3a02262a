/*
 * Keeps the registered look-ups as bare pointers in one list and finds a render state by name in
 * it. Adding and removing are recorded in the graphics log, and a look-up must stay alive while it
 * is listed.
 */
#include "Middleware/TarnGraphics/RenderStateLookUp.h"

#include "Middleware/TarnGraphics/GraphicsLog.h"

#include <algorithm>
#include <strings.h>

namespace {
std::vector<TRenderStateLookUp*>& LookUps() {
    static std::vector<TRenderStateLookUp*> lookUps;
    return lookUps;
}
} // namespace

void TElementClumpCollectionLookUps::AddRenderStateLookUp(TRenderStateLookUp* lookUp) {
    LookUps().push_back(lookUp);
    TGraphicsLog::Get().Record(std::string("AddRenderStateLookUp ") + lookUp->mName, {}, 0, lookUp->mState);
}

bool TElementClumpCollectionLookUps::RemoveRenderStateLookUp(TRenderStateLookUp* lookUp) {
    auto& all = LookUps();
    // Matches the pointer, not the name, and takes out one entry, so a look-up added twice is
    // still listed once.
    auto it = std::find(all.begin(), all.end(), lookUp);
    if (it == all.end()) return false;
    all.erase(it);
    TGraphicsLog::Get().Record(std::string("RemoveRenderStateLookUp ") + lookUp->mName);
    return true;
}

TRenderState* TElementClumpCollectionLookUps::FindRenderState(const char* name) {
    const auto& all = LookUps();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (strcasecmp((*it)->mName, name) == 0) return (*it)->mState;
    return nullptr;
}

const std::vector<TRenderStateLookUp*>& TElementClumpCollectionLookUps::GetLookUps() { return LookUps(); }
