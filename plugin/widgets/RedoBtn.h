#pragma once

#include "widgets/TransportBtn.h"

/** Redo: a return arrow pointing right, with a dot per held redo step (up to three). */
class RedoBtn : public TransportBtn
{
public:
    RedoBtn();
    ~RedoBtn() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** Redo steps held by the mutation engine; the owner updates it and repaints. */
    int depth = 0;
};
