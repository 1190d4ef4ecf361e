#pragma once

#include "support/Bytes.h"
#include "text/FileUpdateLock.h"

#include <juce_core/juce_core.h>

#include <map>
#include <string>

/** Every entry of the folder tree (hidden ones too) with its bytes, "<folder>" for a folder; lock
    files, which stay where they are once taken, left out. Two equal snapshots mean that nothing
    was changed, added or left behind. */
inline std::map<std::string, std::string> presetFolderSnapshot (const juce::File& root)
{
    std::map<std::string, std::string> entries;

    for (const auto& entry :
         root.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        if (FileUpdateLock::isLockFile (entry))
            continue;

        juce::MemoryBlock bytes;

        if (entry.existsAsFile())
            entry.loadFileAsData (bytes);

        entries[entry.getRelativePathFrom (root).toStdString()] = entry.isDirectory() ? "<folder>" : bytesIn (bytes);
    }

    return entries;
}
