#pragma once

#include "widgets/SaveNewBtn.h"

/** Overwrite the current preset: a floppy disk with a check mark. */
class OverwriteBtn : public SaveNewBtn
{
public:
    OverwriteBtn();
    ~OverwriteBtn() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};
