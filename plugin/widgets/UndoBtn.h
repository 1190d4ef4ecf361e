#pragma once

#include "widgets/TransportBtn.h"

/** Undo: a return arrow pointing left, with a dot per held undo step (up to three). */
class UndoBtn : public TransportBtn
{
public:
    UndoBtn();
    ~UndoBtn() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** Undo steps held by the mutation engine; the owner updates it and repaints. */
    int depth = 0;
};
