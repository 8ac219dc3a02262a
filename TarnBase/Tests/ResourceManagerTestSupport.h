#pragma once
// A text resource type for the manager and importer tests, a bank of such
// files in a scratch directory mounted on the library's one manager, and a
// hook that sees every load (to block it or note its order).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TarnBase/Files/FileObj.h"
#include "TarnBase/Resources/ResourceBank.h"
#include "TarnBase/Resources/ResourceFactory.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TestSupport/ScratchDir.h"

namespace mgrtest {

class TNote;

// Called at the start of every load with the resource's tag.
inline std::function<void(const std::string&)>& LoadHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

struct TNoteTraits {
    typedef TNote TResourceClass;
    static const char* TypeName() { return "TNote"; }
    static constexpr int AsciiVersion = 1;
    static constexpr int BinaryVersion = 1;
    static constexpr bool AsciiVersioned = false;
    static constexpr bool Compilable = true;
    static constexpr bool Dependencies = false;
};

class TNoteFactory : public TResourceFactoryOf<TNoteTraits> {};

inline TNoteFactory& NoteFactory() {
    static TNoteFactory factory;
    return factory;
}

// Its text is the file's content. A text "use:<name>" loads that resource
// too while it loads (a dependency); "badsave" cannot be saved.
class TNote : public TResource {
public:
    ~TNote() override {
        if (mUsed) mUsed->ReleaseRef();
    }
    TError LoadAscii(TFileObj* file) override { return Load(file); }
    TError LoadBinary(TFileObj* file) override { return Load(file); }
    TError SaveAscii(TFileObj* file) override { return Save(file); }
    TError SaveBinary(TFileObj* file) override { return Save(file); }
    bool IsValidVersion(uint32_t, bool) override { return true; }
    TResourceFactory* GetFactory() override { return &NoteFactory(); }

    std::string mText;
    TResource* mUsed = nullptr;

private:
    TError Load(TFileObj* file) {
        if (LoadHook()) LoadHook()(GetTag().begin());
        if (!file) return kErrFail;
        int length = file->Length() - file->GetPos();
        mText.assign(static_cast<size_t>(length > 0 ? length : 0), '\0');
        if (length > 0 && file->Read(mText.data(), length) != length) return kErrFail;
        if (mText.rfind("use:", 0) == 0) {
            mUsed = GetResourceManager().GetResource(mText.substr(4).c_str(), 0);
            if (!mUsed) return kErrFail;
        }
        return kErrOk;
    }
    TError Save(TFileObj* file) {
        if (mText == "badsave") return kErrFail;
        return file->Write(mText.data(), static_cast<int>(mText.size())) ? kErrOk : kErrFail;
    }
};

inline TNote* AsNote(TResource* resource) { return static_cast<TNote*>(resource); }

// Spins (yielding) until `done` holds; false after ten seconds, so a broken
// importer fails the test instead of hanging it.
inline bool WaitUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// The manager started, TNote registered, and a writable bank over
// `dir`/src whose "*.txt" files are TNote resources named after the file,
// compiled into `dir`/bin.
class TManagerFixture : public testing::Test {
protected:
    typedef TResourceManager_I::TName TName;

    void SetUp() override {
        mManager.Initialise();
        mManager.RegisterFactory(&NoteFactory());
        mManager.SetStoreAutocompiledResources(true);
        mManager.SetUsePrecompiledResources(true);
        mManager.SetUseSourceResources(true);
        mManager.SetCheckDependencies(1);
        mDir.WriteFile("rules.rre", "PATHRULE \"./<*>.txt\" Tag=\"$1\" Type=\"TNote\"\n");
        std::filesystem::create_directories(mDir / "src");
        std::filesystem::create_directories(mDir / "bin");
    }
    void TearDown() override {
        mManager.Shutdown(); // stops the importer first
        LoadHook() = nullptr;
        mManager.UnregisterFactory(&NoteFactory());
    }
    // Mounts the bank once the files are written.
    TResourceBank* Mount(bool compiled = true) {
        TResourceBank_I* bank = mManager.AddBank(0, TName(Src().c_str()), TName(Rules().c_str()), true, TName());
        if (bank && compiled) bank->OpenCompiledStorage(0, TName((mDir / "bin").c_str()));
        return static_cast<TResourceBank*>(bank);
    }
    std::string Src() const { return mDir / "src"; }
    std::string Rules() const { return mDir / "rules.rre"; }
    void Write(const std::string& name, const std::string& text) { mDir.WriteFile("src/" + name + ".txt", text); }

    TScratchDir mDir;
    TResourceManager& mManager = static_cast<TResourceManager&>(GetResourceManager());
};

} // namespace mgrtest
