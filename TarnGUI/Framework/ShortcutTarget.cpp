/*
 * Fills specifiers, hands them out by index, and on destruction takes the target out of the
 * registry before freeing them.
 */
#include "TarnGUI/Framework/ShortcutTarget.h"

#include "TarnGUI/Framework/ShortcutFunctions.h"

void TShortcutSpecifier::Initialize(const char* typeName, const char* functionName, bool fireOnRelease) {
    mTypeName.Append(typeName);
    mFunctionName.Append(functionName);
    mFireOnRelease = fireOnRelease;
}

TShortcutTarget::~TShortcutTarget() {
    // DeRegister reads the names from mShortcuts, so it must run before the array is freed.
    GetShortcutFunctions().DeRegister(this);
    delete[] mShortcuts;
}

TShortcutSpecifier* TShortcutTarget::GetShortcut(int index) const {
    if (index < 0 || index >= mNumShortcuts || !mShortcuts) return nullptr;
    return &mShortcuts[index];
}
