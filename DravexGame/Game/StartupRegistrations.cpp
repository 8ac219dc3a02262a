#include "DravexGame/Game/StartupRegistrations.h"

#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Files/XMLFile.h"
#include "TarnBase/General/Runtime/RootContainerImporter.h"
#include "TarnBase/General/Runtime/RootMapResource.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/Framework/ControlSettingsBank.h"
#include "TarnSound/Managers/SfxPropsBank.h"
#include "TarnSound/SubBand/SubBandResource.h"

namespace DravexStartup {

// The renderer's types (textures, fonts, image sets, animations, element
// clumps, stored elements, model information), the GUI's settings files and
// keyboard shortcuts take their places in this order once they exist.
TLibVector<TResourceFactory*> GetStartupFactories() {
    return {
        &TIniFile::mFactory,
        &TXMLFile::mFactory,
        &TControlSettingsBank::mFactory,
        &TSubBandResource::mFactory,
        &TSfxPropsBank::mFactory,
        &TRootContainerImporter::mFactory,
        &TRootMapResource::mFactory,
    };
}

void RegisterStartupFactories() {
    for (TResourceFactory* factory : GetStartupFactories()) GetResourceManager().RegisterFactory(factory);
}

void ReleaseStartupRegistrations() {
    for (TResourceFactory* factory : GetStartupFactories()) GetResourceManager().UnregisterFactory(factory);
}

} // namespace DravexStartup
