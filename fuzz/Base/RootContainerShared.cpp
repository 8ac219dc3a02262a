/*
 * Loads the input as a root-container save in the requested form, saves what loaded in that same
 * form, and loads the result again. Input that is refused, or a container that will not save, ends
 * the run quietly; a save that will not reload traps. The small object class sends its binary and
 * text methods through one streaming routine, so both forms carry the same fields in the same
 * order.
 */
#include "fuzz/Base/RootContainerShared.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/General/Runtime/RootContainerBank.h"
#include "TarnBase/General/Runtime/RootMap.h"
#include "TarnBase/General/Runtime/RuntimeClass.h"
#include "fuzz/FuzzSupport.h"

namespace {
class TFuzzThing : public TRootObject {
public:
    static TRootObject* Create() { return new TFuzzThing; }
    static inline TRuntimeClass ClassTFuzzThing{"TFuzzThing", &TRootObject::ClassTRootObject, &Create};
    TRuntimeClass* GetRuntimeClass() const override { return &ClassTFuzzThing; }
    TError ReadBinary(TFileObj& file) override {
        TIOAdapter io(&file, false);
        return Stream(io);
    }
    TError WriteBinary(TFileObj& file) override {
        TIOAdapter io(&file, true);
        return Stream(io);
    }
    TError ReadAscii(TAsciiInFilter& in) override {
        TIOAdapter io(&in);
        return Stream(io);
    }
    TError WriteAscii(TAsciiOutFilter& out) override {
        TIOAdapter io(&out);
        return Stream(io);
    }
    TError Stream(TIOAdapter& io) {
        io.StreamInt(mValue, "Value");
        io.StreamString(mText, "Text");
        io.StreamIntVector(mList, "List");
        return io.IsBad() ? kErrFail : kErrOk;
    }
    int32_t mValue = 0;
    TString mText;
    TLibVector<int32_t> mList;
};
} // namespace

int FuzzRootContainer(const uint8_t* data, size_t size, int form) {
    // Declared first, so it is destroyed after the file and the maps below.
    TRootContainerBank bank;
    fuzz::TInputFile file(data, size, "save.dat");
    TRootMap container;
    if (container.Load(file.Path().c_str(), form, false)) {
        // What loads saves, and the save loads again.
        std::string again = file.Folder() + "/again.dat";
        if (container.Save(again.c_str(), form, false)) {
            // The first map is deregistered before the second is made.
            container.DeRegisterMe();
            TRootMap reloaded;
            if (!reloaded.Load(again.c_str(), form, false)) __builtin_trap();
            reloaded.DeRegisterMe();
            // Returns here because the container is already deregistered; falling through would do
            // it twice.
            return 0;
        }
    }
    container.DeRegisterMe();
    return 0;
}
