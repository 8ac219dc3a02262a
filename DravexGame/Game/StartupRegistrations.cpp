/*
 * Keeps one ordered list of resource factories and runs through it twice in the program's life,
 * once to register them with the resource manager and once to unregister them. Both loops build
 * the list afresh from the same function, so a factory added there is covered at both ends.
 */
#include "DravexGame/Game/StartupRegistrations.h"

#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/AnimationSet.h"
#include "Middleware/TarnGraphics/TextResource.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Files/XMLFile.h"
#include "TarnBase/General/Runtime/RootContainerImporter.h"
#include "TarnBase/General/Runtime/RootMapResource.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/Framework/Settings/ControlSettingsBank.h"
#include "TarnGUI/Framework/KeyboardShortcuts.h"
#include "TarnGUI/tngui/Settings.h"
#include "TarnSound/Managers/SfxPropsBank.h"
#include "TarnSound/SubBand/SubBandResource.h"

namespace DravexStartup {

TLibVector<TResourceFactory*> GetStartupFactories() {
    // The order of the entries is the order of registration. Entries without an ampersand are
    // themselves pointers and are read at each call, so they must hold the same factories at
    // release as at registration; the others are static objects whose address is taken.
    return {
        TTexture::mFactory,
        TFont::mFactory,
        TImageSet::mFactory,
        TAnimation::mFactory,
        TAnimationSet::mFactory,
        TAnimationEventSet::mFactory,
        &TIniFile::mFactory,
        &TXMLFile::mFactory,
        &tngui::TSettingsFile::mFactory,
        &TControlSettingsBank::mFactory,
        &TKeyboardShortcuts::mFactory,
        &TSubBandResource::mFactory,
        &TSfxPropsBank::mFactory,
        TElementClumpCollection::mFactory,
        TStoredElementFile::mFactory,
        &TRootContainerImporter::mFactory,
        &TRootMapResource::mFactory,
        TModelInfo::mFactory,
    };
}

void RegisterStartupFactories() {
    for (TResourceFactory* factory : GetStartupFactories()) GetResourceManager().RegisterFactory(factory);
}

void ReleaseStartupRegistrations() {
    for (TResourceFactory* factory : GetStartupFactories()) GetResourceManager().UnregisterFactory(factory);
}

} // namespace DravexStartup
