/*
 * Checks how an entity works with its model: building and placing the clump, playing animations,
 * choosing lighting, and handing shaders, render states and sort depths to the meshes. A fixture
 * answers model requests from a table of short texts, so each test knows the exact bounds,
 * vertices, mesh flags and animation lengths. Entities are made from descriptions that name those
 * models and are put into the game, which builds their clumps. Animation tests step the game timer
 * first and then run ProcessEntities, since the state of a control is read after both.
 */
#include "DravexGame/Tests/EntityTestSupport.h"

#include "DravexGame/Entities/EntityClump.h"
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/ElementMaterial.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/Lighting.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "TarnBase/Resources/Resource.h"

#include <map>
#include <string>

using namespace enttest;

namespace {

// Models come from a table of texts instead of the mounted sources.
class EntityModelTest : public TEntityFixture {
protected:
    // The model source is set on the clump class and captures this fixture, so it has to be
    // cleared in TearDown before the fixture and its table go away.
    void SetUp() override {
        TEntityFixture::SetUp();
        TElementClump::SetModelSource([this](const char* name, std::string& text) {
            auto found = mModels.find(name);
            // False tells the caller that there is no such model.
            if (found == mModels.end()) return false;
            text = found->second;
            return true;
        });
        // The dancer has one mesh with a single vertex at (1, 2, 3) facing up, bounds reaching
        // from (-1, -2, 0) to (1, 2, 3), and two animations, spin of two seconds and wave of one.
        mModels["dancer.gr2"] = "Radius=1\nBounds=-1,-2,0,1,2,3\nMesh=m\nVertex=1,2,3,0,0,1\nAnimation=spin,2\n"
                                "Animation=wave,1\n";
        // The rock has no animations and two meshes whose flags differ: 6 is 2 + 4, the other is 2
        // alone.
        mModels["rock.gr2"] = "Radius=1\nMesh=m\nFlags=6\nVertex=0,0,0,0,0,1\nMesh=n\nFlags=2\n";
        AddDescription(20, "BuildingBlock", "Filename=dancer.gr2\n");
        AddDescription(21, "BuildingBlock", "Filename=rock.gr2\nLighting=INDOOR\n");
        AddDescription(22, "BuildingBlock");
    }
    // The base takes its entities down while the source is still in place; the source goes last.
    void TearDown() override {
        TEntityFixture::TearDown();
        TElementClump::SetModelSource(nullptr);
    }
    TEntity* InGame(uint32_t descriptionID, const TVector3& position = TVector3(4, 6, 0)) {
        TEntity* entity = Make(descriptionID, position);
        entity->AddToGame(Player(0));
        return entity;
    }
    std::map<std::string, std::string> mModels;
};

TEST_F(EntityModelTest, AddingToTheGameBuildsAndPlacesTheClump) {
    TEntity* dancer = InGame(20);
    TEntityElementClump* clump = dancer->GetClump();
    ASSERT_NE(clump, nullptr);
    // The user pointer leads from the clump back to its entity.
    EXPECT_EQ(clump->GetUserPointer(), dancer);
    EXPECT_TRUE(clump->IsInWorld());
    EXPECT_FLOAT_EQ(clump->GetWorldTrans().GetTranslate().y, 6.0f);
    ASSERT_NE(dancer->GetBoundingBox(), nullptr);
    // Element 1 is the upper corner of the box, whose z is the 3 from the model's Bounds.
    EXPECT_FLOAT_EQ(dancer->GetBoundingBox()[1].z, 3.0f);
    EXPECT_EQ(GetProcessListHead(), dancer);

    TEntity* plain = InGame(22);
    EXPECT_EQ(plain->GetClump(), nullptr) << "no model files, no clump";
    TEntity* rock = InGame(21);
    // The rock is neither at the head of the process list nor linked into it.
    EXPECT_EQ(rock->GetNextInProcessList(), nullptr);
    EXPECT_NE(GetProcessListHead(), rock) << "a model that does not animate is not processed";

    // SetClump(null) takes the old clump out of the world; a new clump after
    // it is not put in.
    dancer->SetClump(nullptr);
    // The entity takes over the new clump, so the test does not delete it.
    TEntityElementClump* fresh = new TEntityElementClump;
    dancer->SetClump(fresh);
    EXPECT_FALSE(fresh->IsInWorld());
    const std::string text = [&] {
        TTextSink sink;
        // The qualified call runs the base class's Save whatever the entity's own class overrides.
        // The clump is out of the world at this point, which is what puts NotInWorld into the
        // text.
        dancer->TEntity::Save(sink.Filter());
        return sink.Text();
    }();
    EXPECT_NE(text.find("NotInWorld\n"), std::string::npos);
}

TEST_F(EntityModelTest, AnimationsPlayRestartAndFinishOnTheGameClock) {
    TGameTimeStepper time;
    TEntity* dancer = InGame(20);
    const uint32_t spin = TResource::StrToID("spin");
    const uint32_t wave = TResource::StrToID("wave");
    TAnimationControl* first = dancer->PlayAnimation(spin, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(dancer->IsAnimationPlaying(spin));
    EXPECT_FALSE(dancer->IsAnimationFinished(spin));
    // Playing an animation that is already running replaces its control, leaving one in the model.
    // The first pointer is stale from here on and is not used again.
    TAnimationControl* again = dancer->PlayAnimation(spin, 0);
    EXPECT_EQ(dancer->GetClump()->GetAnimationModel()->GetControls().size(), 1u) << "the old control was stopped";
    EXPECT_NE(again, nullptr);
    EXPECT_TRUE(dancer->IsAnimationFinished(wave)) << "not playing counts as finished";
    // An animation that the model lacks gives null, so callers must check before using the
    // control.
    EXPECT_EQ(dancer->PlayAnimation(TResource::StrToID("unknown"), 0), nullptr);

    // One second of the two-second spin leaves it running; 1.5 more make 2.5 and end it.
    time.Step(1.0);
    ProcessEntities();
    EXPECT_FALSE(dancer->IsAnimationFinished(spin));
    EXPECT_FALSE(dancer->AreAllAnimationsFinished());
    time.Step(1.5);
    ProcessEntities();
    EXPECT_TRUE(dancer->IsAnimationFinished(spin));
    EXPECT_TRUE(dancer->AreAllAnimationsFinished());

    // Wave lasts one second, so the step of 100 seconds goes far past its length.
    TAnimationControl* looping = dancer->PlayAnimation(wave, AnimationLoop);
    time.Step(100.0);
    ProcessEntities();
    EXPECT_FALSE(dancer->AreAllAnimationsFinished()) << "a looping control never finishes";

    // A control running backwards is finished once its clock reaches 0.
    GrannySetControlSpeed(looping->mControl, -1.0f);
    // At speed -1 the clock runs from 0.5 down to 0 in the half second stepped below. The control
    // was started as a loop, yet it counts as finished when it gets there.
    GrannySetControlRawLocalClock(looping->mControl, 0.5f);
    EXPECT_FALSE(dancer->IsAnimationFinished(wave));
    time.Step(0.5);
    ProcessEntities();
    EXPECT_TRUE(dancer->IsAnimationFinished(wave));
    dancer->StopAllAnimations();
    EXPECT_FALSE(dancer->IsAnimationPlaying(wave));
}

// An animation takes as many frames to end late in a long game as early in
// one: a loaded game's clock starts again near zero, and a saved game that
// played on for hours must end the same animation on the same frame.
TEST_F(EntityModelTest, AnAnimationEndsAfterAsManyFramesWhateverTheGameClockReads) {
    const uint32_t spin = TResource::StrToID("spin"); // two seconds
    // Each run makes its own stepper, moves the game timer to the start time and begins a fresh
    // frame there, so the jump is not part of the animation's time.
    auto framesToEnd = [&](double start) {
        TGameTimeStepper time;
        GetGameTimer().SetTime(TTime::MakeSecondsFromFloat(start));
        GetGameTimer().ResetFrame();
        TEntity* dancer = InGame(20);
        dancer->PlayAnimation(spin, 0);
        int frames = 0;
        // The limit of 20 ends the loop even if the animation does not finish; the count would
        // then differ from the expected 11.
        for (; frames < 20 && !dancer->IsAnimationFinished(spin); ++frames) {
            // Ten steps make 1.99998 s and the eleventh passes two. The margin of 20 microseconds
            // is chosen finer than a float can hold late in a game: near 20000 its steps are about
            // 0.002 s, so an end worked out from the absolute time in a float could fall on
            // another frame.
            time.Step(0.199998);
            ProcessEntities();
        }
        return frames;
    };
    EXPECT_EQ(framesToEnd(5.4), 11) << "ten steps fall 20 microseconds short of two seconds";
    for (double start : {459.395416, 4000.3, 20000.7}) EXPECT_EQ(framesToEnd(start), 11) << start << " s";
}

TEST_F(EntityModelTest, PinnedLightingChangesOnlyWhenForced) {
    TEntity* rock = InGame(21);
    TLightData one, two;
    // The second argument forces the lighting and pins it. An unforced change is then ignored,
    // while a forced one replaces the pinned lighting. Both lights are locals, and the reset at
    // the end takes the clump off them.
    rock->SetLighting(&one, true);
    EXPECT_TRUE(rock->IsLightingPinned());
    EXPECT_EQ(rock->GetClump()->GetLighting(), &one);
    rock->SetLighting(&two, false);
    EXPECT_EQ(rock->GetClump()->GetLighting(), &one);
    rock->SetLighting(&two, true);
    EXPECT_EQ(rock->GetClump()->GetLighting(), &two);
    rock->ResetLighting();
    EXPECT_FALSE(rock->IsLightingPinned());
    EXPECT_NE(rock->GetClump()->GetLighting(), &two) << "chosen again by its description and position";
}

// A model's materials relight it: the clump's own material the whole model
// while it is enabled for the context drawn (the description's choice
// again when it is not), each mesh's material its mesh; static materials
// change nothing; scenery takes its own material again after its meshes.
TEST_F(EntityModelTest, MaterialsRelightTheModelAndItsMeshesInTheirRenderContext) {
    TEntity* rock = InGame(21);
    TEntityElementClump* clump = rock->GetClump();
    ASSERT_EQ(clump->GetNumMeshHeaders(), 2);
    // Kept before any material is set, to compare with what the clump returns to when its material
    // does not apply.
    TLightingBase* chosen = clump->GetLighting();
    auto* whole = new TLightData;
    auto* part = new TLightData;
    auto* own = new TElementMaterial;
    auto* meshes = new TElementMaterial;
    own->SetLighting(whole);
    meshes->SetLighting(part);
    clump->SetMaterial(own);
    // Just the second mesh gets a material, so the first one shows that a mesh without one gets no
    // override.
    clump->GetMeshHeader(1)->SetMaterial(meshes);
    TElementMeshHeader* lit = clump->GetMeshHeader(1);

    rock->ApplyMaterialLighting();
    EXPECT_EQ(clump->GetLighting(), whole);
    EXPECT_FALSE(rock->IsLightingPinned());
    EXPECT_EQ(lit->GetOverrideLighting(), part);
    EXPECT_EQ(clump->GetMeshHeader(0)->GetOverrideLighting(), nullptr) << "a mesh without a material";

    // Contexts are bits: 1 << 0 enables context 0, and drawing in context 2 finds its bit unset,
    // so both materials drop out. The context is put back to 0 right after the call for the steps
    // that follow.
    own->SetEnabledContexts(1u << 0);
    meshes->SetEnabledContexts(1u << 0);
    SetCurrentRenderContext(2);
    rock->ApplyMaterialLighting();
    SetCurrentRenderContext(0);
    EXPECT_EQ(clump->GetLighting(), chosen) << "the description's lighting again";
    EXPECT_EQ(lit->GetOverrideLighting(), nullptr);

    TLightData pinned;
    // The material replaces the pinned lighting on the clump but leaves the pin itself set.
    rock->SetLighting(&pinned, true);
    rock->ApplyMaterialLighting();
    EXPECT_EQ(clump->GetLighting(), whole) << "a pinned lighting gives way to the material";
    EXPECT_TRUE(rock->IsLightingPinned());

    own->SetStatic(true);
    meshes->SetStatic(true);
    // Static materials leave the lighting as it is, so the model and the mesh are first brought
    // back to their plain state; otherwise the values from the step before would still be there.
    rock->ResetLighting();
    lit->SetOverrideLighting(nullptr);
    rock->ApplyMaterialLighting();
    EXPECT_EQ(clump->GetLighting(), chosen) << "static: left alone";
    EXPECT_EQ(lit->GetOverrideLighting(), nullptr);

    // Scenery applies its own material to its clump again after the meshes.
    AddDescription(23, "Scenery", "ObjName=Rock\nFilename=rock.gr2\n---\n---\n---\n---\n");
    TEntity* stone = InGame(23);
    ASSERT_NE(stone->GetClump(), nullptr);
    stone->GetClump()->SetMaterial(own);
    stone->GetClump()->GetMeshHeader(1)->SetMaterial(meshes);
    meshes->SetStatic(false);
    // Cleared here so that the log holds just the two calls below. The rock is done after the
    // stone, so if it applied its material too, it would be the last entry and the count would be
    // 2.
    TGraphicsLog::Get().Clear();
    stone->ApplyMaterialLighting();
    rock->ApplyMaterialLighting();
    const TGraphicsCall* applied = TGraphicsLog::Get().Last("TElementMaterial::ApplyTo");
    ASSERT_NE(applied, nullptr);
    EXPECT_EQ(applied->mObject, stone->GetClump());
    EXPECT_EQ(TGraphicsLog::Get().Count("TElementMaterial::ApplyTo"), 1) << "not for the rock, a building block";

    // The rock goes back to its own lighting before the test drops its references to the lights
    // and materials.
    rock->ResetLighting();
    own->Release();
    meshes->Release();
    whole->Release();
    part->Release();
}

TEST_F(EntityModelTest, ShadersGoToMeshesByTheirGeometryFlags) {
    TEntity* rock = InGame(21);
    TElementClump* clump = rock->GetClump();
    // The two masks are wanted and unwanted flags. The first mesh has 6, which holds 0x2 but also
    // 0x4, so it is passed over; the second has just 0x2 and takes shader 5. The result tells
    // whether a mesh took it, so 0x8, which neither has, gives false.
    EXPECT_TRUE(SetClumpMeshShaders(clump, 5, 0x2, 0x4));
    EXPECT_EQ(clump->GetMeshHeader(0)->GetShader(), 0);
    EXPECT_EQ(clump->GetMeshHeader(1)->GetShader(), 5);
    EXPECT_FALSE(SetClumpMeshShaders(clump, 6, 0x8, 0));
}

TEST_F(EntityModelTest, MeshesWithATexturedMaterialTakeTheAlternativeLook) {
    TElementClump* clump = InGame(21)->GetClump();
    ASSERT_GE(clump->GetNumMeshHeaders(), 2);
    TElementMeshHeader* first = clump->GetMeshHeader(0);
    TElementMeshHeader* second = clump->GetMeshHeader(1);
    TTexture* texture = TTextureUtils::CreateBlank(4, 4);
    TRenderState normal("Normal"), ghost("Ghost");
    struct Case {
        bool mTextured;
        uint32_t mFlags[2];
        int32_t mAlpha;
        bool mAlternative;
    };
    // The alternative needs a texture, at least one of the two material flags set, and an alpha
    // setting of 0 or 1 in these cases; with 2 the same mesh stays normal. Without a texture the
    // flags do not matter.
    for (const Case& c : {Case{true, {1, 0}, 0, true}, Case{true, {0, 4}, 1, true}, Case{true, {0, 0}, 0, false},
                          Case{false, {1, 1}, 0, false}, Case{true, {1, 0}, 2, false}}) {
        first->mTexture = c.mTextured ? texture : nullptr;
        first->mMaterialFlags[0] = c.mFlags[0];
        first->mMaterialFlags[1] = c.mFlags[1];
        TElementMaterialManager::SetAlphaSetting(texture, c.mAlpha);
        // The result is true when a mesh took the alternative state, even though the second mesh
        // kept the normal one.
        EXPECT_EQ(SetClumpMeshRenderStates(clump, &normal, &ghost), c.mAlternative);
        EXPECT_EQ(first->GetRenderState(), c.mAlternative ? &ghost : &normal);
        EXPECT_EQ(second->GetRenderState(), &normal) << "a mesh without texture keeps the state";
    }
    // The mesh lets go of the texture and the alpha settings are cleared before the texture is
    // released, so neither is left pointing at it.
    first->mTexture = nullptr;
    TElementMaterialManager::ClearAlphaSettings();
    texture->ReleaseRef();
}

TEST_F(EntityModelTest, MeshPointsAndSortDepth) {
    TEntity* dancer = InGame(20, TVector3(10, 0, 0));
    TVector3 position, normal;
    // With one vertex the random choice has one outcome. The point comes back in world space: 10
    // from the entity plus 1 from the vertex is 11.
    ASSERT_TRUE(GetRandomMeshPoint(dancer->GetClump(), position, normal)) << "one mesh, one vertex";
    EXPECT_FLOAT_EQ(position.x, 11.0f);
    EXPECT_FLOAT_EQ(position.z, 3.0f);
    EXPECT_FLOAT_EQ(normal.z, 1.0f);
    // The offset goes along the normal, which points up, so z is 3 + 2 = 5.
    ASSERT_TRUE(GetRandomMeshPointOffset(dancer->GetClump(), position, 2.0f));
    EXPECT_FLOAT_EQ(position.z, 5.0f);

    TEntityElementClump* clump = dancer->GetClump();
    auto* header = static_cast<TEntityMeshHeader*>(clump->GetMeshHeader(0));
    // The clump's value reaches the mesh header when the clump is drawn, so the depth is read
    // after Draw.
    clump->SetOverrideValue(7.5f);
    clump->Draw(nullptr);
    EXPECT_FLOAT_EQ(header->GetSortDepth(), 7.5f);
    // The header's own override wins over the clump's 7.5 and needs no further draw.
    header->SetOverrideDepth(2.0f);
    EXPECT_FLOAT_EQ(header->GetSortDepth(), 2.0f);
}

} // namespace
