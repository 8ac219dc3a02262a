#pragma once
// TTrainingProgressButton: the minion panel's training button. Its child
// icon "m_progressIcon" shows the picture "<stem>O" of the training icons,
// only its lower part: as far up as the training has come.
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Icon.h"

class TImageSet;

class TTrainingProgressButton : public TButton {
public:
    using TButton::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    // progress from 0 (nothing shown) to 1 (the whole picture); a stem the
    // set lacks leaves the icon as it was.
    void SetProgress(const TImageSet& images, const char* stem, float progress);

    TSimpleIcon mProgressIcon;
};
