// The entity settings panels: which panels a kind of entity gets, their
// stacking, and the set's hold on its entity; the statistics state hands
// its entity to them.
#include "DravexGame/Characters/CharacterDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/GUI/Dialogs/EntitySettingsPanels.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "DravexGame/GUI/Dialogs/TrainingProgressButton.h"
#include "DravexGame/GUI/EntityStatsState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/GUI/EntityActions.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/Tests/SelectionTestSupport.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "MinionTestSupport.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace minionstest;

// Checks the entity settings panels through a panel set that belongs to the fixture and is built
// on the fixture's own GUI controller. A test makes an entity, hands it to the set with SetEntity,
// and then asks the panels whether they apply or calls Show to stack and slide them out. Entity
// comes before Show, because the entity decides which panels take a place in the column. The set
// holds a reference on its entity until another entity or null replaces it. Other tests go through
// the statistics state and the global panel set, click panel buttons by calling their handlers
// directly, or check a single button or tool tip without the fixture.
class EntitySettingsPanelTest : public TMinionFixture {
protected:
    void SetUp() override {
        TMinionFixture::SetUp();
        // The set is created once the base fixture is up, and TearDown undoes the two in reverse,
        // so the panels exist only while the fixture's world does.
        mPanels.Create(&mController);
    }
    void TearDown() override {
        mPanels.Destroy();
        TMinionFixture::TearDown();
    }
    // A henchman whose description allows tags.
    TEntity* Henchman() {
        // The lookup lets one test ask for several henchmen: the description is added on the first
        // call and reused afterwards. The tag flag is set on the object because the description
        // text above carries no line for it.
        if (!FindEntityDescription(150)) {
            auto* description = static_cast<TEntCharacterDescription*>(AddDescription(
                150, "Henchman",
                "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\nAdvancementSchemeType=Henchman\n"));
            description->mCanBeTagged = true;
        }
        return AddMinion(150);
    }
    // The names come out in panel index order, so comparing the result with a list checks the
    // order of the panels as well as which ones apply.
    std::vector<std::string> Applicable() const {
        std::vector<std::string> names;
        for (int i = 0; i < TEntitySettingsPanelSet::kPanels; ++i)
            if (mPanels.GetPanel(i)->IsApplicable()) names.push_back(TEntitySettingsPanelSet::PanelName(i));
        return names;
    }

    // Declared before mPanels on purpose: members are destroyed in reverse order, so the
    // controller outlives the set that was created with its address.
    TWorldGuiController mController;
    TEntitySettingsPanelSet mPanels;
};

TEST_F(EntitySettingsPanelTest, EachKindGetsItsPanelsInStackingOrder) {
    TEntity* henchman = Henchman();
    mPanels.SetEntity(henchman);
    EXPECT_EQ(Applicable(), (std::vector<std::string>{"HenchmanBase", "CharacterHealth", "HenchmanAbilities",
                                                      "CharacterTag", "CharacterStatus", "Base2"}));

    // The flag is cleared before the minion is made and handed to the set, so the tag panel has to
    // be missing from the very first look at it.
    static_cast<TEntCharacterDescription*>(AddMinionDescription(151, "Worker"))->mCanBeTagged = false;
    mPanels.SetEntity(AddMinion(151));
    EXPECT_EQ(Applicable(), (std::vector<std::string>{"CharacterBase", "CharacterHealth", "MinionTraining",
                                                      "CharacterStatus", "Base2"}))
        << "a minion that cannot be tagged has no tag panel";

    AddDescription(152, "Object", "ObjName=Plant\n---\n---\n---\n---\n");
    mPanels.SetEntity(Make(152));
    EXPECT_EQ(Applicable(), (std::vector<std::string>{"ObjOrItemBase", "Base2"}));

    mPanels.SetEntity(nullptr);
    EXPECT_TRUE(Applicable().empty());
}

// A minion training towards a target: the panel grows to its training
// height, shows the arrow and names the target; without training it is the
// plain height and the arrow hides.
TEST_F(EntitySettingsPanelTest, TheTrainingPanelShowsATargetOnlyWhileTheMinionTrains) {
    AddMinionDescription(151, "Basic");
    TEntityDescription* target = AddMinionDescription(153, "Military");
    TEntMinion* minion = AddMinion(151);
    auto* panel = static_cast<TMinionTrainingPanel*>(mPanels.GetPanel(TEntitySettingsPanelSet::MinionTraining));
    // A width of 120 and a height of 10 are set first, so the checks can tell that the panel
    // replaces its height and leaves its width alone.
    panel->SetSize(TVector2(120.0f, 10.0f));
    mPanels.SetEntity(minion);
    EXPECT_EQ(panel->GetSize().y, TMinionTrainingPanel::kPlainHeight);
    EXPECT_TRUE(panel->mArrow.IsHidden());

    // The progress entry names description 153, whose text the title has to show. The set already
    // held the minion before its training began, so Refresh is called by hand to bring the panel
    // up to date.
    minion->AdvancementProgress().assign({{153, 40.0f}});
    minion->SetAdvancementScheme(0);
    panel->Refresh();
    EXPECT_EQ(panel->GetSize().x, 120.0f) << "the width stays";
    EXPECT_EQ(panel->GetSize().y, TMinionTrainingPanel::kTrainingHeight);
    EXPECT_FALSE(panel->mArrow.IsHidden());
    std::string title = target->GetTextDescription().GetData();
    // The title is expected in capitals. The cast to unsigned char is needed because toupper is
    // undefined for a negative char, which a letter outside ASCII can be.
    for (char& c : title) c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_STREQ(panel->mTraining.GetTitleControl()->GetString().GetData(), title.c_str());
}

// Opening remembers the panel's height: training that ends while the panel
// is open leaves it, and the panel stacked under it, where they were; the
// next opening takes the plain height and closes the column up.
TEST_F(EntitySettingsPanelTest, AnOpenTrainingPanelKeepsTheHeightItOpenedWith) {
    AddMinionDescription(151, "Basic");
    AddMinionDescription(153, "Military");
    TEntMinion* minion = AddMinion(151);
    minion->AdvancementProgress().assign({{153, 40.0f}});
    minion->SetAdvancementScheme(0);
    auto* panel = static_cast<TMinionTrainingPanel*>(mPanels.GetPanel(TEntitySettingsPanelSet::MinionTraining));
    panel->SetSize(TVector2(120.0f, 30.0f)); // the layout's height until the panel knows better
    // From the panel to the next one in the column.
    auto gap = [&] {
        // Panels that do not apply take no place in the column, so the search skips them. It has
        // no upper bound and relies on a later panel applying, as Base2 does for a minion; call
        // gap() only while an entity is set.
        int next = TEntitySettingsPanelSet::MinionTraining + 1;
        while (!mPanels.GetPanel(next)->IsApplicable()) ++next;
        // The column is stacked without spacing, so the distance between the two top edges is the
        // height the training panel was stacked with.
        return mPanels.GetPanel(next)->GetControlTrans2D().y - panel->GetControlTrans2D().y;
    };
    mPanels.SetEntity(minion);
    mPanels.Show();
    ASSERT_EQ(panel->GetSlideState(), SlidingDialog::SlideOpening);
    EXPECT_EQ(panel->GetSize().y, TMinionTrainingPanel::kTrainingHeight);
    EXPECT_EQ(gap(), TMinionTrainingPanel::kTrainingHeight);

    // Index -1 ends the training. Update then brings the arrow up to date but must not resize an
    // open panel, or it would no longer meet the panel below it.
    minion->SetAdvancementScheme(-1);
    panel->Update();
    EXPECT_TRUE(panel->mArrow.IsHidden()) << "the contents follow every frame";
    EXPECT_EQ(panel->GetSize().y, TMinionTrainingPanel::kTrainingHeight) << "the height stays while open";
    mPanels.Show();
    EXPECT_EQ(gap(), TMinionTrainingPanel::kTrainingHeight) << "showing again keeps the column";

    // Setting the same minion again would be ignored, so a different one goes in between. That
    // change closes the panels, and the next Show counts as a fresh opening that may take the
    // plain height.
    mPanels.SetEntity(AddMinion(151)); // another minion closes the column at once
    mPanels.SetEntity(minion);
    mPanels.Show();
    EXPECT_EQ(panel->GetSize().y, TMinionTrainingPanel::kPlainHeight);
    EXPECT_EQ(gap(), TMinionTrainingPanel::kPlainHeight);
}

// The progress icon shows the lower part of the stem's "O" picture: its top
// edge moves down by the part not yet trained; an unknown stem changes
// nothing.
TEST(TrainingProgressButton, TheIconShowsThePictureFromTheBottomUpToTheProgress) {
    TImageSet images;
    // The rectangle is given as left, right, top, bottom, so the picture runs from 0.2 down to 0.6
    // and is 0.4 high. At progress 0.25 the top edge becomes 0.6 - 0.25 * 0.4 = 0.5, while the
    // other three edges stay.
    images.AddImage("MilitaryO", TRectangle(0.25f, 0.5f, 0.2f, 0.6f), 7, 32, 32);
    TTrainingProgressButton button;
    button.SetProgress(images, "Military", 0.25f);
    const TUVRect& uv = button.mProgressIcon.GetUVRect();
    EXPECT_FLOAT_EQ(uv.mLeft, 0.25f);
    EXPECT_FLOAT_EQ(uv.mRight, 0.5f);
    EXPECT_FLOAT_EQ(uv.mBottom, 0.6f);
    EXPECT_FLOAT_EQ(uv.mTop, 0.5f) << "three quarters of the height are not shown";
    button.SetProgress(images, "Military", 1.5f);
    EXPECT_FLOAT_EQ(button.mProgressIcon.GetUVRect().mTop, 0.2f) << "progress is capped at the whole picture";
    // No "ScienceO" picture was added. Had the progress of 0 been applied all the same, the top
    // edge would have moved to 0.6; it stays at 0.2 from the call before.
    button.SetProgress(images, "Science", 0.0f);
    EXPECT_FLOAT_EQ(button.mProgressIcon.GetUVRect().mTop, 0.2f);
}

TEST_F(EntitySettingsPanelTest, ShowStacksTheApplicablePanelsFromTheFirstPanelsPlace) {
    // Each panel gets its own height, 10 plus its index, so a panel stacked with the wrong
    // neighbour's height shows up in the sum. All start at (800, 500), away from the column, so
    // one that Show fails to move is noticed too.
    for (int i = 0; i < TEntitySettingsPanelSet::kPanels; ++i) {
        mPanels.GetPanel(i)->SetSize(TVector2(100.0f, 10.0f + float(i)));
        mPanels.GetPanel(i)->SetControlTrans(TVector2(800.0f, 500.0f), true);
    }
    mPanels.GetPanel(0)->SetControlTrans(TVector2(700.0f, 40.0f), true);
    mPanels.SetEntity(Henchman());
    mPanels.Show();
    // y follows the expected top edge down the column from panel 0's place. A panel that applies
    // must sit at y and then adds its height; one that does not apply adds nothing and must not be
    // opening.
    float y = 40.0f;
    for (int i = 0; i < TEntitySettingsPanelSet::kPanels; ++i) {
        TEntitySettingsPanel* panel = mPanels.GetPanel(i);
        if (!panel->IsApplicable()) {
            EXPECT_NE(panel->GetSlideState(), SlidingDialog::SlideOpening) << i;
            continue;
        }
        EXPECT_EQ(panel->GetControlTrans2D().x, 700.0f) << i;
        EXPECT_EQ(panel->GetControlTrans2D().y, y) << i;
        EXPECT_EQ(panel->GetSlideState(), SlidingDialog::SlideOpening) << i;
        y += panel->GetSize().y;
    }
    // After the loop y is the bottom of the column. Base2's height is 27, from 10 plus its index
    // 17 in the loop that set the sizes, so its top lies at y - 27. A panel inserted before Base2
    // changes this number.
    EXPECT_EQ(mPanels.GetPanel(TEntitySettingsPanelSet::Base2)->GetControlTrans2D().y, y - 27.0f)
        << "Base2 closes the column";

    mPanels.Hide();
    for (int i = 0; i < TEntitySettingsPanelSet::kPanels; ++i)
        EXPECT_NE(mPanels.GetPanel(i)->GetSlideState(), SlidingDialog::SlideOpening) << i;
}

TEST_F(EntitySettingsPanelTest, TheSetHoldsOneReferenceAndTheSameEntityChangesNothing) {
    TEntity* henchman = Henchman();
    // The world holds references of its own on the entity, so the count is compared with its value
    // before the set took hold, not with a fixed number.
    const int32_t before = henchman->GetRefCount();
    mPanels.SetEntity(henchman);
    EXPECT_EQ(henchman->GetRefCount(), before + 1);
    mPanels.Show();
    mPanels.SetEntity(henchman);
    EXPECT_EQ(henchman->GetRefCount(), before + 1);
    EXPECT_EQ(mPanels.GetPanel(TEntitySettingsPanelSet::Base2)->GetSlideState(), SlidingDialog::SlideOpening)
        << "the same entity does not hide the column";

    AddMinionDescription(151, "Worker");
    TEntity* minion = AddMinion(151);
    // Swapping entities has to give back the henchman's reference as well as take the minion's;
    // the null at the end gives back the last one.
    mPanels.SetEntity(minion);
    EXPECT_EQ(henchman->GetRefCount(), before);
    EXPECT_EQ(mPanels.GetPanel(TEntitySettingsPanelSet::Base2)->GetSlideState(), SlidingDialog::SlideClosed)
        << "a new entity hides every panel at once";
    mPanels.SetEntity(nullptr);
    EXPECT_EQ(minion->GetRefCount(), before);
}

TEST_F(EntitySettingsPanelTest, TheStatisticsStateShowsThePanelsWhenAskedAndLetsGoOnExit) {
    // The statistics state works on the global panel set, so this test creates that one and leaves
    // the fixture's mPanels unused. The default state is pushed first so that popping the
    // statistics state has a state to return to.
    CreateEntitySettingsPanels(&mController);
    SetGameGuiController(&mController);
    mController.PushUIState(&GetDefaultUIState(), -1);
    TEntity* henchman = Henchman();
    TEntityStatsState& stats = GetEntityStatsState();
    // The entity and the panel flag are set before the push, because entering the state is what
    // shows the panels: the checks follow the push with no update in between.
    stats.SetEntity(henchman, true);
    mController.PushUIState(&stats, -1);
    TEntitySettingsPanelSet* panels = GetEntitySettingsPanels();
    EXPECT_EQ(panels->GetEntity(), henchman);
    EXPECT_EQ(panels->GetPanel(TEntitySettingsPanelSet::HenchmanBase)->GetSlideState(), SlidingDialog::SlideOpening);
    mController.PopUIState();
    EXPECT_EQ(panels->GetEntity(), nullptr);
    EXPECT_NE(panels->GetPanel(TEntitySettingsPanelSet::HenchmanBase)->GetSlideState(), SlidingDialog::SlideOpening);

    stats.SetEntity(henchman, false);
    mController.PushUIState(&stats, -1);
    EXPECT_NE(panels->GetPanel(TEntitySettingsPanelSet::HenchmanBase)->GetSlideState(), SlidingDialog::SlideOpening)
        << "without the panel flag the panels stay out";
    // The states are left while the controller is still the game's, and only then is the global
    // pointer cleared. The controller is a member of the fixture and dies with the test, so the
    // pointer must not outlast it.
    mController.PopToUIState(nullptr);
    SetGameGuiController(nullptr);
    DestroyEntitySettingsPanels();
}

// The object panel's Destroy is the player's delete order: a built object
// is marked (build state 3), a blueprint goes at once; each posts the
// order's event and the view is left.
TEST_F(EntitySettingsPanelTest, TheObjectPanelsDestroyRunsTheDeleteOrder) {
    AddDescription(61007, "Object", "ObjName=Bench\n");
    SetGameGuiController(&mController);
    mController.PushUIState(&GetDefaultUIState(), -1);
    auto* panel = static_cast<TObjOrItemBasePanel*>(mPanels.GetPanel(TEntitySettingsPanelSet::ObjOrItemBase));
    // Status 0 stands for a built object and 8 for a blueprint. The status also shifts the
    // position, to x = 4 and x = 12, so the two objects do not share a spot.
    for (int32_t status : {0, 8}) {
        auto* object = dynamic_cast<TEntObject*>(
            CreateEntity(61007, TVector3(4.0f + float(status), 4.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(object, nullptr);
        object->AddToGame(GetGameSession()->GetLocalPlayer());
        object->SetStatus(status);
        // The blueprint is destroyed by the click, and this extra reference keeps it readable for
        // the checks after it. The matching Release comes after the set has let go of the object.
        object->AddRef();
        mPanels.SetEntity(object);
        ASSERT_TRUE(panel->IsApplicable());
        ASSERT_TRUE(panel->mDestroy.IsEnabled()) << status;
        // Events left from making the object, or from the first round, would spoil the count of
        // exactly one, so the queue is emptied just before the click.
        GetATNManager()->ClearEvents();
        TGuiButtonClickMessage click(&panel->mDestroy);
        EXPECT_FALSE(panel->EventHandler(&click));
        EXPECT_EQ(selectiontest::CountPendingEvents(EVENT_UI_ORDER_OBJECTDELETE), 1) << status;
        if (status == 0)
            EXPECT_EQ(object->GetStatus(), 3);
        else
            EXPECT_TRUE(object->IsDestroyed());
        mPanels.SetEntity(nullptr);
        object->Release();
    }
    mController.PopToUIState(nullptr);
    SetGameGuiController(nullptr);
}

// Stepping through the player's minions wraps at both ends and selects
// each; without any there is nothing to select.
TEST_F(EntitySettingsPanelTest, SteppingThroughMinionsWrapsAtBothEnds) {
    AddMinionDescription(151, "Worker");
    // A player of its own starts without minions, which gives the empty case its null result and
    // keeps other players' minions out of the stepping.
    TPlayer* player = MakeFullPlayer(77001);
    EXPECT_EQ(SelectNextEntityOfType(ET_Minion, true, player, false), nullptr);
    std::vector<TEntity*> minions;
    for (int i = 0; i < 3; ++i) minions.push_back(AddMinion(151, player));
    std::vector<TEntity*> order;
    // Stepping follows the entity table's order, which need not be the order of creation. The
    // expected sequence is therefore read from the table, keeping just the three minions made
    // here.
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (std::find(minions.begin(), minions.end(), entity) != minions.end()) order.push_back(entity);
    });
    ASSERT_EQ(order.size(), 3u);
    // Starting at the last minion, one step forward must wrap to order[0], one back must wrap to
    // order[2], and a further one back is a plain step to order[1].
    selectiontest::SelectOnly(order[2]);
    EXPECT_EQ(SelectNextEntityOfType(ET_Minion, true, player, false), order[0]) << "from the last to the first";
    EXPECT_EQ(GetSelectionManager()->GetFirstSelectedEntity(), order[0]);
    EXPECT_EQ(SelectNextEntityOfType(ET_Minion, false, player, false), order[2]) << "back from the first";
    EXPECT_EQ(SelectNextEntityOfType(ET_Minion, false, player, false), order[1]);
    selectiontest::EndSelectionManager();
}

// The abilities panel shows the henchman's evil points and, for a bought
// ability that recharges, its bar at the recharge done so far, the button
// disabled until it is ready.
TEST_F(EntitySettingsPanelTest, TheAbilitiesPanelShowsTheEvilPointsAndARechargingAbilitysProgress) {
    AddDescription(151, "Henchman",
                   "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n"
                   "AdvancementSchemeType=Henchman\nSpecialAbility=Grenade Jig\n");
    auto* henchman = dynamic_cast<TEntHenchman*>(AddMinion(151));
    ASSERT_NE(henchman, nullptr);
    // AddEvilPoints adds to what is there, so the difference is passed: a henchman who starts with
    // 20 points gets 130 and ends at 150.
    henchman->AddEvilPoints(150.0f - henchman->GetEvilPoints());
    THenchmanAbilitySlot& slot = henchman->Slot(0);
    ASSERT_GE(slot.mAbility, 0);
    slot.mTrainingComplete = true;
    const float recharge = slot.GetRechargeTime();
    ASSERT_GT(recharge, 0.0f);
    // A quarter of the recharge is left, so three quarters are done. The bar counts in hundredths:
    // a recharge of 40 would give a maximum of 4000 and a value of 3000.
    slot.mTimeUntilNextUse = recharge * 0.25f;
    // The pictures of both states of the button and of its bar.
    auto* images = new TImageSet;
    const std::string stem = "GUI_InGame_StatsCharacter_HenchmenAbility_";
    for (const char* state : {"MoreEP_O", "Charging_O", "EnoughEP_O", "Charged_O"})
        images->AddImage((stem + state).c_str(), TRectangle(0, 1, 0, 1), 0, 8, 8);
    {
        // The inner block ends the panel's life before the test drops its own reference on the
        // pictures, which the panel's button and needle have been using.
        THenchmanAbilitiesPanel panel;
        panel.Initialize(nullptr, &mController, TControl::TText("HenchmanAbilities"), false);
        TTrackBar& bar = panel.mAbility[0].GetProgress();
        // "none" matches no picture added above, so the image indexes checked below can only have
        // been chosen by the panel itself.
        panel.mAbility[0].SetImages(images, TControl::TText("none"));
        bar.GetNeedle().SetImages(images, TControl::TText("none"));
        panel.SetEntity(henchman);
        EXPECT_EQ(panel.GetEpDisplay().GetValue(), 150);
        EXPECT_EQ(bar.GetMax(), int(recharge * 100.0f));
        EXPECT_EQ(bar.GetValue(), int((recharge - slot.mTimeUntilNextUse) * 100.0f));
        EXPECT_FALSE(panel.mAbility[0].GetEnabled()) << "still recharging";
        EXPECT_EQ(panel.mAbility[0].GetImageIndex(TSimpleButton::Normal),
                  images->GetLabelID((stem + "Charging_O").c_str()));
        EXPECT_EQ(bar.GetNeedle().GetImageIndex(TSimpleButton::Normal),
                  images->GetLabelID((stem + "Charged_O").c_str()));
        // With no time left the bar must be full and the button usable. Update alone has to notice
        // this, since the entity stays the same.
        slot.mTimeUntilNextUse = 0.0f;
        panel.Update();
        EXPECT_EQ(bar.GetValue(), bar.GetMax());
        EXPECT_TRUE(panel.mAbility[0].GetEnabled());

        // Not bought: the price's stems.
        slot.mTrainingComplete = false;
        panel.Update();
        EXPECT_EQ(panel.mAbility[0].GetImageIndex(TSimpleButton::Normal),
                  images->GetLabelID((stem + "MoreEP_O").c_str()));
        EXPECT_EQ(bar.GetNeedle().GetImageIndex(TSimpleButton::Normal),
                  images->GetLabelID((stem + "EnoughEP_O").c_str()));
        // The panel lets go of the henchman before it goes out of scope.
        panel.SetEntity(nullptr);
    }
    images->ReleaseRef();
}

// The security panel steps an object through the local player's networks
// with its arrows; a desk's arrows are off, as a desk founds its network.
TEST_F(EntitySettingsPanelTest, TheSecurityPanelStepsACameraButNotADesk) {
    AddDescription(61030, "SecurityDesk",
                   "---\n---\n---\nNumInteractionSlots=1\nInteractionReason=Working\nHotspotName=A\n");
    AddDescription(61031, "SecurityCamera");
    TPlayer* player = GetGameSession()->GetLocalPlayer();
    auto make = [&](uint32_t id, int32_t network) {
        auto* object = dynamic_cast<TEntObject*>(
            CreateEntity(id, TVector3(4.0f, 4.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        // EXPECT is used here because a failing ASSERT returns without a value, which a lambda
        // that returns the object cannot do.
        EXPECT_NE(object, nullptr);
        object->AddToGame(player);
        object->SetSecurityID(network);
        return object;
    };
    // The desk founds network 5, the only one the player has, and the camera starts out in it.
    // That leaves 5 and 0, no network, as the numbers the arrows can stop at.
    TEntObject* desk = make(61030, 5);
    TEntObject* camera = make(61031, 5);
    auto* panel = static_cast<TSecurityIDPanel*>(mPanels.GetPanel(TEntitySettingsPanelSet::SecurityID));
    TSecurityIDSelector& selector = panel->mSelector;

    mPanels.SetEntity(camera);
    ASSERT_TRUE(panel->IsApplicable());
    EXPECT_EQ(std::string(selector.mID.GetString().GetData()), "5");
    TGuiButtonClickMessage next(&selector.mNext);
    selector.mNext.EventHandler(&next); // 6 to 8 are free: round to 0
    EXPECT_EQ(camera->GetSecurityID(), 0);
    EXPECT_EQ(selector.GetShownID(), 0);
    TGuiButtonClickMessage previous(&selector.mPrev);
    // Back from 0 the step goes round to the top and passes 8, 7 and 6, which no desk has founded,
    // before it stops at 5.
    selector.mPrev.EventHandler(&previous);
    EXPECT_EQ(camera->GetSecurityID(), 5);

    mPanels.SetEntity(desk);
    EXPECT_FALSE(selector.mNext.IsEnabled());
    // The handler is called directly although the button is disabled, to show that the desk's
    // number holds even when a click message gets through.
    selector.mNext.EventHandler(&next);
    EXPECT_EQ(desk->GetSecurityID(), 5);
    mPanels.SetEntity(nullptr);
}

TEST(HenchmanAbilityToolTipTest, BoughtSlotsSayActivateOrRechargingAndOthersThePriceOrWhatIsMissing) {
    THenchmanAbilityTableKeeper abilityTable;
    // The price is set here, so the sums below do not depend on the figures in the game's ability
    // table.
    GetHenchmanAbility(0).mEvilPointCost = 100.0f;
    auto* strings = new TStringTable;
    for (const auto& [name, text] : {std::pair{"TT_ENTITYPANE_SPECIALABILITY_ACTIVATE", "Activate"},
                                     std::pair{"TT_ENTITYPANE_SPECIALABILITY_RECHARGING", "Recharging"},
                                     std::pair{"TT_ENTITYPANE_SPECIALABILITY_BUY_FMT", "Buy for %d EP"},
                                     std::pair{"TT_ENTITYPANE_SPECIALABILITY_NEEDEP_FMT", "%d EP more"}})
        strings->Insert(TResource::StrToID(name), TString(text));
    SetStringTable(strings);
    THenchmanAbilitySlot slot;
    slot.mAbility = 0;
    EXPECT_EQ(THenchmanAbilitiesPanel::GetAbilityToolTip(slot, 150.0f), "Buy for 100 EP");
    // 100 - 30.5 leaves 69.5 points missing, and the text says 70: a henchman who gained only 69
    // would still be short of the price.
    EXPECT_EQ(THenchmanAbilitiesPanel::GetAbilityToolTip(slot, 30.5f), "70 EP more") << "the whole points missing";
    slot.mTrainingComplete = true;
    // Once the ability is bought, the evil points no longer matter, so 0 points still give the
    // activate text; after that only the time left decides.
    EXPECT_EQ(THenchmanAbilitiesPanel::GetAbilityToolTip(slot, 0.0f), "Activate");
    slot.mTimeUntilNextUse = 4.0f;
    EXPECT_EQ(THenchmanAbilitiesPanel::GetAbilityToolTip(slot, 0.0f), "Recharging");
    // A table text with more than the one number is shown as it stands.
    strings->Insert(TResource::StrToID("TT_ENTITYPANE_SPECIALABILITY_BUY_FMT"), TString("%s for %d"));
    // Only a slot that is not bought uses the price text, so the flag goes back to false. The 4
    // seconds still on the slot have no effect in that case. Filling in the changed text would
    // make "%s" read a number as a string pointer, so it must come back unformatted.
    slot.mTrainingComplete = false;
    EXPECT_EQ(THenchmanAbilitiesPanel::GetAbilityToolTip(slot, 150.0f), "%s for %d");
    ReleaseStringTable();
}

} // namespace
