/*
 * Prepares the files a plug-in library test starts from and reads back what the library wrote.
 * Tests build a ScanSetup, which empties the library folder, then fill folders with copied bundles
 * or scripts and scan them. Files are compared as raw bytes, so line ends and encoding count.
 * Helpers that check something add a test failure and still return a value, so the calling test
 * runs on.
 */
#include "LibraryTestSupport.h"

#include "library/PluginBinaryFile.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <regex>

namespace LibraryTest
{
juce::File libraryFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Korvane");
}

std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock data;

    // An empty file gives the same result as one that cannot be read, so a test that must tell
    // them apart has to ask whether the file exists.
    if (!file.loadFileAsData (data))
        return {};

    return std::string (static_cast<const char*> (data.getData()), data.getSize());
}

void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.data(), bytes.size());
}

std::string crashListLine (const juce::File& bundle)
{
    auto line = bundle.getFullPathName() + "\t" + juce::String (bundle.getLastModificationTime().toMilliseconds());

    // With a binary the line has five tab-separated fields, the last joined by colons as
    // device:inode:changedNs; without one it has three, ending in "-".
    if (const auto binary = PluginBinaryFile::fingerprintOf (PluginBinaryFile::binaryOf (bundle)))
        line << "\t" << juce::String (binary->size) << "\t" << juce::String (binary->modifiedMs) << "\t"
             << juce::String (binary->device) << ":" << juce::String (binary->inode) << ":"
             << juce::String (binary->changedNs);
    else
        line << "\t-";

    return (line + "\r\n").toStdString();
}

juce::File copyBundle (const juce::String& bundleName, const juce::File& folder)
{
    const auto source = TestPaths::bundle (bundleName);
    const auto target = folder.getChildFile (source.getFileName());
    folder.createDirectory();
    EXPECT_TRUE (source.copyDirectoryTo (target)) << "could not copy " << bundleName;
    return target;
}

juce::File writeScript (const juce::File& file, const juce::String& body)
{
    file.getParentDirectory().createDirectory();
    // The explicit "\n" matters: JUCE would otherwise write CR LF, and the CR would become part of
    // the interpreter's name.
    file.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
    file.setExecutePermission (true);
    return file;
}

juce::PluginDescription makeDescription (const juce::String& name, const juce::String& file, bool isInstrument,
                                         const juce::String& category, const juce::String& manufacturer,
                                         const juce::String& descriptiveName)
{
    juce::PluginDescription description;
    description.name = name;
    description.descriptiveName = descriptiveName.isEmpty() ? name : descriptiveName;
    description.pluginFormatName = "VST3";
    description.fileOrIdentifier = file;
    description.isInstrument = isInstrument;
    description.category = category;
    description.manufacturerName = manufacturer;
    return description;
}

ScanReport readScanReport (const juce::File& file)
{
    const auto bytes = readBytes (file);
    EXPECT_NE (bytes.rfind ("\xef\xbb\xbf", 0), 0u) << "byte-order mark";

    std::vector<std::string> lines;
    size_t start = 0;

    while (start < bytes.size())
    {
        const auto end = bytes.find ('\n', start);

        if (end == std::string::npos)
        {
            ADD_FAILURE() << "last line not ended: " << bytes.substr (start);
            lines.push_back (bytes.substr (start));
            break;
        }

        // For "a\r\nb\r\n" the first end is 2, "a" is stored and start moves to 3. The end > start
        // test keeps an empty line from looking at the byte before it.
        EXPECT_TRUE (end > start && bytes[end - 1] == '\r')
            << "line not ended by CR LF: " << bytes.substr (start, end - start);
        lines.push_back (bytes.substr (start, end > start && bytes[end - 1] == '\r' ? end - start - 1 : end - start));
        start = end + 1;
    }

    const std::string rule (40, '-');
    ScanReport report;
    int section = 0;

    for (auto& line : lines)
    {
        // Only the first two rules divide the report; a third one lands in the tail as an ordinary
        // line.
        if (line == rule && section < 2)
            ++section;
        else
            (section == 0 ? report.head : section == 1 ? report.body : report.tail).push_back (line);
    }

    EXPECT_EQ (section, 2) << "the report has two rules";
    return report;
}

bool isReportTitle (const std::string& line)
{
    // Checks the form, not the values: "99 Abc 2024 77:99:99pm" would pass as a time.
    static const std::regex title ("Korvane scan log \xe2\x80\x94 [0-9]{1,2} [A-Z][a-z]{2} [0-9]{4} "
                                   "[0-9]{1,2}:[0-9]{2}:[0-9]{2}(am|pm)");
    return std::regex_match (line, title);
}

ScanSetup::ScanSetup (const juce::FileSearchPath& folders, const juce::File& scanner)
    : scanFolders (folders)
{
    // Emptied before the database is built, so nothing left by an earlier test can reach it.
    libraryFolder().deleteRecursively();
    formatManager.addFormat (new juce::VST3PluginFormat());
    database = std::make_unique<PluginDatabase> (formatManager);
    database->scannerProgram = scanner;
}
} // namespace LibraryTest
