// The component a component tree makes its root from by name; it adds
// nothing to TComponent.
#include "TarnBase/General/Runtime/Component.h"

class TBaseRootComponent : public TComponent {
    DECLARE_RUNTIME_CLASS(TBaseRootComponent)
};

IMPLEMENT_RUNTIME_CLASS(TBaseRootComponent, TComponent)
