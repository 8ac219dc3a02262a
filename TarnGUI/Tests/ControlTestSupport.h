#pragma once
// Shared by the tests of the controls: a controller laid out as the 1024 x
// 768 GUI space, renderer resources (textures, image sets) that the
// resource manager hands out by name, settings banks in a scratch
// directory, and a sound player that knows effects by name and records
// what played.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TestSupport/ScratchDir.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/Settings/ControlSettingsBank.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/UISoundPlayer.h"
#include "TarnSound/Managers/SfxProperties.h"
#include "TarnSound/Managers/SoundWorlds.h"

namespace controltest {

typedef TControl::TText TText;

// Effects exist for the names given to Know; every play is recorded by name.
class TNamedSoundPlayer : public TUISoundPlayer {
public:
    TNamedSoundPlayer() { mWorlds.Init(); }
    void Know(const std::string& name) { mNames[TResource::StrToID(name.c_str())] = name; }
    TSfxProperties* GetBestProperties(uint32_t id) override {
        auto found = mNames.find(id);
        return found == mNames.end() ? nullptr : &mProperties[id];
    }
    uint32_t Play(TSfxProperties* properties) override {
        for (auto& [id, stored] : mProperties)
            if (&stored == properties) mPlayed.push_back(mNames[id]);
        return 1;
    }
    TSoundWorlds& GetSoundWorlds() override { return mWorlds; }

    TSoundWorlds mWorlds;
    std::map<uint32_t, std::string> mNames;
    std::map<uint32_t, TSfxProperties> mProperties;
    std::vector<std::string> mPlayed;
};

// The library's resource manager over a scratch directory, with the bank
// and renderer factories; textures and image sets are added in memory.
class ControlTest : public testing::Test {
protected:
    typedef TResourceManager_I::TName TName;

    void SetUp() override {
        TControlSettingsBank::ReleaseSharedBanks();
        mManager.Initialise();
        mManager.RegisterFactory(&TControlSettingsBank::mFactory);
        mManager.RegisterFactory(TTexture::mFactory);
        mManager.RegisterFactory(TImageSet::mFactory);
        mManager.SetUseSourceResources(true);
        mDir.WriteFile("rules.rre", "PATHRULE \"./<*>.csb\" Tag=\"$1.csb\" Type=\"TControlSettingsBank\"\n"
                                    "PATHRULE \"./<*>.dlg\" Tag=\"$1.dlg\" Type=\"TControlSettingsBank\"\n");
        std::filesystem::create_directories(mDir / "src");
        gc.GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(1024, 768));
        gc.UpdateControlTrans(true);
        TUISoundPlayer::Set(&sounds);
    }
    void TearDown() override {
        TUISoundPlayer::Set(nullptr);
        TTexBank::RemoveAll();
        for (TResource* resource : mOwned) resource->ReleaseRef();
        mOwned.clear();
        TControlSettingsBank::ReleaseSharedBanks();
        mManager.Shutdown();
        mManager.UnregisterFactory(&TControlSettingsBank::mFactory);
        mManager.UnregisterFactory(TTexture::mFactory);
        mManager.UnregisterFactory(TImageSet::mFactory);
    }
    void WriteBank(const std::string& name, const std::string& text) { mDir.WriteFile("src/" + name, text); }
    // Banks written after the first Mount (or the first resource added) are
    // not seen.
    void Mount() {
        if (mBank) return;
        mBank = mManager.AddBank(0, TName((mDir / "src").c_str()), TName((mDir / "rules.rre").c_str()), true, TName());
        ASSERT_NE(mBank, nullptr);
    }
    // The resource manager hands the resource out under the name from now
    // on; the test keeps the creator's reference until it ends.
    void AddResource(const char* name, TResource* resource) {
        if (!mBank) Mount();
        mOwned.push_back(resource);
        ASSERT_NE(
            mManager.AddEntry(mBank, TName(name), TName(), TName(resource->GetFactory()->GetTypeName()), resource),
            nullptr);
    }
    // A texture of that size, every pixel of the colour, known to the
    // texture bank by the name's ID and to the resource manager by name.
    TTexture* AddTexture(const char* name, int width, int height, uint32_t colour = 0xFFFFFFFFu) {
        TTexture* texture = TTextureUtils::CreateBlank(width, height);
        TTextureUtils::Clear(texture, TPackColour(colour));
        AddResource(name, texture);
        TTexBank::AddTex(TResource::StrToID(name), texture);
        return texture;
    }
    // An image set of one texture: each picture a w x h cell of it.
    TImageSet* AddImageSet(const char* name, const char* textureName, const std::vector<std::string>& pictures,
                           int w = 16, int h = 16) {
        AddTexture(textureName, w, h);
        auto* set = new TImageSet;
        for (const std::string& picture : pictures)
            set->AddImage(picture.c_str(), TRectangle(0.0f, 1.0f, 0.0f, 1.0f), TResource::StrToID(textureName), w, h);
        AddResource(name, set);
        return set;
    }

    TScratchDir mDir;
    TResourceManager& mManager = static_cast<TResourceManager&>(GetResourceManager());
    TResourceBank_I* mBank = nullptr;
    std::vector<TResource*> mOwned;
    TGuiController gc;
    TNamedSoundPlayer sounds;
};

} // namespace controltest
