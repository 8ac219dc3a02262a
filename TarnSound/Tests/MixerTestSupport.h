#pragma once
// An "audio.cfg" served by the library's resource manager from a scratch
// directory, and a machine description (processor speed, vendor, features,
// memory) that tests can set and that is put back afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TarnBase/Files/IniFile.h"
#include "TarnBase/General/CPU.h"
#include "TarnBase/General/Memory.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TestSupport/ScratchDir.h"

namespace mixertest {

class TAudioConfigTest : public testing::Test {
protected:
    typedef TResourceManager_I::TName TName;

    void SetUp() override {
        mDir = mScratch.Path();
        std::filesystem::create_directories(mDir + "/src");
        Write("rules.rre", "PATHRULE \"./<*.cfg>\" Tag=\"$1\" Type=\"TIniFile\"\n");
        mManager.Initialise();
        mManager.RegisterFactory(&TIniFile::mFactory);
        mManager.SetUseSourceResources(true);
        mSavedSpeed = TCPU::Speed;
        mSavedVendor = TCPU::Vendor;
        mSavedFeatures = TCPU::Features;
        mSavedMemory = TMemory::m_Status.dwTotalPhys;
    }
    void TearDown() override {
        mManager.Shutdown();
        mManager.UnregisterFactory(&TIniFile::mFactory);
        TCPU::Speed = mSavedSpeed;
        TCPU::Vendor = mSavedVendor;
        TCPU::Features = mSavedFeatures;
        TMemory::m_Status.dwTotalPhys = mSavedMemory;
    }

    // Writes "audio.cfg" and mounts the bank that serves it.
    void ServeAudioConfig(const std::string& text) {
        Write("src/audio.cfg", text);
        ASSERT_NE(
            mManager.AddBank(0, TName((mDir + "/src").c_str()), TName((mDir + "/rules.rre").c_str()), true, TName()),
            nullptr);
    }
    // A machine of speed MHz and memory MB, Intel, with these features.
    void Machine(uint64_t megaHertz, uint64_t megaBytes, uint32_t features = 0, uint32_t vendor = TCPU::VendorIntel) {
        TCPU::Speed = megaHertz * 1000000;
        TCPU::Vendor = vendor;
        TCPU::Features = features;
        TMemory::m_Status.dwTotalPhys = megaBytes << 20;
    }

    TResourceManager_I& mManager = GetResourceManager();
    TScratchDir mScratch;
    std::string mDir;

private:
    void Write(const std::string& leaf, const std::string& text) {
        std::ofstream out(mDir + "/" + leaf, std::ios::binary);
        out << text;
    }

    uint64_t mSavedSpeed = 0;
    uint32_t mSavedVendor = 0;
    uint32_t mSavedFeatures = 0;
    decltype(TMemory::m_Status.dwTotalPhys) mSavedMemory = 0;
};

} // namespace mixertest
