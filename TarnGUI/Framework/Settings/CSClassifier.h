#pragma once
// TCSClassifier: turns the type names of settings text into TCSType values
// and creates the settings object and the control of each type. A program
// may install a classifier of its own (TControlSettings::SetClassifier) to
// add types; the library's instance is TControlSettings::LibraryClassifier.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnGUI/Framework/Settings/CSType.h"

class TControlSettings;
class TControl;

class TCSClassifier : public TBaseAllocator {
public:
    typedef TString TText;

    TCSClassifier() = default;
    TCSClassifier(const TCSClassifier&) = default;
    TCSClassifier& operator=(const TCSClassifier&) { return *this; }

    // Virtual operations, in slot order. Types outside 0 to 27 are not
    // passed to GetTypeName and CreateControl.
    virtual TText GetTypeName(TCSType type);
    // Whole and case-sensitive; eCSUnknown for a name not in the table.
    virtual TCSType GetCSType(const char* name);
    // The settings object of the type, before SetupDefaults; null for types
    // above 27.
    virtual TControlSettings* CreateSettings(TCSType type);
    // A default-constructed control of the type.
    virtual TControl* CreateControl(TCSType type);

    static const char* const TypeNames[eCSNumTypes];
};
