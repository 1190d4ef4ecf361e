/*
 * Turns clicks on the two column titles into a sort choice and draws that choice. mouseUp updates
 * sortCol and sortRev, and paint reads the same two fields for the brighter title and the
 * triangle. The sorting itself is left to whoever sets onSortChanged.
 */
#include "library/ui/ColHeaderBar.h"

#include "library/ui/BrowserColumns.h"

ColHeaderBar::ColHeaderBar() = default;

void ColHeaderBar::mouseUp (const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;

    // One boundary splits the whole width: at 620 pixels developerX is 308, so x 307 sorts by name
    // and x 308 or more by developer, the space above the badges and the switch included.
    const int column = event.x >= BrowserColumns::developerX (getWidth()) ? 1 : 0;

    if (column == sortCol)
    {
        sortRev = !sortRev;
    }
    else
    {
        sortCol = column;
        sortRev = false;
    }

    repaint();

    if (onSortChanged)
        onSortChanged();
}

void ColHeaderBar::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.fillAll (juce::Colours::white.withAlpha (0.05f));
    g.setFont (BrowserColumns::font (10.5f, true));

    const auto drawColumn = [&] (const juce::String& title, int x, int width, int column)
    {
        const bool isSortColumn = column == sortCol;
        g.setColour (juce::Colours::white.withAlpha (isSortColumn ? 0.88f : 0.42f));
        g.drawText (title, x, 0, width - 14, h, juce::Justification::centredLeft, true);

        if (!isSortColumn)
            return;

        // The title gives up 14 pixels for the triangle: with x 8 and width 296 the text ends at
        // 290 and the triangle spans 290.5 to 297.5.
        const float cx = (float) (x + width - 10);
        const float cy = (float) h * 0.5f;
        juce::Path triangle;

        if (sortRev)
            triangle.addTriangle (cx - 3.5f, cy - 3.5f, cx + 3.5f, cy - 3.5f, cx, cy + 3.5f);
        else
            triangle.addTriangle (cx, cy - 3.5f, cx + 3.5f, cy + 3.5f, cx - 3.5f, cy + 3.5f);

        g.fillPath (triangle);
    };

    drawColumn ("Plugin", BrowserColumns::nameX, BrowserColumns::nameWidth (w), 0);
    drawColumn ("Developer", BrowserColumns::developerX (w), BrowserColumns::developerWidth, 1);

    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawHorizontalLine (h - 1, 0.0f, (float) w);
}
