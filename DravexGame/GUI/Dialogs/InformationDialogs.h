#pragma once
// Three small dialogs of full-screen modes: the information page (a title,
// a scrolling marked-up page and a close button), the title strip of the
// minion-management screen, and the research card view: the subject's
// picture and up to three machine pictures whose dark shades shrink as the
// research at each machine progresses.
#include "DravexGame/GUI/Common/SlidingDialog.h"
#include "DravexGame/GUI/Dialogs/HyperlinkText.h"
#include "DravexGame/GUI/Dialogs/ItemListPane.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/Static.h"

class TEntResearchCard;
class TXMLFile;

class MessagesDialog : public SlidingDialog {
public:
    MessagesDialog() = default;
    MessagesDialog(const MessagesDialog&) = delete;
    MessagesDialog& operator=(const MessagesDialog&) = delete;
    ~MessagesDialog() override;

    bool EventHandler(TGuiMessage* message) override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;

    // Shows the page; null keeps what is shown.
    void SetPage(TXMLFile* page);
    THyperlinkPage& GetContent() { return mContent; }
    TSimpleButton& GetScrollUp() { return mScrollUp; }
    TSimpleButton& GetScrollDown() { return mScrollDown; }
    TSimpleButton& GetClose() { return mClose; }

private:
    TSimpleButton mScrollDown;
    TSimpleButton mScrollUp;
    THyperlinkPage mContent;
    TSimpleButton mClose;
    TStatic mTitle;
};

class MinionManagementTitleDialog : public SlidingDialog {
public:
    ~MinionManagementTitleDialog() override;
    bool EventHandler(TGuiMessage* message) override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    TSimpleButton& GetClose() { return mClose; }

private:
    TSimpleButton mClose;
};

class ResearchCardDialog : public SlidingDialog {
public:
    static constexpr int kPictures = 3;

    ResearchCardDialog() = default;
    ResearchCardDialog(const ResearchCardDialog&) = delete;
    ResearchCardDialog& operator=(const ResearchCardDialog&) = delete;
    ~ResearchCardDialog() override;

    void Update() override;
    bool EventHandler(TGuiMessage* message) override;
    TControl* GetPointOver(TVector2& point) override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;

    // Holds the card (one reference) and shows it; null empties the view.
    void SetCard(TEntResearchCard* card);
    TEntResearchCard* GetCard() const { return mCard; }
    // Sizes each shade to the research still to do at its machine.
    void UpdateShades();

    TItemButton& GetSubjectPicture() { return mSubjectPic; }
    TItemButton& GetFurniturePicture(int i) { return mFurniturePics[i]; }
    TSimpleIcon& GetShade(int i) { return mShades[i]; }
    TSimpleButton& GetCancel() { return mCancel; }
    TSimpleButton& GetClose() { return mClose; }

private:
    TItemButton mSubjectPic;
    TItemButton mFurniturePics[kPictures];
    TSimpleIcon mShades[kPictures];
    TSimpleButton mCancel;
    TSimpleButton mClose;
    TEntResearchCard* mCard = nullptr;
};
