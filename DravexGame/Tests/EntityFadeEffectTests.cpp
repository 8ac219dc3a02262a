// Entity fades: the alpha steps, the render state put on the entity, the
// end of the fade, and the fade saved with the level and bound again.
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Visuals/Lighting/VertexShaders.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kThing = 75001;

class EntityFadeTest : public enttest::TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        CreateSpecialEffectsGlobals(nullptr);
        AddDescription(kThing, "Entity");
        mEntity = Thing();
    }
    void TearDown() override {
        CreateDynamicSerialisedTasks(); // empties the queue
        DestroySpecialEffectsGlobals();
        for (TEntity* entity : mHeld) entity->Release();
        TEntityFixture::TearDown();
    }
    // A new entity the test holds, so it can be looked at after a fade
    // destroyed it and let it go.
    TEntity* Thing() {
        TEntity* entity = Make(kThing);
        entity->AddRef();
        mHeld.push_back(entity);
        return entity;
    }
    std::vector<TEntity*> mHeld;
    // Ends the fade as the manager does and lets the manager drop it.
    static void Finish(TEntityFadeEffect* fade) {
        fade->SetFinished();
        GetSpecialEffectsGlobals()->Process();
    }
    static std::vector<int> Alphas(TEntityFadeEffect* fade, float dt, int frames, bool* lastAnswer) {
        std::vector<int> alphas;
        for (int i = 0; i < frames; ++i) {
            *lastAnswer = fade->Update(dt);
            alphas.push_back(int(fade->GetAlpha()));
        }
        return alphas;
    }
    static std::string SaveBlock() {
        TManagedFileBuf file;
        EXPECT_TRUE(file.Open(0x4, 0));
        TAsciiOutFilter out;
        EXPECT_TRUE(out.Open(&file));
        SaveDynamicSerialisation(&out);
        out.CloseLayer();
        return std::string(reinterpret_cast<const char*>(file.GetBuffer()), size_t(file.Length()));
    }
    // Reads a saved block (its keyword line as the layout reader leaves it)
    // and re-creates what it holds.
    static void LoadBlock(std::string text) {
        text = text.substr(text.find('\n') + 1);
        TFixedFileBuf file;
        ASSERT_TRUE(file.Open(reinterpret_cast<unsigned char*>(text.data()), int(text.size()), 0x2));
        TAsciiInFilter in;
        ASSERT_TRUE(in.Open(&file));
        EXPECT_TRUE(ReadDynamicSerialisation(&in));
        in.CloseLayer();
        CreateDynamicSerialisedTasks();
    }
    static std::string Line(uint32_t entityID, const char* rest) {
        return "DynamicSerialisation\n1\nTEntityFadeEffect:m_uEntID=" + std::to_string(entityID) + "," + rest +
               "\nEndDynamicSerialisation\n";
    }
    TEntity* mEntity = nullptr;
};

TEST_F(EntityFadeTest, AFadeOutTruncatesItsStepsAndDestroysOrRemovesTheEntityWhenDropped) {
    for (bool destroy : {true, false}) {
        TEntity* entity = destroy ? mEntity : Thing();
        auto* fade = new TEntityFadeEffect(entity, 0.0f, 1.0f, false, destroy);
        bool goesOn = true;
        EXPECT_EQ(Alphas(fade, 0.25f, 4, &goesOn), (std::vector<int>{192, 128, 64, 0}));
        EXPECT_FALSE(goesOn) << "ends in the frame that reaches the end alpha";
        EXPECT_EQ(fade->GetRenderState()->mTextureFactor, 0x00FFFFFFu);
        EXPECT_FALSE(entity->IsDestroyed()) << "the entity goes with the fade, not before";
        Finish(fade);
        EXPECT_EQ(entity->IsDestroyed(), destroy);
    }
}

TEST_F(EntityFadeTest, AFadeInWaitsAtAlphaZeroWithItsRenderStateAlreadyOnTheEntity) {
    auto* fade = new TEntityFadeEffect(mEntity, 1.0f, 2.0f, true, false);
    EXPECT_FALSE(fade->HasSetRenderState());
    bool goesOn = false;
    EXPECT_EQ(Alphas(fade, 0.5f, 2, &goesOn), (std::vector<int>{0, 0}));
    EXPECT_TRUE(fade->HasSetRenderState()) << "alpha 0 is below 255";
    EXPECT_EQ(fade->GetRenderState()->mTextureFactor, 0x00FFFFFFu);
    ASSERT_NE(fade->GetSecondRenderState(), nullptr) << "not a character: the ghost pair";
    EXPECT_EQ(Alphas(fade, 0.5f, 2, &goesOn), (std::vector<int>{127, 255}));
    EXPECT_FALSE(goesOn);
    EXPECT_EQ(fade->GetSecondRenderState()->mTextureFactor, 0xFFFFFFFFu);
    Finish(fade);
    EXPECT_FALSE(mEntity->IsDestroyed());
}

TEST_F(EntityFadeTest, OpaqueHeldAndInstantFades) {
    auto* opaque = new TEntityFadeEffect(mEntity, 0.0f, 1.0f, 255, 255, false, false);
    EXPECT_FALSE(opaque->Update(0.1f)) << "255 to 255 ends at once";
    EXPECT_FALSE(opaque->HasSetRenderState());
    Finish(opaque);

    auto* held = new TEntityFadeEffect(mEntity, 0.0f, 0.5f, 255, 100, false, false);
    held->SetHold(true);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(held->Update(0.25f)) << i;
    EXPECT_EQ(held->GetAlpha(), 100.0f);
    Finish(held);

    // No duration: the frame that reaches the fade's time gives its end
    // alpha instead of dividing by nothing; the wait before is unchanged.
    auto* instant = new TEntityFadeEffect(mEntity, 0.5f, 0.5f, 255, 0, false, false);
    EXPECT_TRUE(instant->Update(0.25f));
    EXPECT_EQ(instant->GetAlpha(), 255.0f);
    EXPECT_FALSE(instant->Update(0.25f));
    EXPECT_EQ(instant->GetAlpha(), 0.0f);
    Finish(instant);
}

// The sphere-mapped character (105) fades through the character state and
// its special attachment (10041, carried) through the second one; when the
// fade goes, each wears its own state again, not the deleted ones.
TEST_F(EntityFadeTest, TheSphereMappedCharactersAttachmentFadesThroughTheSecondState) {
    AddDescription(105, "Minion");
    AddDescription(10041, "Item", "---\nHealth=10\n---\nItemType=Remote\nItemFitsInPocket=true\n");
    AddDescription(10042, "Item", "---\nHealth=10\n---\nItemType=Remote\nItemFitsInPocket=true\n");
    auto* character = dynamic_cast<TEntCharacter*>(Make(105));
    auto* other = dynamic_cast<TEntItem*>(Make(10042));
    auto* special = dynamic_cast<TEntItem*>(Make(10041));
    ASSERT_TRUE(character && other && special);
    for (TEntItem* item : {other, special}) character->AddInventoryItem(item, 0, kCarriedPocket);
    for (TEntity* entity : std::vector<TEntity*>{character, other, special}) entity->SetClump(new TEntityElementClump);
    auto* fade = new TEntityFadeEffect(character, 0.0f, 1.0f, false, false);
    ASSERT_NE(fade->GetSecondRenderState(), nullptr);
    EXPECT_TRUE(fade->Update(0.25f));
    EXPECT_EQ(character->GetClump()->GetRenderState(), fade->GetRenderState());
    EXPECT_EQ(special->GetClump()->GetRenderState(), fade->GetSecondRenderState());
    EXPECT_EQ(special->GetClump()->GetRenderState()->mTextureFactor, 0xC0FFFFFFu);
    EXPECT_NE(other->GetClump()->GetRenderState(), fade->GetSecondRenderState()) << "only the special attachment";
    const TRenderState* first = fade->GetRenderState();
    const TRenderState* second = fade->GetSecondRenderState();
    Finish(fade);
    EXPECT_NE(character->GetClump()->GetRenderState(), first);
    EXPECT_NE(special->GetClump()->GetRenderState(), second);
}

// A fading character lends its state to what it carries; an item dropped
// during the fade (a dying character's hat) takes its own back as it leaves
// the inventory, so the fade's end deletes a state nothing wears.
TEST_F(EntityFadeTest, AnItemDroppedDuringACharactersFadeTakesItsOwnStateBack) {
    AddDescription(75002, "Minion");
    AddDescription(75003, "Item", "---\nHealth=10\n---\nItemType=Remote\nItemFitsInPocket=true\n");
    auto* character = dynamic_cast<TEntCharacter*>(Make(75002));
    auto* hat = dynamic_cast<TEntItem*>(Make(75003));
    auto* kept = dynamic_cast<TEntItem*>(Make(75003));
    ASSERT_TRUE(character && hat && kept);
    for (TEntity* entity : std::vector<TEntity*>{character, hat, kept}) entity->SetClump(new TEntityElementClump);
    hat->AddRef(); // the test looks at it after the drop
    for (TEntItem* item : {hat, kept}) character->AddInventoryItem(item, 0, kCarriedPocket);
    hat->RestoreRenderState(); // the look it draws with of its own
    const TRenderState* own = hat->GetClump()->GetRenderState();
    ASSERT_NE(own, nullptr);
    auto* fade = new TEntityFadeEffect(character, 0.0f, 1.0f, false, false);
    ASSERT_TRUE(fade->Update(0.25f));
    ASSERT_EQ(hat->GetClump()->GetRenderState(), fade->GetRenderState()) << "lent";

    character->DropInventoryItem(hat);
    EXPECT_FALSE(character->IsCarrying(hat));
    EXPECT_EQ(hat->GetClump()->GetRenderState(), own) << "its own again on leaving the inventory";
    EXPECT_EQ(kept->GetClump()->GetRenderState(), fade->GetRenderState()) << "what stays carried still fades";
    EXPECT_TRUE(fade->Update(0.25f));
    EXPECT_EQ(hat->GetClump()->GetRenderState(), own) << "later frames leave the dropped item alone";
    Finish(fade);
    EXPECT_EQ(hat->GetClump()->GetRenderState(), own);
    EXPECT_EQ(kept->GetClump()->GetRenderState(), own);
    hat->Release();
}

// A fading character draws with the character state plus a stage whose
// alpha is the texture factor; on a device of two stages that stage takes
// the environment map's place.
TEST_F(EntityFadeTest, AFadingCharactersAlphaComesFromTheTextureFactor) {
    AddDescription(105, "Minion");
    for (auto [deviceStages, fadeStage] : {std::pair{4, 2}, std::pair{2, 1}}) {
        TRenderState::SetDeviceMaxStages(deviceStages);
        InitialiseCharacterShaders();
        auto* character = dynamic_cast<TEntCharacter*>(Make(105));
        ASSERT_NE(character, nullptr);
        character->SetClump(new TEntityElementClump);
        auto* fade = new TEntityFadeEffect(character, 0.0f, 1.0f, false, false);
        EXPECT_TRUE(fade->Update(0.25f));
        const TRenderState* drawn = character->GetClump()->GetRenderState();
        ASSERT_EQ(drawn, fade->GetRenderState());
        ASSERT_EQ(drawn->GetNumTextureStages(), fadeStage + 1) << deviceStages;
        EXPECT_EQ(drawn->GetStage(fadeStage).mAlphaOp, TOP_SELECTARG1) << deviceStages;
        EXPECT_EQ(drawn->GetStage(fadeStage).mAlphaArg1, TA_TFACTOR) << deviceStages;
        EXPECT_TRUE(drawn->mAlphaBlend);
        EXPECT_EQ(drawn->mTextureFactor >> 24, 0xC0u) << "a quarter of the way out";
        Finish(fade);
        DestroyCharacterShaders();
    }
    TRenderState::SetDeviceMaxStages(TRenderState::NumStages);
}

// An entity that counts the fades that told it they ended.
class TNotifiedThing : public TEntity {
public:
    using TEntity::TEntity;
    void OnFadeFinished(TEntityFadeEffect* fade) override { mFinished.push_back(fade); }
    std::vector<TEntityFadeEffect*> mFinished;
};

TEST_F(EntityFadeTest, OnlyAFadeAskedToNotifyTellsItsEntityWhenItGoes) {
    auto* thing = new TNotifiedThing(TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, FindEntityDescription(kThing),
                                     NewEntityID());
    thing->AddRef();
    mHeld.push_back(thing);
    auto* silent = new TEntityFadeEffect(thing, 0.0f, 1.0f, false, false);
    Finish(silent);
    EXPECT_TRUE(thing->mFinished.empty());
    auto* telling = new TEntityFadeEffect(thing, 0.0f, 1.0f, false, false, true);
    Finish(telling);
    EXPECT_EQ(thing->mFinished, std::vector<TEntityFadeEffect*>{telling}) << "told once, by that fade";
}

TEST_F(EntityFadeTest, IsSavedAsParameterTextAndBoundAgainByEntityID) {
    auto* fade = new TEntityFadeEffect(mEntity, 0.0f, 2.0f, false, true);
    fade->Update(0.5f);
    EXPECT_EQ(FindEntityFadeEffect(mEntity), fade);
    const std::string block = SaveBlock();
    const auto line = [&](const char* haveSet) {
        return "TEntityFadeEffect:m_uEntID=" + std::to_string(mEntity->GetEntityID()) +
               ",m_fSecsUntilStartFade=-0.500000,m_fSecsUntilEndFade=1.500000,m_fSecsFadeDuration=2.000000,m_"
               "alphaStart=255,"
               "m_alphaEnd=0,m_bDestroyAtEnd=true,m_bNotifyOnFinish=false,m_bHaveSetRenderState=" +
               haveSet + ",m_bHold=false";
    };
    EXPECT_EQ(block, "DynamicSerialisation\n1\n" + line("true") + "\nEndDynamicSerialisation\n");

    // The level is read again while this fade lives on: the copy is bound
    // to the same entity, puts its look on it at once and saves the same
    // text.
    LoadBlock(block);
    ASSERT_EQ(TDynamicSerialise::GetRegistry().size(), 2u);
    auto* loaded = dynamic_cast<TEntityFadeEffect*>(TDynamicSerialise::GetRegistry().back());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetEntity(), mEntity);
    TString text;
    loaded->SaveString(text);
    EXPECT_EQ(std::string(text.GetData()), line("true")) << "its look went back on the entity as it was read";
    Finish(fade);
    EXPECT_TRUE(mEntity->IsDestroyed()) << "the first fade destroyed it";
    Finish(loaded);
}

TEST_F(EntityFadeTest, ALoadedFadeToDestroyDestroysItsEntityAndOneWithoutEntityIsDropped) {
    LoadBlock(Line(mEntity->GetEntityID(), "m_fSecsUntilStartFade=-1,m_fSecsUntilEndFade=0.2,m_fSecsFadeDuration=3,"
                                           "m_alphaStart=255,m_alphaEnd=0,m_bDestroyAtEnd=true"));
    TEntityFadeEffect* fade = FindEntityFadeEffect(mEntity);
    ASSERT_NE(fade, nullptr);
    EXPECT_TRUE(fade->Update(0.1f));
    EXPECT_FALSE(fade->Update(0.2f));
    Finish(fade);
    EXPECT_TRUE(mEntity->IsDestroyed());

    LoadBlock(Line(999999, "m_alphaEnd=0"));
    ASSERT_EQ(TDynamicSerialise::GetRegistry().size(), 1u);
    auto* orphan = dynamic_cast<TEntityFadeEffect*>(TDynamicSerialise::GetRegistry().front());
    ASSERT_NE(orphan, nullptr);
    EXPECT_TRUE(orphan->IsFinished());
    GetSpecialEffectsGlobals()->Process();
    EXPECT_TRUE(TDynamicSerialise::GetRegistry().empty());
}

// A body's fade saved in the frame it ran past its end: the game it was
// saved from destroys the body at the effects' next pass, and so must the
// game loaded from it, not one pass later.
TEST_F(EntityFadeTest, AFadeSavedInTheFrameItEndedDestroysItsEntityAtTheFirstPassAfterTheLoad) {
    auto* fade = new TEntityFadeEffect(mEntity, 0.0f, 1.0f, false, true);
    fade->Update(0.5f);
    ASSERT_FALSE(fade->Update(0.6f)) << "ran past its end";
    fade->SetFinished();
    const std::string block = SaveBlock();
    GetSpecialEffectsGlobals()->Process();
    ASSERT_TRUE(mEntity->IsDestroyed()) << "the saved game drops it at the next pass";

    TEntity* loadedBody = Thing();
    std::string loaded = block;
    const std::string savedID = "m_uEntID=" + std::to_string(mEntity->GetEntityID()) + ",";
    loaded.replace(loaded.find(savedID), savedID.size(), "m_uEntID=" + std::to_string(loadedBody->GetEntityID()) + ",");
    LoadBlock(loaded);
    TEntityFadeEffect* loadedFade = FindEntityFadeEffect(loadedBody);
    ASSERT_NE(loadedFade, nullptr);
    EXPECT_EQ(loadedFade->GetAlpha(), 0.0f);
    GetSpecialEffectsGlobals()->Process();
    EXPECT_TRUE(loadedBody->IsDestroyed()) << "the loaded game drops it at its first pass too";

    // A held fade past its end goes on, loaded or not.
    TEntity* held = Thing();
    LoadBlock(Line(held->GetEntityID(), "m_fSecsUntilStartFade=-2,m_fSecsUntilEndFade=-1,m_fSecsFadeDuration=1,"
                                        "m_alphaStart=255,m_alphaEnd=0,m_bDestroyAtEnd=true,m_bHold=true"));
    GetSpecialEffectsGlobals()->Process();
    EXPECT_FALSE(held->IsDestroyed());
    ASSERT_NE(FindEntityFadeEffect(held), nullptr);
    Finish(FindEntityFadeEffect(held));
}

TEST_F(EntityFadeTest, WithoutTheEffectManagerNothingIsMadeFromSavedText) {
    DestroySpecialEffectsGlobals();
    LoadBlock(Line(mEntity->GetEntityID(), "m_alphaEnd=0"));
    EXPECT_TRUE(TDynamicSerialise::GetRegistry().empty());
    EXPECT_EQ(CreateEntityFadeEffect(mEntity, 0.0f, 1.0f, false, false), nullptr);
    CreateSpecialEffectsGlobals(nullptr);
}

} // namespace
