#pragma once
// tngui::TSettings: one block of a tngui settings tree: key/value texts in
// the order given (a key may repeat; readers take the first) and owned child
// blocks. tngui::TSettingsFile: the resource that reads a text file into such
// a tree, cutting it into blocks at every "Type=" and linking each block to
// the earlier block its "Parent" names.
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/Runtime/ParameterList.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Rectangle.h"
#include "TarnBase/Maths/Vector.h"
#include "TarnBase/Resources/ResourceFactory.h"

namespace tngui {

typedef TString TText;

class TSettings : public TBaseAllocator {
public:
    TSettings();
    TSettings(const char* key, const char* value);
    ~TSettings();
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    void AddSetting(const char* key, const char* value);
    void AddSettingsFromString(const char* text);
    // Takes ownership.
    void AddChildSettings(TSettings* child);

    // The first child whose "Name" matches (case ignored), or null.
    const TSettings* ChildSettings(const char* name) const;
    const TLibVector<TSettings*>& AllChildSettings() const { return mChildren; }

    // Readers: the first pair whose key matches exactly; false (null) and the
    // output untouched when there is none.
    const TText* Value(const char* key) const;
    bool Value(const char* key, TText& out) const;
    bool Value(const char* key, bool& out) const;
    bool Value(const char* key, int& out) const;
    bool Value(const char* key, unsigned long& out) const;
    bool Value(const char* key, float& out) const;
    bool Value(const char* key, TVector2& out) const;
    bool Value(const char* key, TVector3& out) const;
    bool Value(const char* key, TPackColour& out) const;
    bool Value(const char* key, TRectangle& out) const;
    template <class T>
    bool Value(const char* key, T* out) const {
        return Value(key, *out);
    }

private:
    TParameterList* mParameters;
    TLibVector<TSettings*> mChildren;
};

class TSettingsFile;

struct TSettingsFileTraits {
    typedef TSettingsFile TResourceClass;
    static const char* TypeName() { return "tngui::TSettingsFile"; }
    static constexpr int AsciiVersion = 0;
    static constexpr int BinaryVersion = 0;
    static constexpr bool AsciiVersioned = false;
    static constexpr bool Compilable = false;
    static constexpr bool Dependencies = false;
};

class TSettingsFileFactory : public TResourceFactoryOf<TSettingsFileTraits> {};

class TSettingsFile : public TResource {
public:
    static TSettingsFileFactory mFactory;

    TSettingsFile() = default;
    ~TSettingsFile() override;
    TSettingsFile(const TSettingsFile&) = delete;
    TSettingsFile& operator=(const TSettingsFile&) = delete;

    TError LoadAscii(TFileObj* file) override;
    // Settings files have no writer.
    TError SaveAscii(TFileObj*) override { return TError(kErrFail); }
    TError LoadBinary(TFileObj*) override { return TError(kErrFail); }
    TError SaveBinary(TFileObj*) override { return TError(kErrFail); }
    bool IsValidVersion(uint32_t, bool) override { return true; }
    TResourceFactory* GetFactory() override { return &mFactory; }

    TSettings* TopLevelSettings() const { return mTop; }

    // The parse itself, for text already in memory.
    void LoadText(const char* text);

private:
    TSettings* mTop = nullptr;
    // Blocks that ended up linked nowhere; kept until the file goes.
    TLibVector<TSettings*> mUnlinked;
};

} // namespace tngui
