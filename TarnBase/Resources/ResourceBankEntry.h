/*
 * Questions about the resource's files, names and paths are answered from the description mInfo,
 * whose flag bits say which files exist. Bank code reaches the public members directly: it stores
 * the object here when it makes one, edits the flag bits after a compile or a failed load, and
 * refills the header while importing, so the answers change without a setter.
 */
#pragma once
// TResourceBankEntry: one resource a bank provides: its description, the
// loaded object (the entry holds no reference of its own) and the header of
// its compiled file as last read or recorded.
#include "TarnBase/Resources/CompiledResourceFile.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceEntryInfo.h"

class TResourceBankEntry : public TResourceBankEntry_I {
public:
    TResourceBankEntry(const TResourceEntryInfo& info, TResource* resource) : mInfo(info), mResource(resource) {}

    bool HasSourceFile() override { return mInfo.HasFlags(TResourceEntryInfo::FlagSource); }
    bool HasCompiledFile() override { return mInfo.HasFlags(TResourceEntryInfo::FlagCompiled); }
    bool IsCompiledInCompiledStorage() override {
        return mInfo.HasFlags(TResourceEntryInfo::FlagCompiledInCompiledStorage);
    }
    TName& GetType() override;
    TName& GetName() override { return mInfo.mName; }
    uint32_t GetID() override { return mInfo.GetID(); }
    TName GetSourcePath(TName* type) override;
    TName GetCompiledPath(const char* type) override { return mInfo.GetCompiledPath(type); }
    TName* GetParameter(const char* name) override;
    bool GetBoolParameter(const char* name, bool defaultValue) override;
    float GetFloatParameter(const char* name, float defaultValue) override;
    int GetIntegerParameter(const char* name, int defaultValue) override;
    void SetParameter(const char* name, const char* value) override;
    bool UsesCompiledFile() override;
    TResource* GetResource() override { return mResource; }
    void SetModified(bool modified) override { mModified = modified; }
    void GetDependencyIDs(TLibVector<uint32_t>& ids) override;
    bool GetDependencies(TLibVector<TDependency>& dependencies, bool recursive) override;
    TResourceBank_I* GetBank() override;

    TResourceEntryInfo mInfo;
    // Null until the bank makes the object; it must be cleared before the object is destroyed, or
    // a lookup would return a dead pointer.
    TResource* mResource;
    bool mVerified = false;
    bool mModified = false;
    // Gathered during an import and written in front of the data by a compile.
    TCompiledResourceFileHeader mHeader;
};
