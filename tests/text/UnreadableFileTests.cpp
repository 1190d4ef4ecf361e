// A file kept aside goes only where nothing stands: never over another kept file, never over a
// link (even one to nothing), and two programs keeping files aside at once lose none of them.

#include "text/UnreadableFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct AsideCase
{
    const char* name;
    std::function<void (const juce::File& firstName)> occupy; // what stands under the first name
    const char* keptAs;
};

void PrintTo (const AsideCase& c, std::ostream* out)
{
    *out << c.name;
}

const AsideCase kAsideCases[] = {
    {"NothingThere", [] (const juce::File&) {}, "known_plugins.unreadable.xml"},
    {"AKeptFile", [] (const juce::File& f) { f.replaceWithText ("kept before"); }, "known_plugins.unreadable2.xml"},
    {"ALinkToNothing", [] (const juce::File& f) { f.getSiblingFile ("gone").createSymbolicLink (f, true); },
     "known_plugins.unreadable2.xml"},
    {"ALinkToAFile",
     [] (const juce::File& f)
     {
         f.getSiblingFile ("elsewhere").replaceWithText ("elsewhere");
         f.getSiblingFile ("elsewhere").createSymbolicLink (f, true);
     },
     "known_plugins.unreadable2.xml"},
    {"TwoKeptFiles",
     [] (const juce::File& f)
     {
         f.replaceWithText ("kept before");
         f.getSiblingFile ("known_plugins.unreadable2.xml").replaceWithText ("kept before");
     },
     "known_plugins.unreadable3.xml"},
};

class KeepAside : public ::testing::TestWithParam<AsideCase>
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    /** Each entry's name with what it is: a file's text, or where a link points. */
    std::map<juce::String, juce::String> entries() const
    {
        std::map<juce::String, juce::String> found;

        for (const auto& entry :
             juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        {
            const auto file = entry.getFile();
            found[file.getFileName()] =
                file.isSymbolicLink() ? "-> " + file.getLinkedTarget().getFileName() : file.loadFileAsString();
        }

        return found;
    }

    const juce::File folder = juce::File::createTempFile ("keep-aside");
};
} // namespace

TEST_P (KeepAside, MovesTheFileOnlyWhereNothingStands)
{
    const auto file = folder.getChildFile ("known_plugins.xml");
    GetParam().occupy (UnreadableFile::asideNameFor (file));
    auto expected = entries();

    ASSERT_TRUE (file.replaceWithText ("unreadable"));

    EXPECT_EQ (folder.getChildFile (GetParam().keptAs), UnreadableFile::keepAside (file));

    // Everything that stood there before is as it was; the file is under the new name.
    expected[GetParam().keptAs] = "unreadable";
    EXPECT_EQ (expected, entries());
}

INSTANTIATE_TEST_SUITE_P (UnreadableFile, KeepAside, ::testing::ValuesIn (kAsideCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (UnreadableFile, ProgramsKeepingFilesAsideAtOnceLoseNone)
{
    const auto folder = juce::File::createTempFile ("keep-aside-race");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("known_plugins.xml");

    // Each program puts files of its own under the watched name, one at a time and only where
    // nothing stands, and keeps whatever it finds there aside, as two windows of Korvane that
    // find the library unreadable do.
    constexpr int kPrograms = 4;
    constexpr int kFilesEach = 60;
    std::vector<pid_t> programs;

    for (int program = 0; program < kPrograms; ++program)
    {
        const auto child = ::fork();

        if (child == 0)
        {
            int placed = 0;

            for (int i = 0; i < kFilesEach;)
            {
                const auto own = folder.getChildFile ("own-" + juce::String (program));
                own.replaceWithText (juce::String (program) + "-" + juce::String (i));

                if (::link (own.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0)
                {
                    ++i;
                    ++placed;
                }

                own.deleteFile();
                UnreadableFile::keepAside (file);
            }

            ::_exit (placed == kFilesEach ? 0 : 1);
        }

        programs.push_back (child);
    }

    for (const auto program : programs)
    {
        int status = 0;
        ::waitpid (program, &status, 0);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    }

    UnreadableFile::keepAside (file);

    std::set<juce::String> kept;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.unreadable*.xml"))
        kept.insert (entry.getFile().loadFileAsString());

    EXPECT_EQ ((size_t) (kPrograms * kFilesEach), kept.size());
    folder.deleteRecursively();
}
