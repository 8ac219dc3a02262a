#pragma once
// TSfxPropsBank: the resource of a ".spb" property bank, a text file of
// sound-effect records. Loading the bank reads every record and hands a copy
// of each to the host's property list (the sound-effect manager's); the
// resource itself keeps nothing. Banks are only read: there is no binary
// form and nothing writes one.
//
// The file: a title line, "version=N", "count=N", then count records in the
// layout of that version (TSfxProperties::Load). Faults are reported on the
// debug output as "Error in <file> at line N: ..." and fail the load; the
// records read before the fault stay added.
#include <cstdint>

#include "TarnBase/General/Error.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceFactory.h"

class TSfxPropsBank;

struct TSfxPropsBankTraits {
    typedef TSfxPropsBank TResourceClass;
    static const char* TypeName() { return "TSfxPropsBank"; }
    static constexpr int AsciiVersion = 2;
    static constexpr int BinaryVersion = 2;
    static constexpr bool AsciiVersioned = true;
    static constexpr bool Compilable = false;
    static constexpr bool Dependencies = false;
};

class TSfxPropsBankFactory : public TResourceFactoryOf<TSfxPropsBankTraits> {
public:
    // A new, empty bank; the last queried version starts again at 0.
    TResource* Create() override;
};

class TSfxPropsBank : public TResource {
public:
    static constexpr int CurrentVersion = 15;

    TError LoadAscii(TFileObj* file) override;
    TError LoadBinary(TFileObj* file) override { return kErrFail; }
    TError SaveBinary(TFileObj* file) override { return kErrFail; }
    bool IsValidVersion(uint32_t version, bool ascii) override { return true; }
    TResourceFactory* GetFactory() override { return &mFactory; }

    // Remembers the version asked about; every version is accepted.
    bool IsValidVersion(int version, bool ascii) {
        LastVersionQueried = version;
        return true;
    }
    static int GetLoadVersion() { return LastVersionQueried; }
    // Writes nothing.
    TError Save() { return kErrOk; }

    static int LastVersionQueried;
    static TSfxPropsBankFactory mFactory;
};
