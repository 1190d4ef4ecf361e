#include "text/UnreadableFile.h"

#include <cstdio>

juce::File UnreadableFile::asideNameFor (const juce::File& file)
{
    return file.getSiblingFile (file.getFileNameWithoutExtension() + ".unreadable" + file.getFileExtension());
}

juce::File UnreadableFile::keepAside (const juce::File& file)
{
    const auto aside = asideNameFor (file).getNonexistentSibling (false);

    // rename() moves the entry itself: a link stays a link, a FIFO is never opened.
    if (std::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) != 0)
        return {};

    return aside;
}
