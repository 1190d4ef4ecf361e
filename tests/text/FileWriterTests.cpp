// The one writer of files: a file lands whole or not at all, a failure is told with its reason,
// a temporary left by a killed write is never mistaken for a file and goes with the next write,
// and the lock beside a file keeps two writers of it apart. A rewrite keeps what the user set up:
// a link stays a link, a file keeps its mode and its attributes, only a regular file is replaced,
// and files written together land together, each once.

#include "support/FifoWatchdog.h"
#include "support/FullDisk.h"
#include "support/ReadOnlyFolder.h"
#include "text/FileUpdateLock.h"
#include "text/FileWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <tuple>
#include <unistd.h>

#if defined(__linux__)
#include <sched.h>
#include <sys/sysmacros.h>
#endif

namespace
{
// Follows links, and gives an empty string for a file that cannot be loaded as well as for an
// empty one, so tests for which the difference matters check separately that the file is there.
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

/** Writes in place, as JUCE's writers cannot under the longest names (their temporaries' names
    are longer still). */
void writeRaw (const juce::File& file, const std::string& bytes)
{
    // O_TRUNC drops the bytes of an older file but keeps its mode; 0644 counts only for a new file
    // and is still cut by the umask, which is why tests about modes call chmod afterwards.
    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE (descriptor, 0) << file.getFullPathName();
    EXPECT_EQ ((ssize_t) bytes.size(), ::write (descriptor, bytes.data(), bytes.size()));
    ::close (descriptor);
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    // Hidden ones too: a temporary or a lock file is hidden.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    names.sort (false);
    return names;
}

juce::Array<juce::File> temporariesIn (const juce::File& folder)
{
    juce::Array<juce::File> found;

    for (const auto& name : namesIn (folder))
        if (FileWriter::isTemporary (folder.getChildFile (name)))
            found.add (folder.getChildFile (name));

    return found;
}

std::string systemMessage (int errorNumber)
{
    return std::strerror (errorNumber);
}

/** A process id no process has: a child that has ended and been waited for. */
pid_t idOfAnEndedProcess()
{
    // The child leaves through _exit, so it runs none of the test program's exit handlers and
    // flushes none of its output a second time. Waiting for it matters as well: until it is
    // reaped, an ended child still holds its id and would look alive to a check by signal.
    const auto child = ::fork();

    if (child == 0)
        ::_exit (0);

    ::waitpid (child, nullptr, 0);
    return child;
}

// Gives each test a folder of its own. What a test body holds, such as a read-only folder or a
// full disk, is destroyed when the body ends and so before TearDown, which needs the folder
// writable again to delete it.
class TextFolder : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    const juce::File folder = juce::File::createTempFile ("file-writer");
};

//==============================================================================
struct WriteCase
{
    const char* name;
    std::optional<std::string> before; // the target's bytes before the write, if any
    std::string bytes;
    size_t nameLength = 0; // of the target's name in bytes; 0 for a short one
};

void PrintTo (const WriteCase& c, std::ostream* out)
{
    *out << c.name;
}

// Binary gives its length of 5 explicitly, because a string built from the literal alone would end
// at the leading zero byte. The name of 255 bytes is the longest that common file systems take: a
// temporary that put a dot before it and an id and suffix behind would be too long, so the write
// succeeds only if its temporary is named otherwise.
const WriteCase kWriteCases[] = {
    {"NewFile", std::nullopt, "<a/>\r\n"},
    {"OverAFile", std::string ("an older and longer file\n"), "new"},
    {"EmptyOverAFile", std::string ("old"), ""},
    {"Binary", std::nullopt, std::string ("\0\xff\r\n\0", 5)},
    {"LongestNameTheFileSystemTakes", std::string ("old"), "new", 255},
};

class FileWriterWrites : public TextFolder, public ::testing::WithParamInterface<WriteCase>
{
};
} // namespace

TEST_P (FileWriterWrites, LeavesExactlyTheBytesAndNoTemporary)
{
    const auto& c = GetParam();
    const auto target = folder.getChildFile (c.nameLength > 0 ? juce::String::repeatedString ("n", (int) c.nameLength)
                                                              : juce::String ("file.xml"));

    if (c.before)
        writeRaw (target, *c.before);

    // Starts non-empty so that the check below shows that a successful write clears the message.
    juce::String error ("stale");
    ASSERT_TRUE (FileWriter::writeBytes (target, c.bytes.data(), c.bytes.size(), error)) << error;

    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (c.bytes, bytesOf (target));
    EXPECT_EQ (juce::StringArray (target.getFileName()), namesIn (folder));
}

INSTANTIATE_TEST_SUITE_P (FileWriter, FileWriterWrites, ::testing::ValuesIn (kWriteCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (TextFolder, TextIsWrittenAsUtf8ExactlyAsGiven)
{
    const auto target = folder.getChildFile ("text.txt");
    const auto text = juce::String::fromUTF8 ("caf\xc3\xa9\nline\r\nend");
    juce::String error;

    ASSERT_TRUE (FileWriter::writeText (target, text, error)) << error;

    // No byte-order mark, no line ends changed.
    EXPECT_EQ (std::string ("caf\xc3\xa9\nline\r\nend"), bytesOf (target));
}

TEST_F (TextFolder, XmlIsWrittenAsJuceWritesIt)
{
    juce::XmlElement xml ("ROOT");
    auto* child = xml.createNewChildElement ("CHILD");
    child->setAttribute ("name", "a \"quoted\" <name> & more");
    child->addTextElement ("text");

    const auto ours = folder.getChildFile ("ours.xml");
    const auto juces = folder.getChildFile ("juces.xml");
    juce::String error;

    ASSERT_TRUE (FileWriter::writeXml (ours, xml, error)) << error;
    ASSERT_TRUE (xml.writeTo (juces));

    EXPECT_EQ (bytesOf (juces), bytesOf (ours));
}

//==============================================================================
namespace
{
struct FailureCase
{
    const char* name;
    int expectedError;

    /** Makes what stands in the way and returns the target to write, with whatever must live
        during the write. */
    std::function<juce::File (const juce::File& folder, std::shared_ptr<void>& during)> prepare;
};

void PrintTo (const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

// 9218 letters and a line end make 9220 bytes, more than the 4096 that one case leaves free, and
// kNewBytes has 65536. The two also use different letters, so a target that is cut, mixed or
// replaced cannot pass for the old one.
const std::string kOldBytes = std::string (9218, 'o') + "\r\n";
const std::string kNewBytes (64 * 1024, 'n');

juce::File oldFileIn (const juce::File& folder)
{
    const auto target = folder.getChildFile ("known_plugins.xml");
    writeRaw (target, kOldBytes);
    return target;
}

// Each case puts one obstacle in the way of the same write of 65536 bytes. The last name has 252 +
// 4 = 256 bytes, one more than the usual limit of 255, so it fails where the 255 of
// LongestNameTheFileSystemTakes succeeds.
const FailureCase kFailureCases[] = {
    {"DiskFullPartWay", EFBIG,
     [] (const juce::File& folder, std::shared_ptr<void>& during)
     {
         const auto target = oldFileIn (folder);
         during = std::make_shared<FullDisk> (4096);
         return target;
     }},
    {"DiskFullAtTheLastByte", EFBIG,
     [] (const juce::File& folder, std::shared_ptr<void>& during)
     {
         const auto target = oldFileIn (folder);
         // Leaves 65535 bytes for 65536, so all but the last byte fits and a writer that
         // overlooked a short final write would be found out.
         during = std::make_shared<FullDisk> (kNewBytes.size() - 1);
         return target;
     }},
    {"ReadOnlyFolder", EACCES,
     [] (const juce::File& folder, std::shared_ptr<void>& during)
     {
         const auto target = oldFileIn (folder);
         auto readOnly = std::make_shared<ReadOnlyFolder> (folder);
         EXPECT_TRUE (readOnly->holds());
         during = readOnly;
         return target;
     }},
    {"AFileWhereTheFolderShouldBe", ENOTDIR,
     [] (const juce::File& folder, std::shared_ptr<void>&) { return oldFileIn (folder).getChildFile ("inside.xml"); }},
    {"NoFolder", ENOENT,
     [] (const juce::File& folder, std::shared_ptr<void>&)
     { return folder.getChildFile ("missing").getChildFile ("file.xml"); }},
    {"AFolderAtTheTarget", EISDIR,
     [] (const juce::File& folder, std::shared_ptr<void>&)
     {
         const auto target = folder.getChildFile ("known_plugins.xml");
         target.createDirectory();
         // The file inside makes sure that the folder is not empty, and the test reads it
         // afterwards to see that the folder was not removed or emptied to make room.
         writeRaw (target.getChildFile ("inside"), kOldBytes);
         return target;
     }},
    {"NameTooLongForTheFileSystem", ENAMETOOLONG,
     [] (const juce::File& folder, std::shared_ptr<void>&)
     { return folder.getChildFile (juce::String::repeatedString ("n", 252) + ".xml"); }},
};

class FileWriterFails : public TextFolder, public ::testing::WithParamInterface<FailureCase>
{
};
} // namespace

TEST_P (FileWriterFails, LeavesEverythingAsItWasAndTellsWhy)
{
    std::shared_ptr<void> during;
    const auto target = GetParam().prepare (folder, during);
    const auto namesBefore = namesIn (folder);
    juce::String error;

    const bool written = FileWriter::writeBytes (target, kNewBytes.data(), kNewBytes.size(), error);
    during.reset();

    EXPECT_FALSE (written);
    EXPECT_TRUE (error.contains (target.getFullPathName())) << error;
    EXPECT_TRUE (error.contains (systemMessage (GetParam().expectedError))) << error;

    EXPECT_EQ (namesBefore, namesIn (folder));
    EXPECT_TRUE (temporariesIn (folder).isEmpty());

    // Each regular file that prepare leaves directly in the folder holds kOldBytes, so one
    // comparison serves all cases. With NoFolder the list is empty and the loop checks nothing; a
    // folder at the target is skipped here and looked into below.
    for (const auto& name : namesBefore)
    {
        if (const auto file = folder.getChildFile (name); file.existsAsFile())
        {
            EXPECT_EQ (kOldBytes, bytesOf (file)) << name;
        }
    }

    if (target.isDirectory())
    {
        EXPECT_EQ (kOldBytes, bytesOf (target.getChildFile ("inside")));
    }
}

INSTANTIATE_TEST_SUITE_P (FileWriter, FileWriterFails, ::testing::ValuesIn (kFailureCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{
/** A file left in a folder beside the writer's own, and whether the next write there keeps it. */
struct LeftoverCase
{
    const char* name;
    std::function<juce::String (std::shared_ptr<void>& during)> leave; // the leftover's name
    bool kept;
};

void PrintTo (const LeftoverCase& c, std::ostream* out)
{
    *out << c.name;
}

// For process 4242 this gives .known_plugins.xml.4242-1f2e3d.korvane-tmp. It has to keep the form
// that FileWriter recognises, with the writer's process id before the dash: otherwise the file
// would be left alone as a stranger's and WriterGone would fail.
juce::String temporaryNameFor (pid_t owner)
{
    return ".known_plugins.xml." + juce::String (owner) + "-1f2e3d.korvane-tmp";
}

/** A process that runs until the test ends. */
std::shared_ptr<void> runningProcess (pid_t& id)
{
    const auto child = ::fork();

    if (child == 0)
    {
        ::pause();
        ::_exit (0);
    }

    id = child;
    // The pointer is null and only carries its deleter, which std::shared_ptr calls even then,
    // unlike std::unique_ptr. When the last owner goes, the child is killed and reaped, so no
    // process outlives the test.
    return std::shared_ptr<void> (nullptr,
                                  [child] (void*)
                                  {
                                      ::kill (child, SIGKILL);
                                      ::waitpid (child, nullptr, 0);
                                  });
}

// Only a temporary whose writer is gone and whose lock is free may be removed. One from this very
// process stays, since another thread may be writing it, and a hidden file without the writer's
// suffix stays whoever made it.
const LeftoverCase kLeftoverCases[] = {
    {"WriterGone", [] (std::shared_ptr<void>&) { return temporaryNameFor (idOfAnEndedProcess()); }, false},
    {"WriterStillRunning",
     [] (std::shared_ptr<void>& during)
     {
         pid_t id = 0;
         during = runningProcess (id);
         return temporaryNameFor (id);
     },
     true},
    {"WriterInThisProcess", [] (std::shared_ptr<void>&) { return temporaryNameFor (::getpid()); }, true},
    // A writer in another pid namespace sharing the folder may show as gone; it holds the lock.
    {"WriterGoneButItsLockHeld", [] (std::shared_ptr<void>&) { return temporaryNameFor (idOfAnEndedProcess()); }, true},
    {"SomeoneElsesHiddenFile", [] (std::shared_ptr<void>&) { return juce::String (".known_plugins.xml.tmp"); }, true},
};

class FileWriterLeftovers : public TextFolder, public ::testing::WithParamInterface<LeftoverCase>
{
};
} // namespace

TEST_P (FileWriterLeftovers, TheNextWriteInTheFolderRemovesOnlyAStaleTemporary)
{
    std::shared_ptr<void> during;
    const auto leftover = folder.getChildFile (GetParam().leave (during));
    writeRaw (leftover, "cut sh");

    int lockHolder = -1;

    if (std::string (GetParam().name) == "WriterGoneButItsLockHeld")
    {
        // A flock belongs to the open file description, not to the process. That is why a lock
        // taken through this descriptor also stands against a writer that opens the file anew in
        // the same process.
        lockHolder = ::open (leftover.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ (0, ::flock (lockHolder, LOCK_EX));
    }

    juce::String error;
    ASSERT_TRUE (FileWriter::writeText (folder.getChildFile ("another file.txt"), "x", error)) << error;

    EXPECT_EQ (GetParam().kept, leftover.existsAsFile());

    if (lockHolder >= 0)
        ::close (lockHolder);
}

INSTANTIATE_TEST_SUITE_P (FileWriter, FileWriterLeftovers, ::testing::ValuesIn (kLeftoverCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (TextFolder, AWriteKilledPartWayLeavesTheFileAndATemporaryTheNextWriteRemoves)
{
    const auto target = folder.getChildFile ("Big.xml");
    writeRaw (target, kOldBytes);

    // Killed as soon as its temporary appears, a write is caught part-way; a fast disk may still
    // finish one first, so a few are tried.
    juce::File left;

    for (int attempt = 0; attempt < 20 && left == juce::File(); ++attempt)
    {
        const auto writer = ::fork();

        if (writer == 0)
        {
            // 64 MiB, large enough that the write lasts well beyond the moment its temporary
            // appears.
            const std::string big ((size_t) 64 << 20, 'b');
            juce::String error;
            FileWriter::writeBytes (target, big.data(), big.size(), error);
            ::_exit (0);
        }

        // Ends when the temporary appears or when the child has already ended, for which waitpid
        // with WNOHANG returns its id rather than 0. Without the second condition a write that
        // finished unseen would leave the loop turning for ever.
        while (temporariesIn (folder).isEmpty() && ::waitpid (writer, nullptr, WNOHANG) == 0)
            std::this_thread::yield();

        ::kill (writer, SIGKILL);
        ::waitpid (writer, nullptr, 0);

        // No temporary means that the write got through, or was stopped outside the part of
        // interest. The target may then hold the 64 MiB, so the old bytes are put back before the
        // next try.
        if (!temporariesIn (folder).isEmpty())
            left = temporariesIn (folder).getFirst();
        else
            writeRaw (target, kOldBytes);
    }

    ASSERT_NE (juce::File(), left) << "no write was caught part-way";
    EXPECT_EQ (kOldBytes, bytesOf (target));
    EXPECT_TRUE (left.getFileName().startsWithChar ('.'));
    EXPECT_FALSE (left.hasFileExtension ("xml"));

    juce::String error;
    // The killed writer has been waited for, so its process id is free and any lock it held was
    // dropped by the system; a write to another file here must therefore clear away what it left.
    ASSERT_TRUE (FileWriter::writeText (folder.getChildFile ("Other.xml"), "<o/>", error)) << error;

    EXPECT_FALSE (left.exists());
    EXPECT_EQ (kOldBytes, bytesOf (target));
}

TEST_F (TextFolder, ThreadsWritingOneFileNeverLeaveItCut)
{
    const auto target = folder.getChildFile ("shared.txt");
    std::atomic<bool> failed{false};
    std::vector<std::thread> writers;

    for (char fill : {'a', 'b', 'c'})
        writers.emplace_back (
            [&, fill]
            {
                const std::string bytes (100000, fill);

                for (int i = 0; i < 20; ++i)
                {
                    juce::String error;

                    if (!FileWriter::writeBytes (target, bytes.data(), bytes.size(), error))
                        failed = true;

                    const auto now = bytesOf (target);

                    // Another thread may have replaced the file since this one's write, so any of
                    // the three letters is right, but it must be 100000 of the same one. The size
                    // is compared first, so now[0] is not reached when the file reads as empty.
                    if (now.size() != bytes.size() || now.find_first_not_of (now[0]) != std::string::npos)
                        failed = true;
                }
            });

    for (auto& writer : writers)
        writer.join();

    EXPECT_FALSE (failed.load());
    EXPECT_TRUE (temporariesIn (folder).isEmpty());
}

//==============================================================================
TEST_F (TextFolder, TheLockFileIsHiddenAndNoXmlFile)
{
    const auto lockFile = FileUpdateLock::lockFileFor (folder.getChildFile ("favourites.xml"));

    // The lock file sits beside the file it guards but must not be taken for an XML file of the
    // library, hence the name checks. It must not count as a temporary either, or a write in the
    // folder could delete a lock in use.
    EXPECT_EQ (folder, lockFile.getParentDirectory());
    EXPECT_TRUE (lockFile.getFileName().startsWithChar ('.'));
    EXPECT_FALSE (lockFile.hasFileExtension ("xml"));
    EXPECT_TRUE (FileUpdateLock::isLockFile (lockFile));
    EXPECT_FALSE (FileWriter::isTemporary (lockFile));
}

TEST_F (TextFolder, TwoLocksInOneProcessExcludeEachOther)
{
    const auto guarded = folder.getChildFile ("disabled_plugins.txt");
    auto first = std::make_unique<FileUpdateLock> (guarded);
    ASSERT_TRUE (first->isHeld()) << first->error;

    const FileUpdateLock refused (guarded, 100);
    EXPECT_FALSE (refused.isHeld());
    EXPECT_TRUE (refused.error.contains (FileUpdateLock::lockFileFor (guarded).getFullPathName())) << refused.error;

    // A waiting one gets it as soon as the holder lets it go.
    std::atomic<bool> held{false};
    std::thread waiter ([&] { held = FileUpdateLock (guarded).isHeld(); });
    // Gives the waiter time to start and block. The result does not hang on it: a thread that
    // starts later just finds the lock free.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    first.reset();
    waiter.join();

    EXPECT_TRUE (held.load());
}

TEST_F (TextFolder, ALockHeldByAnotherProgramIsWaitedForAndLetGoWhenItDies)
{
    const auto guarded = folder.getChildFile ("disabled_plugins.txt");
    // The pipe tells the parent when the child has its lock; without it the parent might try first
    // and get the lock itself.
    int ready[2];
    ASSERT_EQ (0, ::pipe (ready));

    const auto holder = ::fork();

    if (holder == 0)
    {
        const FileUpdateLock lock (guarded);
        const char held = lock.isHeld() ? 'y' : 'n';
        (void) ::write (ready[1], &held, 1);
        ::pause();
        ::_exit (0);
    }

    char held = 0;
    ASSERT_EQ (1, ::read (ready[0], &held, 1));
    ASSERT_EQ ('y', held);

    EXPECT_FALSE (FileUpdateLock (guarded, 100).isHeld());

    ::kill (holder, SIGKILL);
    ::waitpid (holder, nullptr, 0);
    ::close (ready[0]);
    ::close (ready[1]);

    // The child was killed without running a destructor, so only the system can have released its
    // lock. As it has also been waited for, the lock must be free now and a wait of 0 is enough.
    EXPECT_TRUE (FileUpdateLock (guarded, 0).isHeld());
}

TEST_F (TextFolder, ALockInAReadOnlyFolderIsHeldWhenItsFileIsThereAndOtherwiseTold)
{
    const auto made = folder.getChildFile ("made.txt");
    FileUpdateLock (made).isHeld(); // leaves its lock file

    const ReadOnlyFolder readOnly (folder);
    ASSERT_TRUE (readOnly.holds());

    // Opening a lock file that exists needs no right to write in its folder; only making a new one
    // does, which is what fails for never.txt.
    EXPECT_TRUE (FileUpdateLock (made).isHeld());

    // Told by the folder that failed, not by the hidden name of a file never made.
    const FileUpdateLock never (folder.getChildFile ("never.txt"));
    EXPECT_FALSE (never.isHeld());
    EXPECT_EQ (folder.getFullPathName() + ": " + systemMessage (EACCES), never.error);
}

//==============================================================================
namespace
{
bool isLink (const juce::File& file)
{
    struct stat entry;
    // lstat describes the link itself, where stat would follow it and report the file behind it.
    // Nothing at the path gives false.
    return ::lstat (file.getFullPathName().toRawUTF8(), &entry) == 0 && S_ISLNK (entry.st_mode);
}

std::string linkText (const juce::File& link)
{
    char buffer[PATH_MAX] = {};
    const auto length = ::readlink (link.getFullPathName().toRawUTF8(), buffer, sizeof (buffer));
    // readlink adds no terminating zero, so the length it returns decides where the text ends; a
    // path that is no link gives an empty string.
    return length < 0 ? std::string() : std::string (buffer, (size_t) length);
}

void makeLink (const juce::File& link, const std::string& destination)
{
    ASSERT_EQ (0, ::symlink (destination.c_str(), link.getFullPathName().toRawUTF8())) << link.getFullPathName();
}

mode_t modeOf (const juce::File& file)
{
    struct stat entry;
    // Follows links. The mask 07777 drops the file type and keeps the permission bits with set-id
    // and sticky; a file that cannot be examined gives 0.
    return ::stat (file.getFullPathName().toRawUTF8(), &entry) == 0 ? (entry.st_mode & 07777) : 0;
}

/** A preset linked into a synced folder: "Presets/Pad.xml" names, through its links, a file in
    "Synced" (the one the write must change), or nothing a write can make. */
struct LinkCase
{
    const char* name;
    std::function<void (const juce::File& presets, const juce::File& synced)> link;
    const char* written; // the file in "Synced" the write lands in; nullptr when it must fail
    int expectedError = 0;
};

void PrintTo (const LinkCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string pathIn (const juce::File& folder, const char* name)
{
    return folder.getChildFile (name).getFullPathName().toStdString();
}

// The first three must change the file behind the link, the fourth must create it, and the last
// two must fail, since a loop leads to no file and a missing folder is not made. The relative link
// is read from the folder that holds it: ../Synced/Pad.xml from Presets leads to Synced/Pad.xml.
const LinkCase kLinkCases[] = {
    {"ToAFile",
     [] (const juce::File& presets, const juce::File& synced)
     {
         writeRaw (synced.getChildFile ("Pad.xml"), kOldBytes);
         makeLink (presets.getChildFile ("Pad.xml"), pathIn (synced, "Pad.xml"));
     },
     "Pad.xml"},
    {"RelativeToAFile",
     [] (const juce::File& presets, const juce::File& synced)
     {
         writeRaw (synced.getChildFile ("Pad.xml"), kOldBytes);
         makeLink (presets.getChildFile ("Pad.xml"), "../Synced/Pad.xml");
     },
     "Pad.xml"},
    {"ThroughAnotherLink",
     [] (const juce::File& presets, const juce::File& synced)
     {
         writeRaw (synced.getChildFile ("Pad.xml"), kOldBytes);
         makeLink (presets.getChildFile ("Step.xml"), pathIn (synced, "Pad.xml"));
         makeLink (presets.getChildFile ("Pad.xml"), "Step.xml");
     },
     "Pad.xml"},
    {"ToAMissingFileInAFolderThatExists",
     [] (const juce::File& presets, const juce::File& synced)
     { makeLink (presets.getChildFile ("Pad.xml"), pathIn (synced, "Moved.xml")); },
     "Moved.xml"},
    {"InALoop",
     [] (const juce::File& presets, const juce::File&)
     {
         makeLink (presets.getChildFile ("Pad.xml"), "Loop.xml");
         makeLink (presets.getChildFile ("Loop.xml"), "Pad.xml");
     },
     nullptr, ELOOP},
    {"IntoAMissingFolder",
     [] (const juce::File& presets, const juce::File& synced)
     { makeLink (presets.getChildFile ("Pad.xml"), pathIn (synced, "Gone/Pad.xml")); },
     nullptr, ENOENT},
};

class FileWriterLinks : public TextFolder, public ::testing::WithParamInterface<LinkCase>
{
protected:
    void SetUp() override
    {
        TextFolder::SetUp();
        ASSERT_TRUE (presets.createDirectory());
        ASSERT_TRUE (synced.createDirectory());
    }

    const juce::File presets = folder.getChildFile ("Presets");
    const juce::File synced = folder.getChildFile ("Synced");
};
} // namespace

TEST_P (FileWriterLinks, ALinkStaysALinkAndTheFileItLeadsToIsWritten)
{
    const auto& c = GetParam();
    c.link (presets, synced);

    const auto target = presets.getChildFile ("Pad.xml");
    // Compared as text: a relative link rewritten as an absolute one would still lead to the same
    // file but would break when the folders move together.
    const auto linkBefore = linkText (target);
    const auto presetsBefore = namesIn (presets);
    const auto syncedBefore = namesIn (synced);
    juce::String error;

    const bool written = FileWriter::writeBytes (target, kNewBytes.data(), kNewBytes.size(), error);

    EXPECT_TRUE (isLink (target));
    EXPECT_EQ (linkBefore, linkText (target));
    EXPECT_EQ (presetsBefore, namesIn (presets));
    EXPECT_TRUE (temporariesIn (presets).isEmpty());
    EXPECT_TRUE (temporariesIn (synced).isEmpty());

    if (c.written != nullptr)
    {
        ASSERT_TRUE (written) << error;
        EXPECT_EQ (kNewBytes, bytesOf (synced.getChildFile (c.written)));
        EXPECT_EQ (kNewBytes, bytesOf (target));
    }
    else
    {
        EXPECT_FALSE (written);
        EXPECT_TRUE (error.contains (target.getFullPathName())) << error;
        EXPECT_TRUE (error.contains (systemMessage (c.expectedError))) << error;
        EXPECT_EQ (syncedBefore, namesIn (synced));
    }
}

INSTANTIATE_TEST_SUITE_P (FileWriter, FileWriterLinks, ::testing::ValuesIn (kLinkCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{
/** Something other than a regular file where a log is written: the log itself, or what its link
    leads to (a scan log pointed at /dev/null). */
struct NodeCase
{
    const char* name;
    mode_t kind;
    bool throughALink;
};

void PrintTo (const NodeCase& c, std::ostream* out)
{
    *out << c.name;
}

const NodeCase kNodeCases[] = {
    {"FifoThroughALink", S_IFIFO, true},
    {"DeviceThroughALink", S_IFCHR, true},
    {"SocketThroughALink", S_IFSOCK, true},
    {"Fifo", S_IFIFO, false},
};

class FileWriterRefuses : public TextFolder, public ::testing::WithParamInterface<NodeCase>
{
};
} // namespace

TEST_P (FileWriterRefuses, AnythingButARegularFileAndLeavesItAsItWas)
{
    const auto& c = GetParam();
    const auto node = folder.getChildFile ("node");
    const auto path = node.getFullPathName().toStdString();

    if (c.kind == S_IFIFO)
    {
        ASSERT_EQ (0, ::mkfifo (path.c_str(), 0644)) << path;
    }
    else if (c.kind == S_IFCHR)
    {
        // The numbers of /dev/null; the node is the test's own, in its own folder.
        if (::mknod (path.c_str(), S_IFCHR | 0666, makedev (1, 3)) != 0)
            GTEST_SKIP() << "this process may not make a device node (" << systemMessage (errno)
                         << "); the FIFO and the socket stand for it";
    }
    else
    {
        // Zeroed as a whole, since the copy below takes the path without its terminating zero. The
        // strict length check leaves at least one zero byte after it.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT (path.size(), sizeof (address.sun_path)) << path;
        std::memcpy (address.sun_path, path.c_str(), path.size());
        const auto socket = ::socket (AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE (socket, 0);
        // bind creates the socket's node in the folder, and closing the descriptor does not remove
        // it, so the node is still there for the write.
        ASSERT_EQ (0, ::bind (socket, reinterpret_cast<const sockaddr*> (&address), sizeof (address))) << path;
        ::close (socket);
    }

    const auto target = c.throughALink ? folder.getChildFile ("scan_log.txt") : node;

    if (c.throughALink)
        makeLink (target, "node");

    struct stat before;
    ASSERT_EQ (0, ::lstat (path.c_str(), &before));
    const auto namesBefore = namesIn (folder);
    juce::String error;
    bool written = true;

    // A writer that opened the FIFO to look at it would wait here for a reader.
    EXPECT_TRUE (returnsWithoutAWriter (
        node, [&] { written = FileWriter::writeBytes (target, kNewBytes.data(), kNewBytes.size(), error); }));

    EXPECT_FALSE (written);
    EXPECT_TRUE (error.contains (target.getFullPathName())) << error;
    EXPECT_TRUE (error.contains ("Not a regular file")) << error;

    struct stat after;
    ASSERT_EQ (0, ::lstat (path.c_str(), &after));
    EXPECT_EQ (c.kind, after.st_mode & S_IFMT);
    // The same kind alone would not show that the node was left in place; the inode number tells
    // it from one removed and made anew, and st_rdev holds a device's numbers.
    EXPECT_EQ (before.st_ino, after.st_ino);
    EXPECT_EQ (before.st_rdev, after.st_rdev);
    EXPECT_EQ (namesBefore, namesIn (folder));

    if (c.throughALink)
    {
        EXPECT_EQ ("node", linkText (target));
    }
}

INSTANTIATE_TEST_SUITE_P (FileWriter, FileWriterRefuses, ::testing::ValuesIn (kNodeCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{
struct ModeCase
{
    const char* name;
    std::optional<mode_t> before; // the mode of the file replaced; none for a new file
    mode_t umask;
    mode_t expected;
};

void PrintTo (const ModeCase& c, std::ostream* out)
{
    *out << c.name;
}

// A new file starts from 0666 less the umask: 0666 & ~022 is 0644 and 0666 & ~077 is 0600. An
// existing file keeps its mode whatever the umask, so 0664 stays 0664 under 077, where a temporary
// left with its creation mode could have no group rights.
const ModeCase kModeCases[] = {
    {"PrivateUnder022", 0600, 022, 0600},         {"GroupSharedUnder022", 0664, 022, 0664},
    {"PrivateUnder077", 0600, 077, 0600},         {"GroupSharedUnder077", 0664, 077, 0664},
    {"NewFileUnder022", std::nullopt, 022, 0644}, {"NewFileUnder077", std::nullopt, 077, 0600},
};

class FileWriterModes : public TextFolder, public ::testing::WithParamInterface<ModeCase>
{
protected:
    // The umask belongs to the process; each test runs in a process of its own.
    void TearDown() override
    {
        ::umask (previous);
        TextFolder::TearDown();
    }

    // umask() cannot read the mask without setting it, so this stores the earlier mask and at the
    // same time fixes 022 for making the folder and the first file; TearDown puts the earlier one
    // back.
    mode_t previous = ::umask (022);
};
} // namespace

TEST_P (FileWriterModes, AFileKeepsItsModeAndANewOneGetsTheUsualOne)
{
    const auto& c = GetParam();
    const auto target = folder.getChildFile ("favorites.xml");

    if (c.before)
    {
        writeRaw (target, kOldBytes);
        // chmod is not subject to the umask, unlike the mode given to open, so the file gets the
        // case's mode exactly. The case's own umask is set only afterwards, for the write under
        // test.
        ASSERT_EQ (0, ::chmod (target.getFullPathName().toRawUTF8(), *c.before));
    }

    ::umask (c.umask);
    juce::String error;
    ASSERT_TRUE (FileWriter::writeBytes (target, kNewBytes.data(), kNewBytes.size(), error)) << error;

    EXPECT_EQ (kNewBytes, bytesOf (target));
    EXPECT_EQ (c.expected, modeOf (target)) << std::oct << modeOf (target);
}

INSTANTIATE_TEST_SUITE_P (FileWriter, FileWriterModes, ::testing::ValuesIn (kModeCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (TextFolder, ALinkedFileKeepsItsOwnMode)
{
    const auto linked = folder.getChildFile ("Synced.xml");
    writeRaw (linked, kOldBytes);
    // 0600 differs from the mode of the link itself and from the 0644 a new file would usually
    // get, so the final check shows whose mode was kept.
    ASSERT_EQ (0, ::chmod (linked.getFullPathName().toRawUTF8(), 0600));
    makeLink (folder.getChildFile ("favorites.xml"), "Synced.xml");

    juce::String error;
    ASSERT_TRUE (FileWriter::writeBytes (folder.getChildFile ("favorites.xml"), "new", 3, error)) << error;

    EXPECT_EQ ("new", bytesOf (linked));
    EXPECT_EQ ((mode_t) 0600, modeOf (linked));
}

TEST_F (TextFolder, AFileKeepsItsGroupWhereTheProcessMaySetIt)
{
    // A group other than the one new files get: any for root, else one this user belongs to.
    gid_t groups[64] = {};
    const auto count = ::getgroups (64, groups);
    std::optional<gid_t> other;

    // Root may give a file to a group by number even if no such group exists, so 100 serves, or
    // 101 where 100 is already its own.
    if (::geteuid() == 0)
        other = ::getegid() == 100 ? 101 : 100;

    for (int i = 0; i < count && !other; ++i)
        if (groups[i] != ::getegid())
            other = groups[i];

    if (!other)
        GTEST_SKIP() << "this user belongs to no group but its own";

    const auto target = folder.getChildFile ("Shared.xml");
    writeRaw (target, kOldBytes);
    // The uid of -1 leaves the owner as it is; an owner who is not root may hand the file only to
    // a group it belongs to, hence the search above.
    ASSERT_EQ (0, ::chown (target.getFullPathName().toRawUTF8(), (uid_t) -1, *other));
    ASSERT_EQ (0, ::chmod (target.getFullPathName().toRawUTF8(), 0664));

    juce::String error;
    ASSERT_TRUE (FileWriter::writeBytes (target, "new", 3, error)) << error;

    struct stat entry;
    ASSERT_EQ (0, ::stat (target.getFullPathName().toRawUTF8(), &entry));
    EXPECT_EQ (*other, entry.st_gid);
    EXPECT_EQ ((mode_t) 0664, entry.st_mode & 07777);
}

#if defined(__linux__)
//==============================================================================
namespace
{
constexpr const char* kAccessList = "system.posix_acl_access";
constexpr const char* kDefaultList = "system.posix_acl_default";

/** A POSIX access list as Linux keeps it in an attribute: version 2, then for each entry its tag,
    its rights and its id, little-endian. */
std::string accessList (std::initializer_list<std::tuple<unsigned, unsigned, juce::uint32>> entries)
{
    // The length of 4 is given because the version's zero bytes would otherwise end the string
    // after its first byte.
    std::string list ("\x02\x00\x00\x00", 4);

    // An entry takes 2 + 2 + 4 bytes, lowest byte first: tag 0x02 with rights 6 starts 02 00 06 00
    // and four bytes of id follow. Five entries after the four bytes of the version make 44 bytes.
    for (const auto& [tag, rights, id] : entries)
        for (const auto& [value, bytes] :
             std::initializer_list<std::pair<juce::uint32, int>>{{tag, 2}, {rights, 2}, {id, 4}})
            for (int i = 0; i < bytes; ++i)
                list += (char) ((value >> (8 * i)) & 0xff);

    return list;
}

constexpr juce::uint32 kNoId = 0xffffffff;

/** A preset shared with another user: the owner rw-, that user rw-, the owning group r--, the mask rw-,
    others r--, so mode 0664. */
std::string sharedWithAnotherUser()
{
    // The entries have to stand in this order, by tag, or the kernel refuses the list. With a mask
    // present, the group bits of the mode show the mask: 6 for the owner, 6 for the mask and 4 for
    // others give 0664, though the owning group itself has only 4. The other user's id needs no
    // account, just to differ from this one's.
    return accessList (
        {{0x01, 6, kNoId}, {0x02, 6, ::geteuid() + 4321}, {0x04, 4, kNoId}, {0x10, 6, kNoId}, {0x20, 4, kNoId}});
}

/** The attribute's value; none when the file has no such attribute. */
std::optional<std::string> attributeOf (const juce::File& file, const char* name)
{
    char value[4096];
    const auto size = ::getxattr (file.getFullPathName().toRawUTF8(), name, value, sizeof (value));
    return size < 0 ? std::nullopt : std::optional<std::string> (std::string (value, (size_t) size));
}

/** Sets an attribute, or says why the test's file system cannot take it. */
std::optional<std::string> whyNot (const juce::File& file, const char* name, const std::string& value)
{
    // An empty result is the success, so callers can test it as a reason to skip. The flags of 0
    // let it add the attribute or replace one that is there.
    if (::setxattr (file.getFullPathName().toRawUTF8(), name, value.data(), value.size(), 0) == 0)
        return std::nullopt;

    return "the file system of " + file.getFullPathName().toStdString() + " cannot hold " + name + ": " +
           systemMessage (errno);
}

class FileWriterAttributes : public TextFolder
{
protected:
    /** Makes a preset with a `user.` attribute and an access list; the reason where the file
        system cannot hold either. */
    std::optional<std::string> prepare()
    {
        writeRaw (preset, kOldBytes);

        if (auto reason = whyNot (preset, "user.origin", "synced"))
            return reason;

        // Setting the list also sets the mode bits to match it, which is why there is no chmod
        // here and the test expects 0664 straight away.
        return whyNot (preset, kAccessList, sharedWithAnotherUser());
    }

    const juce::File preset = folder.getChildFile ("Pad.xml");
};
} // namespace

TEST_F (FileWriterAttributes, ARewriteKeepsTheAttributesAndTheAccessList)
{
    if (const auto reason = prepare())
        GTEST_SKIP() << *reason;

    const auto listBefore = attributeOf (preset, kAccessList);
    ASSERT_EQ ((mode_t) 0664, modeOf (preset)) << std::oct << modeOf (preset);

    juce::String error;
    ASSERT_TRUE (FileWriter::writeBytes (preset, kNewBytes.data(), kNewBytes.size(), error)) << error;

    EXPECT_EQ (kNewBytes, bytesOf (preset));
    EXPECT_EQ (std::optional<std::string> ("synced"), attributeOf (preset, "user.origin"));
    EXPECT_EQ (listBefore, attributeOf (preset, kAccessList));
    EXPECT_EQ ((mode_t) 0664, modeOf (preset)) << std::oct << modeOf (preset);
}

TEST_F (FileWriterAttributes, AFileWithoutAnAccessListTakesNoneFromItsFolder)
{
    writeRaw (preset, kOldBytes);
    ASSERT_EQ (0, ::chmod (preset.getFullPathName().toRawUTF8(), 0640));

    // Set after the file was made: a new file in the folder would take it, a rewrite must not.
    if (const auto reason = whyNot (folder, kDefaultList, sharedWithAnotherUser()))
        GTEST_SKIP() << *reason;

    // The folder's default list is given to whatever is made in it from now on, a writer's
    // temporary included, so the list must be gone when the temporary becomes the file.
    juce::String error;
    ASSERT_TRUE (FileWriter::writeBytes (preset, kNewBytes.data(), kNewBytes.size(), error)) << error;

    EXPECT_EQ (kNewBytes, bytesOf (preset));
    EXPECT_EQ (std::nullopt, attributeOf (preset, kAccessList));
    EXPECT_EQ ((mode_t) 0640, modeOf (preset)) << std::oct << modeOf (preset);
}

TEST_F (FileWriterAttributes, WhereTheAccessListCannotBeKeptTheOwningGroupGainsNoRights)
{
    if (const auto reason = prepare())
        GTEST_SKIP() << *reason;

    // A process in a user namespace that maps only its own user (a sandboxed host) reads the other
    // user of the list as no one, and cannot set such a list on the temporary.
    const auto user = ::geteuid();
    // Both ids are read before the child enters its namespace, where they show as the overflow id
    // until the maps are written.
    const auto group = ::getegid();
    // unshare changes a process for good, so it is done in a child. The child's exit code carries
    // the outcome, with a code of its own for a system that allows no such namespace.
    constexpr int kWritten = 0, kNotWritten = 1, kNoNamespace = 2;
    const auto child = ::fork();

    if (child == 0)
    {
        const auto map = [] (const char* file, const std::string& text)
        {
            const auto descriptor = ::open (file, O_WRONLY | O_CLOEXEC);
            // The kernel takes a map as one single write, so a short count is a failure and is not
            // continued.
            const auto done =
                descriptor >= 0 && ::write (descriptor, text.data(), text.size()) == (ssize_t) text.size();

            if (descriptor >= 0)
                ::close (descriptor);

            return done;
        };

        // The order counts: without privileges, gid_map may be written only after setgroups has
        // been denied. Each map line reads inner id, outer id, count, so 1000 1000 1 maps user
        // 1000 to itself and leaves every other id unmapped.
        if (::unshare (CLONE_NEWUSER) != 0 || !map ("/proc/self/setgroups", "deny") ||
            !map ("/proc/self/uid_map", std::to_string (user) + " " + std::to_string (user) + " 1") ||
            !map ("/proc/self/gid_map", std::to_string (group) + " " + std::to_string (group) + " 1"))
            ::_exit (kNoNamespace);

        juce::String error;
        ::_exit (FileWriter::writeBytes (preset, kNewBytes.data(), kNewBytes.size(), error) ? kWritten : kNotWritten);
    }

    int status = 0;
    ASSERT_EQ (child, ::waitpid (child, &status, 0));
    ASSERT_TRUE (WIFEXITED (status));

    if (WEXITSTATUS (status) == kNoNamespace)
        GTEST_SKIP() << "this process cannot make a user namespace that maps only its own user";

    EXPECT_EQ (kWritten, WEXITSTATUS (status));
    EXPECT_EQ (kNewBytes, bytesOf (preset));
    EXPECT_EQ (std::optional<std::string> ("synced"), attributeOf (preset, "user.origin"));
    // Once the list is gone, the group bits are the owning group's own rights again. Copying 0664
    // as it stood would raise that group from r-- to rw-, so the mode has to be narrowed to 0644.
    EXPECT_EQ (std::nullopt, attributeOf (preset, kAccessList));

    // The mask allowed rw-, the owning group's own entry r--.
    EXPECT_EQ ((mode_t) 0644, modeOf (preset)) << std::oct << modeOf (preset);
}
#endif

//==============================================================================
namespace
{
/** Two files written together, the second of which cannot be: by its size on a full disk (its
    temporary fails), or by a folder where it should go (its rename fails, after the first
    file's). */
struct TogetherCase
{
    const char* name;
    bool firstThere; // the first file was there before the write
    bool secondIsAFolder;
    int expectedError;
};

void PrintTo (const TogetherCase& c, std::ostream* out)
{
    *out << c.name;
}

// The full disk stops the second temporary, before either file has been put in place. The folder
// stops the second rename when the first has been done, so the first must be undone: its old bytes
// return, or it goes again where there was none.
const TogetherCase kTogetherCases[] = {
    {"SecondTooBigForTheDisk", true, false, EFBIG},
    {"SecondTooBigForTheDiskAndNoFirstYet", false, false, EFBIG},
    {"SecondCannotBeRenamedIntoPlace", true, true, EISDIR},
    {"SecondCannotBeRenamedIntoPlaceAndNoFirstYet", false, true, EISDIR},
};

class FileWriterTogether : public TextFolder, public ::testing::WithParamInterface<TogetherCase>
{
};
} // namespace

TEST_P (FileWriterTogether, NeitherLandsWhenTheSecondCannot)
{
    const auto& c = GetParam();
    const auto first = folder.getChildFile ("disabled_plugins.txt");
    const auto second = folder.getChildFile ("user_touched_plugins.txt");
    const std::string firstBefore = "VST3|/p/Old.vst3|Old\r\n";

    if (c.firstThere)
        writeRaw (first, firstBefore);

    if (c.secondIsAFolder)
        ASSERT_TRUE (second.createDirectory());
    else
        writeRaw (second, kOldBytes);

    const std::string firstAfter = "VST3|/p/Kars.vst3|Kars\r\n";
    const auto namesBefore = namesIn (folder);
    juce::String error;
    bool written = true;

    {
        // One page free: room for the first file, none for the second.
        const FullDisk fullDisk (4096);
        // In the folder cases the second file gets the same 24 bytes as the first, so the disk has
        // room for it and the rename is what fails; otherwise its 65536 bytes exceed the 4096.
        const auto& secondAfter = c.secondIsAFolder ? firstAfter : kNewBytes;
        written = FileWriter::writeTogether (
            {{first, firstAfter.data(), firstAfter.size()}, {second, secondAfter.data(), secondAfter.size()}}, error);
    }

    EXPECT_FALSE (written);
    EXPECT_TRUE (error.contains (second.getFullPathName())) << error;
    EXPECT_TRUE (error.contains (systemMessage (c.expectedError))) << error;

    // Same names as before: no temporary or set-aside copy remains, and a first file that was not
    // there has not come into being.
    EXPECT_EQ (namesBefore, namesIn (folder));
    EXPECT_EQ (c.firstThere, first.existsAsFile());

    if (c.firstThere)
    {
        EXPECT_EQ (firstBefore, bytesOf (first));
    }

    if (!c.secondIsAFolder)
    {
        EXPECT_EQ (kOldBytes, bytesOf (second));
    }
}

INSTANTIATE_TEST_SUITE_P (FileWriter, FileWriterTogether, ::testing::ValuesIn (kTogetherCases),
                          [] (const auto& info) { return std::string (info.param.name); });

namespace
{
/** Two names in one write of several that lead to one file. */
struct OneFileTwiceCase
{
    const char* name;
    std::function<void (const juce::File& folder)> prepare; // makes "first.txt" and "second.txt"
    bool fileThere;                                         // "Shared.txt" exists before the write
};

void PrintTo (const OneFileTwiceCase& c, std::ostream* out)
{
    *out << c.name;
}

// The paths alone do not show that both names mean one file: one link is relative and the other
// absolute or written with ./ in front, and in the second case the other name is a hard link, with
// no link text to follow.
const OneFileTwiceCase kOneFileTwiceCases[] = {
    {"TwoLinksToOneFile",
     [] (const juce::File& folder)
     {
         writeRaw (folder.getChildFile ("Shared.txt"), kOldBytes);
         makeLink (folder.getChildFile ("first.txt"), "Shared.txt");
         makeLink (folder.getChildFile ("second.txt"), pathIn (folder, "Shared.txt"));
     },
     true},
    {"TwoNamesOfOneFile",
     [] (const juce::File& folder)
     {
         writeRaw (folder.getChildFile ("Shared.txt"), kOldBytes);
         makeLink (folder.getChildFile ("first.txt"), "Shared.txt");
         ASSERT_EQ (0, ::link (pathIn (folder, "Shared.txt").c_str(), pathIn (folder, "second.txt").c_str()));
     },
     true},
    {"TwoLinksToOneFileNotMadeYet",
     [] (const juce::File& folder)
     {
         // Nothing exists yet, so there is no inode to compare; the two must be recognised by the
         // place they lead to.
         makeLink (folder.getChildFile ("first.txt"), "Shared.txt");
         makeLink (folder.getChildFile ("second.txt"), "./Shared.txt");
     },
     false},
};

class FileWriterOneFileTwice : public TextFolder, public ::testing::WithParamInterface<OneFileTwiceCase>
{
};
} // namespace

TEST_P (FileWriterOneFileTwice, IsRefusedAndTheFileStaysAsItWas)
{
    const auto& c = GetParam();
    c.prepare (folder);

    const auto first = folder.getChildFile ("first.txt");
    const auto second = folder.getChildFile ("second.txt");
    const auto shared = folder.getChildFile ("Shared.txt");
    const auto namesBefore = namesIn (folder);
    const std::string firstAfter = "VST3|/p/Kars.vst3|Kars\r\n";
    juce::String error;

    // One file cannot hold both contents, and whichever was renamed last would silently win, so
    // the whole write is refused before anything lands.
    EXPECT_FALSE (FileWriter::writeTogether (
        {{first, firstAfter.data(), firstAfter.size()}, {second, kNewBytes.data(), kNewBytes.size()}}, error));

    EXPECT_TRUE (error.contains (second.getFullPathName())) << error;
    EXPECT_TRUE (error.contains (first.getFullPathName())) << error;
    EXPECT_EQ (namesBefore, namesIn (folder));
    EXPECT_EQ (c.fileThere, shared.existsAsFile());

    if (c.fileThere)
    {
        EXPECT_EQ (kOldBytes, bytesOf (shared));
    }
}

INSTANTIATE_TEST_SUITE_P (FileWriter, FileWriterOneFileTwice, ::testing::ValuesIn (kOneFileTwiceCases),
                          [] (const auto& info) { return std::string (info.param.name); });
