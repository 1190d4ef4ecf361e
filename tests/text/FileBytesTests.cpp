// The one reader of files: only a regular file is read, and never more than the caller's bound,
// whatever stands at the path and whatever size it claims.

#include "support/FifoWatchdog.h"
#include "text/FileBytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct PathCase
{
    const char* name;
    std::function<void (const juce::File&)> make; // builds what stands at the path
    FileBytes::Status expected;
    // The content the read must give back; empty in each case whose status is not read, so a
    // refused file must not hand over a part of itself.
    std::string bytes;
};

void PrintTo (const PathCase& c, std::ostream* out)
{
    *out << c.name;
}

void writeText (const juce::File& file, const std::string& text)
{
    file.replaceWithData (text.data(), text.size());
}

// The test reads with a bound of 16 bytes: a file of 16 is returned whole, and one of 17 is
// refused rather than cut to 16. The links and the FIFO check that what counts is the kind of
// thing a path leads to, not the size it reports.
const PathCase kPathCases[] = {
    {"RegularFile", [] (const juce::File& f) { writeText (f, "<r/>"); }, FileBytes::Status::read, "<r/>"},
    {"EmptyFile", [] (const juce::File& f) { f.create(); }, FileBytes::Status::read, ""},
    {"AtTheBound", [] (const juce::File& f) { writeText (f, std::string (16, 'x')); }, FileBytes::Status::read,
     std::string (16, 'x')},
    {"OneByteBeyondTheBound", [] (const juce::File& f) { writeText (f, std::string (17, 'x')); },
     FileBytes::Status::unreadable, ""},
    {"Nothing", [] (const juce::File&) {}, FileBytes::Status::missing, ""},
    {"LinkToNothing", [] (const juce::File& f) { f.getSiblingFile ("none").createSymbolicLink (f, true); },
     FileBytes::Status::missing, ""},
    {"LinkToAFile",
     [] (const juce::File& f)
     {
         writeText (f.getSiblingFile ("target"), "abc");
         f.getSiblingFile ("target").createSymbolicLink (f, true);
     },
     FileBytes::Status::read, "abc"},
    {"Fifo", [] (const juce::File& f) { ::mkfifo (f.getFullPathName().toRawUTF8(), 0644); },
     FileBytes::Status::unreadable, ""},
    {"LinkToDevZero", [] (const juce::File& f) { juce::File ("/dev/zero").createSymbolicLink (f, true); },
     FileBytes::Status::unreadable, ""},
    {"LinkToDevNull", [] (const juce::File& f) { juce::File ("/dev/null").createSymbolicLink (f, true); },
     FileBytes::Status::unreadable, ""},
    {"Folder", [] (const juce::File& f) { f.createDirectory(); }, FileBytes::Status::unreadable, ""},
    {"InsideAFileInsteadOfAFolder", [] (const juce::File&) {}, FileBytes::Status::missing, ""},
};

class FileBytesAtPath : public ::testing::TestWithParam<PathCase>
{
protected:
    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    // createTempFile only picks an unused name, so SetUp has to make the folder itself.
    const juce::File folder = juce::File::createTempFile ("file-bytes");
};
} // namespace

TEST_P (FileBytesAtPath, ReadsOnlyARegularFileWithinTheBound)
{
    auto path = folder.getChildFile ("file");

    // This case needs another path, which make cannot give as it takes the file by const
    // reference. It is found by name: renamed only in the table, it would test an empty place in
    // the folder and still pass as missing.
    if (std::string (GetParam().name) == "InsideAFileInsteadOfAFolder")
    {
        writeText (folder.getChildFile ("plain"), "x");
        // The parent of this path is a regular file, so the system answers ENOTDIR, not ENOENT;
        // both must count as missing.
        path = folder.getChildFile ("plain").getChildFile ("file");
    }

    GetParam().make (path);

    // A FIFO has no writer here: a blocking open would not return without the watchdog.
    FileBytes::Result result;
    EXPECT_TRUE (returnsWithoutAWriter (path, [&] { result = FileBytes::read (path, 16); }));

    EXPECT_EQ (GetParam().expected, result.status);
    EXPECT_EQ (GetParam().bytes, result.bytes.toString().toStdString());
}

INSTANTIATE_TEST_SUITE_P (FileBytes, FileBytesAtPath, ::testing::ValuesIn (kPathCases),
                          [] (const auto& info) { return std::string (info.param.name); });
