#pragma once
// The column of small sliding panels beside an inspected entity: what can
// be read and set for it (name and class, scales, abilities, access level,
// wear, heat, power, tags, status, and a close and glossary row). The set
// holds the entity by counted reference; each panel decides for itself
// whether it applies, and only applicable panels take room in the column.
#include "DravexGame/GUI/Common/NumberDisplay.h"
#include "DravexGame/GUI/Common/SlidingDialog.h"
#include "DravexGame/GUI/Dialogs/HenchmanPane.h"
#include "DravexGame/GUI/Dialogs/SecurityIDSelector.h"
#include "DravexGame/GUI/Dialogs/TrainingProgressButton.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/Static.h"
#include "TarnGUI/Controls/TrackBar.h"

#include <cstdint>
#include <string>

class TEntity;
class TImageSet;
class THenchmanAbilitySlot;
class TEntCharacter;

class TEntitySettingsPanel : public SlidingDialog {
public:
    // Keeps the entity when the panel applies to it, else keeps none.
    virtual void SetEntity(TEntity* entity);
    // Redraws the shown values from the kept entity.
    virtual void Refresh() {}
    virtual bool IsApplicable() const { return mEntity != nullptr; }
    // The sliding update, then a refresh while an entity is kept.
    void Update() override;

    TEntity* GetEntity() const { return mEntity; }

protected:
    virtual bool AppliesTo(TEntity* entity) const = 0;
    // The kept entity changed to a non-null one.
    virtual void OnApply() { Refresh(); }
    void Bind(TControl& control, const char* name) { control.Initialize(this, mParentGC, name, true); }
    bool LeaveState();

    TEntity* mEntity = nullptr; // the set holds the reference
};

class TCharacterBasePanel : public TEntitySettingsPanel {
public:
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    // 0 agent, 1 skilled civilian, 2 henchman, 3 minion, 4 avatar, 5
    // tourist, 6 conspirator.
    static int32_t ClassIconIndex(TEntity* character);

    TSimpleIcon mClass;
    TStatic mName;

protected:
    bool AppliesTo(TEntity* entity) const override;
    void OnApply() override;
};

class THenchmanBasePanel : public TEntitySettingsPanel {
public:
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void Refresh() override;

    TSimpleIcon mClass;
    TStatic mName;
    TSimpleButton mLife[3];

protected:
    bool AppliesTo(TEntity* entity) const override;
    void OnApply() override;
};

class TObjOrItemBasePanel : public TEntitySettingsPanel {
public:
    ~TObjOrItemBasePanel() override;
    // Not applying any more lets the pictures go.
    void SetEntity(TEntity* entity) override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;
    void Refresh() override;

    TStatic mName;
    TSimpleIcon mPicture;
    TSimpleButton mMove, mDestroy;

protected:
    bool AppliesTo(TEntity* entity) const override;
    void OnApply() override;

private:
    void ReleaseRenders();
    TImageSet* mRenders = nullptr; // "Entity_Renders.is" while applying
};

class TCharacterHealthPanel : public TEntitySettingsPanel {
public:
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;
    void Refresh() override;

    ~TCharacterHealthPanel() override;

    TSimpleIcon mRegion[5];
    TTrackBar mBar[5];
    // Three digits a scale: "ScaleDigit[i][d]".
    TSimpleIcon mDigits[5][3];
    TIconNumberDisplay& GetDigits(int scale) { return mDisplays[scale]; }

protected:
    bool AppliesTo(TEntity* entity) const override;

private:
    TSimpleIcon* mDigitIcons[5][3] = {};
    TIconNumberDisplay mDisplays[5] = {
        {mDigitIcons[0], 3}, {mDigitIcons[1], 3}, {mDigitIcons[2], 3}, {mDigitIcons[3], 3}, {mDigitIcons[4], 3}};
};

class TMinionTrainingPanel : public TEntitySettingsPanel {
public:
    static constexpr float kTrainingHeight = 111.0f, kPlainHeight = 50.0f;

    ~TMinionTrainingPanel() override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void SetEntity(TEntity* entity) override;
    // The height follows the training while the panel is closed; opening
    // remembers it, and the open panel keeps it, so the column stacked
    // under it neither overlaps it nor gapes when training starts or ends.
    void Refresh() override;
    void SetHidden(bool hidden) override;

    TStatic mSpecialisation;
    TSimpleIcon mArrow;
    TTrainingProgressButton mTraining;

protected:
    bool AppliesTo(TEntity* entity) const override;
    void OnApply() override;

private:
    void ReleaseImages();

    // "TrainingIcons.is", loaded when the panel first applies and kept while
    // it applies.
    TImageSet* mImages = nullptr;
    // The height the panel opened with.
    float mOpenHeight = kPlainHeight;
};

class THenchmanAbilitiesPanel : public TEntitySettingsPanel {
public:
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;
    void Refresh() override;
    // The tool-tip of the ability button under the mouse.
    void GetToolTip(TText& out) override;
    // A slot's tool-tip: activate or recharging once bought, else the price
    // or the evil points still missing.
    static std::string GetAbilityToolTip(const THenchmanAbilitySlot& slot, float evilPoints);

    ~THenchmanAbilitiesPanel() override;

    // Each with its bar ("m_progress") and its ability's icon
    // ("m_abilityIcon").
    TAbilityButton mAbility[3];
    TSimpleIcon mAbilityIcon[3];
    TSimpleIcon mEpDigits[4];
    const TIconNumberDisplay& GetEpDisplay() const { return mEp; }

protected:
    bool AppliesTo(TEntity* entity) const override;

private:
    TSimpleIcon* mEpIcons[4] = {&mEpDigits[0], &mEpDigits[1], &mEpDigits[2], &mEpDigits[3]};
    TIconNumberDisplay mEp{mEpIcons, 4};
};

class TCrewPanel : public TEntitySettingsPanel {
public:
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;

    TTrackBar mBar;

protected:
    // No object description has crew places yet.
    bool AppliesTo(TEntity*) const override { return false; }
};

class TDoorAccessLevelPanel : public TEntitySettingsPanel {
public:
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;
    void Refresh() override;
    void Update() override { SlidingDialog::Update(); }

    TSimpleButton mLevel[4];

protected:
    bool AppliesTo(TEntity* entity) const override;
};

// Wear and heat share the layout: a bar and three digits.
class TWearAndTearPanel : public TEntitySettingsPanel {
public:
    explicit TWearAndTearPanel(bool heat) : mHeat(heat) {}
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void Refresh() override;

    TStatic mDigits;
    TTrackBar mBar;

protected:
    bool AppliesTo(TEntity* entity) const override;

private:
    bool mHeat;
};

class TFreezerRackPanel : public TEntitySettingsPanel {
public:
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void Refresh() override;
    // "m_Send" lets the player pick where the rack's bodies go.
    bool EventHandler(TGuiMessage* message) override;

    TSimpleButton mSend;

protected:
    bool AppliesTo(TEntity* entity) const override;
};

class TSecurityIDPanel : public TEntitySettingsPanel {
public:
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;
    void Refresh() override;

    TSecurityIDSelector mSelector;

protected:
    bool AppliesTo(TEntity* entity) const override;
    void OnApply() override;
};

class TPrisonerTagPanel : public TEntitySettingsPanel {
public:
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;
    void Refresh() override;

    TSimpleButton mTag[3]; // release, kill, interrogate

protected:
    bool AppliesTo(TEntity* entity) const override;
};

class TCharacterTagPanel : public TEntitySettingsPanel {
public:
    // Also leaves the view of a captive standing in a holding cell.
    void Update() override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;
    void Refresh() override;

    TSimpleButton mTag[4];

protected:
    bool AppliesTo(TEntity* entity) const override;
    void OnApply() override;

private:
    int32_t mShownTag = -1;
};

class TCharacterStatusPanel : public TEntitySettingsPanel {
public:
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void Refresh() override;
    // The key whose change rewrites the caption.
    static int32_t StatusKey(TEntity* character);

    TStatic mStatus;

protected:
    bool AppliesTo(TEntity* entity) const override;
    void OnApply() override;

private:
    int32_t mKey = 0;
};

class TPowerPanel : public TEntitySettingsPanel {
public:
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void Update() override { SlidingDialog::Update(); }

    TButton mGenerate, mDraw;

protected:
    bool AppliesTo(TEntity* entity) const override;
    void OnApply() override;
};

class TBackupPowerPanel : public TEntitySettingsPanel {
public:
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void Refresh() override;

    TTrackBar mBar;
    TButton mGenerate;

protected:
    bool AppliesTo(TEntity* entity) const override;
    void OnApply() override;
};

class TBase2Panel : public TEntitySettingsPanel {
public:
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;
    void SetEntity(TEntity* entity) override;

    uint32_t GetGlossaryID() const { return mGlossaryID; }

    TSimpleButton mClose, mGlossary;

protected:
    bool AppliesTo(TEntity*) const override { return true; }

private:
    uint32_t mGlossaryID = 0;
};

class TEntitySettingsPanelSet {
public:
    static constexpr int kPanels = 18;
    enum : int {
        CharacterBase,
        HenchmanBase,
        ObjOrItemBase,
        CharacterHealth,
        MinionTraining,
        HenchmanAbilities,
        Crew,
        DoorAccessLevel,
        WearAndTear,
        Heat,
        FreezerRack,
        SecurityID,
        PrisonerTag,
        CharacterTag,
        CharacterStatus,
        Power,
        BackupPower,
        Base2
    };
    static const char* PanelName(int index);

    TEntitySettingsPanelSet() = default;
    TEntitySettingsPanelSet(const TEntitySettingsPanelSet&) = delete;
    TEntitySettingsPanelSet& operator=(const TEntitySettingsPanelSet&) = delete;
    ~TEntitySettingsPanelSet() { Destroy(); }

    // Makes the panels as top-level children of the controller, each with
    // its "EntitySettings_<name>.csb" layout.
    void Create(TGuiController* controller);
    void Destroy();
    void SetEntity(TEntity* entity);
    // Applicable panels slide in, stacked from the first panel's place
    // down; the others slide out.
    void Show();
    void Hide();

    bool HasPanels() const { return mPanels[0] != nullptr; }
    TEntitySettingsPanel* GetPanel(int index) const { return mPanels[index]; }
    TEntity* GetEntity() const { return mEntity; }

private:
    TEntitySettingsPanel* mPanels[kPanels] = {};
    TEntity* mEntity = nullptr; // counted
};

// The controller's panel set, null outside play: made with the in-game
// dialogs and destroyed with them.
TEntitySettingsPanelSet* GetEntitySettingsPanels();
void CreateEntitySettingsPanels(TGuiController* controller);
void DestroyEntitySettingsPanels();

// The prisoner orders of the prisoner panel and the object context dialog;
// each takes a holding cell or the object holding the prisoner and answers
// whether the order was given.
TEntCharacter* GetPrisoner(TEntity* entity);
bool ReleasePrisoner(TEntity* entity);
bool KillPrisoner(TEntity* entity);
bool InterrogatePrisoner(TEntity* entity);
// The tag value of a prisoner sent to a torture device.
constexpr int32_t kTagTortured = 4;
// The tag value of a prisoner ordered killed.
constexpr int32_t kTagExecute = 5;
