#include "DravexGame/World/EntityModelPending.h"

#include <map>
#include <memory>

namespace {

std::map<uint32_t, std::unique_ptr<TEntityDescription>>& Descriptions() {
    static std::map<uint32_t, std::unique_ptr<TEntityDescription>> set;
    return set;
}

} // namespace

TError TEntityDescription::ReadAscii(TAsciiInFilter&) { return TError(0); }

TEntityDescription* FindEntityDescription(uint32_t id) {
    auto found = Descriptions().find(id);
    return found == Descriptions().end() ? nullptr : found->second.get();
}

void AddEntityDescription(TEntityDescription* description) { Descriptions()[description->GetDescriptionID()].reset(description); }

void ClearEntityDescriptions() { Descriptions().clear(); }
