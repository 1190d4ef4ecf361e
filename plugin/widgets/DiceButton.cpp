/*
 * Draws a die that lands on a new face with each roll, either as a flat SVG face or as a cube of
 * gradient-filled paths. The flat faces are parsed in advance with their colours baked in, while
 * the cube takes its colours from the look and feel at each paint. A roll picks the new face
 * before its callback runs, so the callback can read the result. Both forms are laid out in face
 * space and reach the component through one DiceBounce transform.
 */
#include "widgets/DiceButton.h"

#include "widgets/DiceBounce.h"
#include "widgets/MonoLookAndFeel.h"

namespace
{
// The pips of each face in the 100 by 100 face space; PIPCOLOR becomes the pip colour.
const char* const kPipsByFace[6] = {
    R"(<circle cx="50" cy="48" r="5.5" fill="PIPCOLOR"/>)",

    R"(<circle cx="34" cy="31.2" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="66" cy="64.8" r="5.5" fill="PIPCOLOR"/>)",

    R"(<circle cx="32.4" cy="29.5" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="50" cy="48" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="67.6" cy="66.6" r="5.5" fill="PIPCOLOR"/>)",

    R"(<circle cx="34" cy="31.2" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="66" cy="31.2" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="34" cy="64.8" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="66" cy="64.8" r="5.5" fill="PIPCOLOR"/>)",

    R"(<circle cx="32.4" cy="29.5" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="67.6" cy="29.5" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="50" cy="48" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="32.4" cy="66.6" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="67.6" cy="66.6" r="5.5" fill="PIPCOLOR"/>)",

    R"(<circle cx="34" cy="27" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="66" cy="27" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="34" cy="48" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="66" cy="48" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="34" cy="69" r="5.5" fill="PIPCOLOR"/>)"
    R"(<circle cx="66" cy="69" r="5.5" fill="PIPCOLOR"/>)",
};

// The cube's pips: four on the top face, two on the right, one on the left.
const juce::Point<float> kCubePips[] = {
    {50.0f, 18.52f}, {63.2f, 26.0f}, {36.8f, 26.0f}, {50.0f, 33.48f}, {70.4f, 40.44f}, {59.0f, 58.9f}, {35.0f, 49.5f},
};

// Drops the alpha: toDisplayString (false) gives six hex digits, so 0xff3a2056 becomes #3A2056 and
// a translucent colour would come out opaque.
juce::String svgColour (juce::Colour c)
{
    return "#" + c.toDisplayString (false);
}

// faceIndex counts from 0 and must stay within 0 to 5, as the array is read unchecked; the face
// with three pips is index 2.
juce::String faceSvg (int faceIndex, juce::Colour body, juce::Colour pips)
{
    return juce::String (R"(<?xml version="1.0" encoding="UTF-8"?>)") +
           R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">)" +
           R"(<rect x="10" y="6" width="80" height="84" rx="14" fill=")" + svgColour (body) + R"("/>)" +
           juce::String (kPipsByFace[faceIndex]).replace ("PIPCOLOR", svgColour (pips)) + "</svg>";
}

juce::Path quad (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c, juce::Point<float> d)
{
    juce::Path p;
    p.startNewSubPath (a);
    p.lineTo (b);
    p.lineTo (c);
    p.lineTo (d);
    p.closeSubPath();
    return p;
}

void fillLinear (juce::Graphics& g, const juce::Path& path, juce::Colour from, juce::Point<float> fromPoint,
                 juce::Colour to, juce::Point<float> toPoint)
{
    g.setGradientFill (juce::ColourGradient (from, fromPoint, to, toPoint, false));
    g.fillPath (path);
}
} // namespace

DiceButton::DiceButton()
    : RollingDie (800)
{
    bodyColour = juce::Colour (0xff3a2056);
    pipColour = juce::Colour (0xffe9defb);
    rebuildDrawables();
}

DiceButton::~DiceButton() = default;

// Must be called again after bodyColour or pipColour changes, since the parsed faces keep the
// colours they were built with. A face that fails to parse is left null, which paint checks for.
void DiceButton::rebuildDrawables()
{
    for (int i = 0; i < 6; ++i)
    {
        const auto svg = faceSvg (i, bodyColour, pipColour);
        faceDrawables[(size_t) i] = juce::Drawable::createFromImageData (svg.toRawUTF8(), svg.getNumBytesAsUTF8());
    }
}

void DiceButton::rollStarting()
{
    auto next = face;

    // nextInt (6) gives 0 to 5, so next is 1 to 6; drawing repeats until it differs from the face
    // showing, so each roll visibly changes the die.
    while (next == face)
        next = 1 + random.nextInt (6);

    face = next;

    if (onRollStart)
        onRollStart();
}

void DiceButton::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        return;

    // The cube keeps the scale and lift of the pose but not its turn.
    const auto transform = DiceBounce::transformFor (bounds, currentPose(), !use3D);

    if (use3D)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (transform);
        paintCube (g);
        return;
    }

    // face is public and may hold any int, so the limit keeps the index within 0 to 5: a face of 9
    // draws as 6.
    if (auto* drawable = faceDrawables[(size_t) juce::jlimit (1, 6, face) - 1].get())
    {
        drawable->setTransform (transform);
        drawable->draw (g, isEnabled() ? 1.0f : 0.4f, {});
    }
}

void DiceButton::paintCube (juce::Graphics& g)
{
    const auto s = MonoLookAndFeel::of (*this).getAppSurface();
    const auto black = juce::Colours::black;
    const auto clear = juce::Colours::transparentBlack;

    // The three quads meet at the corner (50, 43) and adjoining quads share an edge, so moving a
    // corner means changing it in each quad that uses it, and the pips in kCubePips to match.
    const auto left = quad ({20, 26}, {50, 43}, {50, 73}, {20, 56});
    const auto right = quad ({80, 26}, {80, 56}, {50, 73}, {50, 43});
    const auto top = quad ({50, 9}, {80, 26}, {50, 43}, {20, 26});

    fillLinear (g, left, s.darker (0.05f), {20, 26}, s.darker (0.28f), {50, 73});
    fillLinear (g, left, black.withAlpha (0.45f), {20, 41}, clear, {35, 34.5f});

    fillLinear (g, right, s.brighter (0.15f), {80, 26}, s, {50, 73});
    fillLinear (g, right, clear, {65, 34.5f}, black.withAlpha (0.35f), {80, 41});

    fillLinear (g, top, s.brighter (0.5f), {50, 9}, s.brighter (0.15f), {50, 43});
    g.setGradientFill (
        juce::ColourGradient (juce::Colours::white.withAlpha (0.28f), 30.0f, 30.0f, clear, 50.0f, 43.0f, true));
    g.fillPath (top);

    g.setColour (juce::Colour (0xff1a0a30).withAlpha (0.7f));

    for (const auto* face3D : {&left, &right, &top})
        g.strokePath (*face3D, juce::PathStrokeType (0.6f));

    for (const auto& pip : kCubePips)
    {
        // The highlight sits 1.35 up and left of the pip's centre: for the pip at (50, 18.52) it
        // is white at (48.65, 17.17) and fades outwards from there.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white, pip.x - 1.35f, pip.y - 1.35f, s.brighter (0.5f),
                                                 pip.x + 4.5f, pip.y + 4.5f, true));
        g.fillEllipse (pip.x - 4.5f, pip.y - 4.5f, 9.0f, 9.0f);
        g.setColour (black.withAlpha (0.4f));
        g.drawEllipse (pip.x - 4.2f, pip.y - 4.2f, 8.4f, 8.4f, 0.5f);
    }
}
