#pragma once
// tngui::TControlManager: the process-wide registry from a control type name
// (by TResource::StrToID, so case is ignored) to the creator that makes and
// destroys controls of that class. Each control class registers its creator
// from a static initialiser, so the registry is complete once the library is
// loaded.
#include <cstdint>

#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Resources/Resource.h"

namespace tngui {

class TControl;

class TControlFactory_I : public TBaseAllocator {
public:
    virtual ~TControlFactory_I() = default;
    // A new control, not yet initialised; null when allocation fails.
    virtual TControl* Create() = 0;
    // Ignores null.
    virtual void Destroy(TControl* control);
};

class TControlManager {
public:
    typedef TLibMap<uint32_t, TControlFactory_I*> TFactories;

    TControlManager() = default;
    TControlManager(const TControlManager& other) = default;
    TControlManager& operator=(const TControlManager& other) = default;
    // Frees every creator in the map.
    ~TControlManager();

    // Replaces a creator registered earlier under the same name (the earlier
    // one is freed).
    void RegisterType(const char* typeName, TControlFactory_I* creator);
    TFactories& Factories() { return mFactories; }
    // The creator of that type name, or null; adds no entry.
    TControlFactory_I* Find(const char* typeName) const;

private:
    TFactories mFactories;
};

// The one registry, built on first use.
TControlManager& ControlManager();

// The creator of one control class; constructing it registers it.
template <class T>
class TControlCreator {
public:
    class TFactory : public TControlFactory_I {
    public:
        TControl* Create() override { return new T; }
    };

    explicit TControlCreator(const char* typeName) { ControlManager().RegisterType(typeName, new TFactory); }
};

// Creates a control through the creator of its type, initialises it under
// the parent and records the creator; null without a creator.
TControl* CreateControl(const char* typeName, const char* name, TControl* parent);
// Terminates the control and destroys it through its creator; one without
// a creator is only terminated (and reported).
void DestroyControl(TControl* control);

} // namespace tngui
