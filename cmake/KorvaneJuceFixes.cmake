# Corrections to JUCE 8.0.6 that Korvane relies on. Each is applied to a copy in the build tree
# when the project is configured; the unpacked JUCE tree stays as it was fetched. A correction
# that no longer matches its JUCE source stops the configuration instead of building without it.
#
# Included by KorvaneJuce.cmake once korvane_juce has its module sources.

set(korvane_juce_fixes_dir "${CMAKE_BINARY_DIR}/korvane-juce-fixes")

# Sets `out_var` to the one file of `sources` at `module_path` (a module folder and file name),
# and `out_var`_dir to its folder.
function(korvane_juce_find_source out_var sources module_path who)
    set(found "")

    foreach(source IN LISTS sources)
        if(source MATCHES "/${module_path}$")
            set(found "${source}")
        endif()
    endforeach()

    if(NOT found)
        message(FATAL_ERROR "KorvaneJuceFixes: ${who} does not compile ${module_path}")
    endif()

    get_filename_component(folder "${found}" DIRECTORY)
    set(${out_var} "${found}" PARENT_SCOPE)
    set(${out_var}_dir "${folder}" PARENT_SCOPE)
endfunction()

# The core and audio processors modules' compiled files, as korvane_juce lists them.
get_target_property(korvane_juce_sources korvane_juce SOURCES)
korvane_juce_find_source(korvane_juce_core_cpp "${korvane_juce_sources}" "juce_core/juce_core.cpp" korvane_juce)
korvane_juce_find_source(korvane_juce_processors_cpp "${korvane_juce_sources}"
    "juce_audio_processors/juce_audio_processors.cpp" korvane_juce)

# Replaces the one occurrence of `before` in the variable named `text_var` by `after`.
function(korvane_juce_replace_once text_var before after what)
    string(FIND "${${text_var}}" "${before}" first)
    string(FIND "${${text_var}}" "${before}" last REVERSE)

    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "KorvaneJuceFixes: ${what} does not occur exactly once in this JUCE source")
    endif()

    string(REPLACE "${before}" "${after}" result "${${text_var}}")
    set(${text_var} "${result}" PARENT_SCOPE)
endfunction()

# Reads a JUCE source with its line ends made plain and its own quoted includes made absolute,
# so that its copy in the build tree includes the same files as the original.
function(korvane_juce_read_source path text_var)
    file(READ "${path}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    get_filename_component(folder "${path}" DIRECTORY)
    string(REGEX REPLACE "#include \"([^\"/][^\"]*)\"" "#include \"${folder}/\\1\"" text "${text}")
    set(${text_var} "${text}" PARENT_SCOPE)
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
endfunction()

# Writes a copy only when its text changed, so that configuring again rebuilds nothing.
function(korvane_juce_write_copy path text)
    file(WRITE "${path}.new" "${text}")
    configure_file("${path}.new" "${path}" COPYONLY)
    file(REMOVE "${path}.new")
endfunction()

# Compiles a copy of a module's compiled file in place of the original; the copy includes the
# corrected copy of the module's file at relative_path (and at each further relative path given
# after `what`) instead of the original. Called again for the same module, it corrects the copy
# made so far, so that a module may have files corrected in several places.
function(korvane_juce_compile_corrected module_cpp relative_path what)
    get_filename_component(module_dir "${module_cpp}" DIRECTORY)
    get_filename_component(module_name "${module_cpp}" NAME)

    get_property(corrected_before GLOBAL PROPERTY "korvane_juce_corrected_${module_name}" SET)

    if(corrected_before)
        get_property(module_source GLOBAL PROPERTY "korvane_juce_corrected_${module_name}")
    else()
        korvane_juce_read_source("${module_cpp}" module_source)
    endif()

    foreach(path IN ITEMS ${relative_path} ${ARGN})
        get_filename_component(corrected_name "${path}" NAME)
        korvane_juce_replace_once(module_source
            "#include \"${module_dir}/${path}\""
            "#include \"${korvane_juce_fixes_dir}/${corrected_name}\""
            "${what}")
    endforeach()

    set_property(GLOBAL PROPERTY "korvane_juce_corrected_${module_name}" "${module_source}")
    korvane_juce_write_copy("${korvane_juce_fixes_dir}/${module_name}" "${module_source}")

    get_target_property(sources korvane_juce SOURCES)
    list(FIND sources "${module_cpp}" index)

    if(NOT index EQUAL -1)
        list(REMOVE_AT sources ${index})
        list(INSERT sources ${index} "${korvane_juce_fixes_dir}/${module_name}")
        set_property(TARGET korvane_juce PROPERTY SOURCES ${sources})
    endif()
endfunction()

#===================================================================================================
# XML parsing, on every platform. Inside an element, JUCE's parser skips a processing instruction
# ("<?...?>") while it looks for the next child, but a text that follows it makes the parser step
# back to where the whitespace began, onto the instruction again: "<a><?x?>b</a>" loops forever,
# allocating as it goes. Every file, state blob and scanner output that this plug-in reads passes
# through this parser. The copy skips an instruction within text as it already skips a comment.

korvane_juce_read_source("${korvane_juce_core_cpp_dir}/xml/juce_XmlDocument.cpp" xml_source)

korvane_juce_replace_once(xml_source
[==[
                        input += closeComment + 3;
                        continue;
                    }

                    break;
                }
]==]
[==[
                        input += closeComment + 3;
                        continue;
                    }

                    if (input[1] == '?')
                    {
                        input += 2;
                        auto closeBracket = input.indexOf (CharPointer_ASCII ("?>"));

                        if (closeBracket < 0)
                        {
                            setLastError ("unterminated processing instruction", false);
                            outOfData = true;
                            return;
                        }

                        input += closeBracket + 2;
                        continue;
                    }

                    break;
                }
]==]
    "the text reader's comment skipping")

# An attribute value grew by one character for each character reference in it, and each step of
# JUCE's string looks for the end of all it holds (and copies it when it needs more room): a value
# of n references took time in the square of n (a path or name in Cyrillic or Japanese, which
# JUCE's writer stores as references, is nothing but references; a million of them took 20
# seconds). The copy collects the value's bytes in a stream given room for the value's whole text
# (no character is longer than its text in the document) and makes the string once, as JUCE
# already does for text between tags.

korvane_juce_replace_once(xml_source
[==[
void XmlDocument::readQuotedString (String& result)
{
    auto quote = readNextChar();

    while (! outOfData)
    {
        auto c = readNextChar();

        if (c == quote)
            break;

        --input;

        if (c == '&')
        {
            readEntity (result);
        }
        else
        {
            auto start = input;

            for (;;)
            {
                auto character = *input;

                if (character == quote)
                {
                    result.appendCharPointer (start, input);
                    ++input;
                    return;
                }

                if (character == '&')
                {
                    result.appendCharPointer (start, input);
                    break;
                }
]==]
[==[
void XmlDocument::readQuotedString (String& result)
{
    auto quote = readNextChar();

    auto closing = input;

    while (! closing.isEmpty() && *closing != quote)
        ++closing;

    const auto textBytes = (size_t) getAddressDifference (closing.getAddress(), input.getAddress());
    MemoryOutputStream value (result.getNumBytesAsUTF8() + textBytes + 1);
    value << result;

    const auto appendRun = [&value] (CharPointer_UTF8 runStart, CharPointer_UTF8 runEnd)
    {
        value.write (runStart.getAddress(), (size_t) getAddressDifference (runEnd.getAddress(), runStart.getAddress()));
    };

    const ScopeGuard makeResult { [&] { result = value.toUTF8(); } };

    while (! outOfData)
    {
        auto c = readNextChar();

        if (c == quote)
            break;

        --input;

        if (c == '&')
        {
            String entity;
            readEntity (entity);
            value << entity;
        }
        else
        {
            auto start = input;

            for (;;)
            {
                auto character = *input;

                if (character == quote)
                {
                    appendRun (start, input);
                    ++input;
                    return;
                }

                if (character == '&')
                {
                    appendRun (start, input);
                    break;
                }
]==]
    "the attribute value reader")

korvane_juce_write_copy("${korvane_juce_fixes_dir}/juce_XmlDocument.cpp" "${xml_source}")

#===================================================================================================
# Base-64 text in JUCE's own form, "<byte count>.<characters>", on every platform. JUCE's VST3 host
# keeps a hosted plug-in's component and controller states in it, inside the state that Korvane
# saves and restores. The reader sized the block from the count before the "." and zero-filled it
# before it decoded a character: a state of two kilobytes claiming 2,147,483,647 bytes took
# gigabytes and a minute, and a count beyond an int wrapped around to whatever it wrapped to. The
# copy reads the count whole and refuses it, as text it cannot read, when it is negative or more
# than the characters after the "." can carry; only then is the block sized. It decodes, and the
# writer encodes, a byte at a time instead of looking up six bits at a time: the same bytes and
# characters, in a fraction of the time for a large state.

korvane_juce_read_source("${korvane_juce_core_cpp_dir}/memory/juce_MemoryBlock.cpp" memory_block_source)

korvane_juce_replace_once(memory_block_source
[==[
    auto numBytesNeeded = String (s.text, dot).getIntValue();

    setSize ((size_t) numBytesNeeded, true);

    auto srcChars = dot + 1;
    int pos = 0;

    for (;;)
    {
        auto c = (int) srcChars.getAndAdvance();

        if (c == 0)
            return true;

        c -= 43;

        if (isPositiveAndBelow (c, numElementsInArray (base64DecodingTable)))
        {
            setBitRange ((size_t) pos, 6, base64DecodingTable[c]);
            pos += 6;
        }
    }
}
]==]
[==[
    const auto numBytesClaimed = String (s.text, dot).getLargeIntValue();

    // Every character the decoding table holds is ASCII and carries six bits; the bytes of other
    // characters, those beyond ASCII included, are never in the table and are skipped.
    const auto* const firstChar = reinterpret_cast<const uint8*> ((dot + 1).getAddress());
    const auto decodes = [] (uint8 c) { return isPositiveAndBelow ((int) c - 43, numElementsInArray (base64DecodingTable)); };

    uint64 numChars = 0;

    for (auto* c = firstChar; *c != 0; ++c)
        if (decodes (*c))
            ++numChars;

    if (numBytesClaimed < 0 || (uint64) numBytesClaimed > numChars * 6 / 8)
        return false;

    setSize ((size_t) numBytesClaimed, true);

    uint32 bits = 0;
    int numBits = 0;
    size_t byte = 0;

    for (auto* c = firstChar; *c != 0 && byte < size; ++c)
    {
        if (! decodes (*c))
            continue;

        bits |= (uint32) base64DecodingTable[*c - 43] << numBits;
        numBits += 6;

        if (numBits >= 8)
        {
            data[byte++] = (char) (bits & 0xff);
            bits >>= 8;
            numBits -= 8;
        }
    }

    return true;
}
]==]
    "the base-64 reader")

korvane_juce_replace_once(memory_block_source
[==[
    for (size_t i = 0; i < numChars; ++i)
        d.write ((juce_wchar) (uint8) base64EncodingTable[getBitRange (i * 6, 6)]);
]==]
[==[
    uint32 bits = 0;
    int numBits = 0;
    size_t byte = 0;

    for (size_t i = 0; i < numChars; ++i)
    {
        if (numBits < 6)
        {
            if (byte < size)
                bits |= (uint32) (uint8) data[byte++] << numBits;

            numBits += 8;
        }

        d.write ((juce_wchar) (uint8) base64EncodingTable[bits & 63]);
        bits >>= 6;
        numBits -= 6;
    }
]==]
    "the base-64 writer")

korvane_juce_write_copy("${korvane_juce_fixes_dir}/juce_MemoryBlock.cpp" "${memory_block_source}")

#===================================================================================================
# XML writing, on every platform. The writer handed every character of an attribute value or a text
# to its stream on its own, a call through the stream's interface each: a state of a few hundred
# megabytes spent most of its save there. The copy hands each run of characters that need no
# escaping to the stream in one write; the text written is the same.

korvane_juce_read_source("${korvane_juce_core_cpp_dir}/xml/juce_XmlElement.cpp" xml_element_source)

korvane_juce_replace_once(xml_element_source
[==[
        auto t = text.getCharPointer();

        for (;;)
        {
            auto character = (uint32) t.getAndAdvance();

            if (character == 0)
                break;

            if (LegalCharLookupTable::isLegal (character))
            {
                outputStream << (char) character;
            }
            else
]==]
[==[
        auto t = text.getCharPointer();

        for (;;)
        {
            // Every character written as it is is ASCII, one byte of the text each.
            auto* const runStart = t.getAddress();
            auto* runEnd = runStart;

            while (LegalCharLookupTable::isLegal ((uint32) (uint8) *runEnd))
                ++runEnd;

            if (runEnd != runStart)
                outputStream.write (runStart, (size_t) (runEnd - runStart));

            t = String::CharPointerType (runEnd);
            auto character = (uint32) t.getAndAdvance();

            if (character == 0)
                break;

            if (LegalCharLookupTable::isLegal (character))
            {
                outputStream << (char) character;
            }
            else
]==]
    "the XML writer's escaping")

korvane_juce_write_copy("${korvane_juce_fixes_dir}/juce_XmlElement.cpp" "${xml_element_source}")

korvane_juce_compile_corrected("${korvane_juce_core_cpp}" "xml/juce_XmlDocument.cpp"
    "the XML parser's, XML writer's and base-64 reader's includes" "memory/juce_MemoryBlock.cpp" "xml/juce_XmlElement.cpp")

#===================================================================================================
# The list of known plug-ins, on every platform. Reading a saved list added its entries one at a
# time, and each addition compared the entry with every one before it and moved them all to put
# it in front: time in the square of the entries (a library of ten thousand took three seconds on
# the message thread at every opening of the editor). The copy builds the same list, with the same
# entry kept for duplicates (the first one's place, the last one's content), in one pass, and tells
# its listeners once.

korvane_juce_read_source("${korvane_juce_processors_cpp_dir}/scanning/juce_KnownPluginList.cpp" known_list_source)

korvane_juce_replace_once(known_list_source
[==[
    if (xml.hasTagName ("KNOWNPLUGINS"))
    {
        for (auto* e : xml.getChildIterator())
        {
            PluginDescription info;

            if (e->hasTagName ("BLACKLISTED"))
                blacklist.add (e->getStringAttribute ("id"));
            else if (info.loadFromXml (*e))
                addType (info);
        }
    }
]==]
[==[
    if (xml.hasTagName ("KNOWNPLUGINS"))
    {
        Array<PluginDescription> read;
        std::unordered_map<String, int> firstOfKey;

        for (auto* e : xml.getChildIterator())
        {
            PluginDescription info;

            if (e->hasTagName ("BLACKLISTED"))
            {
                blacklist.add (e->getStringAttribute ("id"));
            }
            else if (info.loadFromXml (*e))
            {
                // What isDuplicateOf compares.
                const auto key = info.fileOrIdentifier + "|" + String (info.deprecatedUid) + "|"
                               + String (info.uniqueId);
                const auto [found, isNew] = firstOfKey.emplace (key, read.size());

                if (isNew)
                    read.add (std::move (info));
                else
                    read.getReference (found->second) = std::move (info);
            }
        }

        if (! read.isEmpty())
        {
            {
                ScopedLock lock (typesArrayLock);
                types.swapWith (read);
            }

            sendChangeMessage();
        }
    }
]==]
    "the known plug-in list's reader")

# A scan adds its entries one at a time, and each addition compared the new entry's file path,
# character by character, with that of every entry before it (a shell's thousands of types share
# one path: a scan of three shells of 4,000 types spent some 40 seconds there), then moved every
# entry to put the new one in front (a library of 100,000 types: minutes). The copy compares the
# type identifiers first, which tells nearly all entries apart at once, and puts a new entry at the
# end; what counts as a duplicate is unchanged. Nothing relies on the list's order: whoever shows
# it sorts it, and the list reads back from its file in the order it was saved.

korvane_juce_replace_once(known_list_source
[==[
        for (auto& desc : types)
        {
            if (desc.isDuplicateOf (type))
            {
]==]
[==[
        for (auto& desc : types)
        {
            if (desc.uniqueId == type.uniqueId && desc.deprecatedUid == type.deprecatedUid && desc.isDuplicateOf (type))
            {
]==]
    "the known plug-in list's duplicate test")

korvane_juce_replace_once(known_list_source
[==[
        types.insert (0, type);
]==]
[==[
        types.add (type);
]==]
    "the known plug-in list's addition")

korvane_juce_write_copy("${korvane_juce_fixes_dir}/juce_KnownPluginList.cpp" "${known_list_source}")

korvane_juce_compile_corrected("${korvane_juce_processors_cpp}" "scanning/juce_KnownPluginList.cpp"
    "the known plug-in list's include")

#===================================================================================================
# The VST3 plug-in wrapper, on every platform. It appends a trailer of its own behind the state
# that the processor saves: a private value tree, the tree's size, then an identifier. On a
# restore it took the size field at its word: a size larger than the blob, or a blob that holds
# little more than the identifier, made it subtract past the start and read outside the blob.
# The copy reads the trailer only when it lies within the blob and is no larger than such a tree
# can be (it holds one flag; its reader recurses, so a deep tree would also be a stack risk);
# otherwise it skips the trailer and hands the processor everything in front of the size field,
# whose own reader knows where its state ends. A host's question about a MIDI controller
# assignment indexed a table by the bus, channel and controller number it passed, unchecked; an
# assignment outside the table is none.

get_target_property(korvane_vst3_wrapper_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
korvane_juce_find_source(korvane_vst3_wrapper_cpp "${korvane_vst3_wrapper_sources}"
    "juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp" "the VST3 plug-in wrapper")

korvane_juce_read_source("${korvane_vst3_wrapper_cpp}" wrapper_source)

korvane_juce_replace_once(wrapper_source
[==[
       #if JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS
        resultID = midiControllerToParameter[channel][midiControllerNumber];
        return kResultTrue; // Returning false makes some hosts stop asking for further MIDI Controller Assignments
]==]
[==[
       #if JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS
        if (busIndex != 0
            || channel < 0 || channel >= numMIDIChannels
            || midiControllerNumber < 0 || midiControllerNumber >= Vst::kCountCtrlNumber)
            return kResultFalse;

        resultID = midiControllerToParameter[channel][midiControllerNumber];
        return kResultTrue; // Returning false makes some hosts stop asking for further MIDI Controller Assignments
]==]
    "the MIDI controller assignment lookup")

korvane_juce_replace_once(wrapper_source
[==[
        if ((size_t) size >= jucePrivDataIdentifierSize + sizeof (int64))
        {
            auto buffer = static_cast<const char*> (data);

            String magic (CharPointer_UTF8 (buffer + size - jucePrivDataIdentifierSize),
                          CharPointer_UTF8 (buffer + size));

            if (magic == kJucePrivateDataIdentifier)
            {
                // found a JUCE private data section
                uint64 privateDataSize;

                std::memcpy (&privateDataSize,
                             buffer + ((size_t) size - jucePrivDataIdentifierSize - sizeof (uint64)),
                             sizeof (uint64));

                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
            }
        }
]==]
[==[
        if (sizeAsInt > 0 && (size_t) size >= jucePrivDataIdentifierSize + sizeof (int64))
        {
            auto buffer = static_cast<const char*> (data);

            if (std::memcmp (buffer + size - jucePrivDataIdentifierSize, kJucePrivateDataIdentifier, jucePrivDataIdentifierSize) == 0)
            {
                // found a JUCE private data section
                uint64 privateDataSize;

                std::memcpy (&privateDataSize,
                             buffer + ((size_t) size - jucePrivDataIdentifierSize - sizeof (uint64)),
                             sizeof (uint64));

                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                // The tree holds one flag in a few dozen bytes.
                constexpr uint64 largestPrivateDataSize = 1024;
                const auto framing = (uint64) jucePrivDataIdentifierSize + 2 * sizeof (uint64);

                if (privateDataSize <= largestPrivateDataSize && privateDataSize + framing <= size)
                {
                    size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                    if (privateDataSize > 0)
                        setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                    size -= sizeof (uint64);
                }
                else
                {
                    size -= jucePrivDataIdentifierSize + sizeof (uint64);
                }
            }
        }
]==]
    "the private data trailer's reader")

korvane_juce_replace_once(wrapper_source
[==[
            if (comPluginInstance->getBypassParameter() != nullptr)
            {
                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
]==]
[==[
            if (comPluginInstance->getBypassParameter() != nullptr)
            {
                MemoryInputStream trial (data, static_cast<size_t> (sizeInBytes), false);

                if (! isReadablePrivateTree (trial, 0))
                    return;

                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
]==]
    "the private data's reader")

# The value tree reader believes the counts it reads: a count of properties, children or array
# elements far beyond the bytes left makes it loop over an exhausted stream or reserve room for
# billions of entries, and each child or array level is a level of recursion. This walks the
# same layout first and accepts only counts that the remaining bytes can hold, at a small depth.
korvane_juce_replace_once(wrapper_source
[==[
    void setJucePrivateStateInformation (const void* data, int sizeInBytes)
]==]
[==[
    static constexpr int deepestPrivateTree = 8;

    static bool fitsInRemainingBytes (MemoryInputStream& input, int count)
    {
        return count >= 0 && count <= input.getNumBytesRemaining();
    }

    static bool isReadablePrivateValue (MemoryInputStream& input, int depth)
    {
        const auto numBytes = input.readCompressedInt();

        if (numBytes <= 0)
            return true;

        if (! fitsInRemainingBytes (input, numBytes))
            return false;

        switch (input.readByte())
        {
            case 1:  input.skipNextBytes (4); return true;  // int
            case 2:  case 3: return true;                   // bool
            case 4:  case 6: input.skipNextBytes (8); return true;  // double, int64
            case 7:                                          // array
            {
                const auto numElements = input.readCompressedInt();

                if (depth >= deepestPrivateTree || ! fitsInRemainingBytes (input, numElements))
                    return false;

                for (int i = 0; i < numElements; ++i)
                    if (! isReadablePrivateValue (input, depth + 1))
                        return false;

                return true;
            }
            default: input.skipNextBytes (numBytes - 1); return true;
        }
    }

    static bool isReadablePrivateTree (MemoryInputStream& input, int depth)
    {
        if (depth > deepestPrivateTree)
            return false;

        if (input.readString().isEmpty())
            return true;

        const auto numProperties = input.readCompressedInt();

        if (numProperties < 0)
            return true;

        if (! fitsInRemainingBytes (input, numProperties))
            return false;

        for (int i = 0; i < numProperties; ++i)
            if (input.readString().isNotEmpty() && ! isReadablePrivateValue (input, depth + 1))
                return false;

        const auto numChildren = input.readCompressedInt();

        if (! fitsInRemainingBytes (input, numChildren))
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (! isReadablePrivateTree (input, depth + 1))
                return false;

        return true;
    }

    void setJucePrivateStateInformation (const void* data, int sizeInBytes)
]==]
    "the private data's setter")

# On Linux the wrapper runs the plug-in's messages on a message thread of its own until a host
# offers a run loop, and then on the host's thread through that loop. A host may offer its run loop
# only through the frame of an editor it opens: the wrapper then stopped its own thread for good,
# since it started it again only when its event handler went, which the plug-in's edit controller
# keeps alive. Once the editor closed, nothing ran the plug-in's messages: a restore that a host's
# worker thread handed over waited for the message thread until the user opened the editor again.
# The copy notes when the last run loop a host offered has gone with its own thread stopped, and a
# state handed over then starts its own thread again, as it was before any run loop. It does not
# start it at once when the editor closes: hosted plug-ins made with JUCE follow whichever thread
# last ran their messages, and one that followed the wrapper's own thread would wait for it while
# the host's thread, opening the editor again, holds it.

korvane_juce_replace_once(wrapper_source
[==[
    void registerHandlerForRunLoop (Linux::IRunLoop* l)
    {
        if (l == nullptr)
            return;

        refreshAttachedEventLoop ([this, l] { hostRunLoops.insert (l); });
        updateCurrentMessageThread();
    }

    void unregisterHandlerForRunLoop (Linux::IRunLoop* l)
    {
        if (l == nullptr)
            return;

        refreshAttachedEventLoop ([this, l]
        {
            const auto it = hostRunLoops.find (l);

            if (it != hostRunLoops.end())
                hostRunLoops.erase (it);
        });
    }
]==]
[==[
    void registerHandlerForRunLoop (Linux::IRunLoop* l)
    {
        if (l == nullptr)
            return;

        const std::lock_guard<std::mutex> lock { ownThreadMutex };
        ownThreadAwaited = false;
        refreshAttachedEventLoop ([this, l] { hostRunLoops.insert (l); });
        updateCurrentMessageThread();
    }

    void unregisterHandlerForRunLoop (Linux::IRunLoop* l)
    {
        if (l == nullptr)
            return;

        const std::lock_guard<std::mutex> lock { ownThreadMutex };

        refreshAttachedEventLoop ([this, l]
        {
            const auto it = hostRunLoops.find (l);

            if (it != hostRunLoops.end())
                hostRunLoops.erase (it);
        });

        ownThreadAwaited = hostRunLoops.empty() && ! messageThread->isRunning();
    }

    /* Starts the wrapper's own message thread again when the last run loop a host offered has gone
       while it was stopped, so that what is posted from now on runs. Any thread. */
    void resumeOwnMessageThreadIfNothingRunsMessages()
    {
        const std::lock_guard<std::mutex> lock { ownThreadMutex };

        if (! std::exchange (ownThreadAwaited, false) || messageThread->isRunning())
            return;

        hostMessageThreadState.setStateWithAction (HostMessageThreadAttached::no,
                                                   [this] { messageThread->start(); });
    }
]==]
    "the run loop's registration")

korvane_juce_replace_once(wrapper_source
[==[
    std::multiset<Linux::IRunLoop*> hostRunLoops;
    AttachedEventLoop attachedEventLoop;
]==]
[==[
    std::multiset<Linux::IRunLoop*> hostRunLoops;
    AttachedEventLoop attachedEventLoop;

    std::mutex ownThreadMutex;
    bool ownThreadAwaited = false; // guarded by ownThreadMutex
]==]
    "the event handler's run loops")

korvane_juce_replace_once(wrapper_source
[==[
    RunLoop get() const { return runLoop; }

    JUCE_DECLARE_NON_COPYABLE (ScopedRunLoop)
]==]
[==[
    RunLoop get() const { return runLoop; }

    void resumeOwnMessageThreadIfNothingRunsMessages()
    {
        eventHandler->resumeOwnMessageThreadIfNothingRunsMessages();
    }

    JUCE_DECLARE_NON_COPYABLE (ScopedRunLoop)
]==]
    "the scoped run loop")

korvane_juce_replace_once(wrapper_source
[==[
    explicit ScopedRunLoop (const RunLoop&) {}
    RunLoop get() const { return {}; }
]==]
[==[
    explicit ScopedRunLoop (const RunLoop&) {}
    RunLoop get() const { return {}; }
    void resumeOwnMessageThreadIfNothingRunsMessages() {}
]==]
    "the scoped run loop of other platforms")

korvane_juce_replace_once(wrapper_source
[==[
        assertHostMessageThread();

        if (state == nullptr)
            return kInvalidArgument;

        FUnknownPtr<IBStream> stateRefHolder (state); // just in case the caller hasn't properly ref-counted the stream object
]==]
[==[
        assertHostMessageThread();

        if (state == nullptr)
            return kInvalidArgument;

        // The processor applies a state on the message thread, which must run for it to land.
        scopedRunLoop.resumeOwnMessageThreadIfNothingRunsMessages();

        FUnknownPtr<IBStream> stateRefHolder (state); // just in case the caller hasn't properly ref-counted the stream object
]==]
    "the component's state setter")

korvane_juce_write_copy("${korvane_juce_fixes_dir}/juce_audio_plugin_client_VST3.cpp" "${wrapper_source}")

get_target_property(korvane_vst3_wrapper_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FIND korvane_vst3_wrapper_sources "${korvane_vst3_wrapper_cpp}" korvane_vst3_wrapper_index)
list(REMOVE_AT korvane_vst3_wrapper_sources ${korvane_vst3_wrapper_index})
list(INSERT korvane_vst3_wrapper_sources ${korvane_vst3_wrapper_index}
    "${korvane_juce_fixes_dir}/juce_audio_plugin_client_VST3.cpp")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${korvane_vst3_wrapper_sources})

#===================================================================================================
# VST3 hosting, on every platform. JUCE's VST3 host keeps a hosted plug-in's state as two parts, the
# component's and the controller's, and gave the plug-in each part it could read even when the
# other could not be read: a state damaged in one part left the plug-in with half of a state it
# never had. The copy reads both parts first and gives the plug-in neither unless every part that is
# there can be read, so a damaged state leaves the plug-in as it was, as an unreadable one does.

korvane_juce_read_source("${korvane_juce_processors_cpp_dir}/format_types/juce_VST3PluginFormat.cpp" vst3_source)

korvane_juce_replace_once(vst3_source
[==[
            auto componentStream (createMemoryStreamForState (*head, "IComponent"));

            if (componentStream != nullptr && holder->component != nullptr)
]==]
[==[
            auto componentStream (createMemoryStreamForState (*head, "IComponent"));
            auto controllerStream (createMemoryStreamForState (*head, "IEditController"));

            if ((componentStream == nullptr && head->getChildByName ("IComponent") != nullptr)
                || (controllerStream == nullptr && head->getChildByName ("IEditController") != nullptr))
                return;

            if (componentStream != nullptr && holder->component != nullptr)
]==]
    "the host's state reader")

korvane_juce_replace_once(vst3_source
[==[
                auto controllerStream (createMemoryStreamForState (*head, "IEditController"));

                if (controllerStream != nullptr)
]==]
[==[
                if (controllerStream != nullptr)
]==]
    "the host's controller state reader")

if(UNIX AND NOT APPLE)

#===================================================================================================
# VST3 hosting on Linux. The run loop that JUCE offers hosted plug-ins registers each of their file
# descriptors with JUCE's event loop through a callback bound to the run loop's shared state. The
# event loop collects the callbacks of all ready descriptors before it calls the first of them, so
# when one of them deletes the last hosted plug-in (a restore or a load run from a posted message
# does), the shared state goes with it and a callback collected in the same pass then reads freed
# memory. The copy binds the callbacks to the handler table weakly, finds nothing for a descriptor
# that is no longer registered, and calls only handlers still registered when their turn comes,
# since a handler may register or unregister descriptors while it runs.

korvane_juce_replace_once(vst3_source
[==[
        ~Impl()
        {
            for (const auto& h : eventHandlerMap)
                LinuxEventLoop::unregisterFdCallback (h.first);
        }
]==]
[==[
        ~Impl()
        {
            for (const auto& h : *eventHandlerMap)
                LinuxEventLoop::unregisterFdCallback (h.first);

            // A callback running right now still holds the table; it finds no handler left.
            eventHandlerMap->clear();
        }
]==]
    "the run loop's destructor")

korvane_juce_replace_once(vst3_source
[==[
            auto& handlers = eventHandlerMap[fd];

            if (handlers.empty())
            {
                LinuxEventLoop::registerFdCallback (fd, [this] (int descriptor)
                {
                    for (auto* h : eventHandlerMap[descriptor])
                        h->onFDIsSet (descriptor);

                    return true;
                });
            }
]==]
[==[
            auto& handlers = (*eventHandlerMap)[fd];

            if (handlers.empty())
            {
                LinuxEventLoop::registerFdCallback (fd, [table = std::weak_ptr<HandlerMap> (eventHandlerMap)] (int descriptor)
                {
                    callHandlers (table, descriptor);
                });
            }
]==]
    "the run loop's descriptor callback")

korvane_juce_replace_once(vst3_source
    "for (auto iter = eventHandlerMap.begin(), end = eventHandlerMap.end(); iter != end;)"
    "for (auto iter = eventHandlerMap->begin(), end = eventHandlerMap->end(); iter != end;)"
    "the run loop's unregistering loop")

korvane_juce_replace_once(vst3_source
    "iter = eventHandlerMap.erase (iter);"
    "iter = eventHandlerMap->erase (iter);"
    "the run loop's unregistering erase")

korvane_juce_replace_once(vst3_source
[==[
        std::unordered_map<Linux::FileDescriptor, std::vector<Linux::IEventHandler*>> eventHandlerMap;
]==]
[==[
        using HandlerMap = std::unordered_map<Linux::FileDescriptor, std::vector<Linux::IEventHandler*>>;

        static bool isRegistered (const HandlerMap& table, Linux::FileDescriptor fd, Linux::IEventHandler* handler)
        {
            const auto found = table.find (fd);
            return found != table.end()
                && std::find (found->second.begin(), found->second.end(), handler) != found->second.end();
        }

        static void callHandlers (const std::weak_ptr<HandlerMap>& weakTable, Linux::FileDescriptor fd)
        {
            const auto table = weakTable.lock();

            if (table == nullptr)
                return;

            const auto found = table->find (fd);

            if (found == table->end())
                return;

            // A copy: a handler may change the table while it runs.
            const auto handlers = found->second;

            for (auto* handler : handlers)
                if (isRegistered (*table, fd, handler))
                    handler->onFDIsSet (fd);
        }

        std::shared_ptr<HandlerMap> eventHandlerMap = std::make_shared<HandlerMap>();
]==]
    "the run loop's handler table")

endif()

#===================================================================================================
# Listing a VST3 file's plug-in types, on every platform. When a bundle holds a module information
# file (Contents/Resources/moduleinfo.json, or Contents/moduleinfo.json), JUCE's VST3 format listed
# the types from it and never opened the library: a library that crashes or hangs when it is loaded
# was listed as sound, so the scanner program vouched for code it had never run. The copy opens the
# library and creates each plug-in class of its factory in every case, as it did for bundles without
# that file, and reports the types the file lists only when their classes were created; without the
# file it reports the types it created, as before.

korvane_juce_replace_once(vst3_source
[==[
    if (const auto fast = DescriptionLister::findDescriptionsFast (File (fileOrIdentifier)); ! fast.empty())
    {
        for (const auto& d : fast)
            results.add (new PluginDescription (d));

        return;
    }

    for (const auto& file : getLibraryPaths (fileOrIdentifier))
]==]
[==[
    const auto fast = DescriptionLister::findDescriptionsFast (File (fileOrIdentifier));
    std::vector<PluginDescription> created;

    for (const auto& file : getLibraryPaths (fileOrIdentifier))
]==]
    "the VST3 format's listing from a module information file")

korvane_juce_replace_once(vst3_source
[==[
        for (const auto& d : DescriptionLister::findDescriptionsSlow (*host, *pluginFactory, File (file)))
            results.add (new PluginDescription (d));
    }
}
]==]
[==[
        for (const auto& d : DescriptionLister::findDescriptionsSlow (*host, *pluginFactory, File (file)))
            created.push_back (d);
    }

    if (fast.empty())
    {
        for (const auto& d : created)
            results.add (new PluginDescription (d));

        return;
    }

    for (const auto& listed : fast)
        if (std::any_of (created.begin(), created.end(), [&] (const auto& d) { return d.uniqueId == listed.uniqueId; }))
            results.add (new PluginDescription (listed));
}
]==]
    "the VST3 format's listing of the classes it created")

#===================================================================================================
# VST3 hosting, on every platform. JUCE's VST3 host called a parameter automatable whenever the
# plug-in set kCanAutomate, also when it set kIsReadOnly or kIsHidden beside it, which the VST3
# interfaces define to mean that the host may not change the parameter (meters, and the set-up
# values some frameworks expose). Korvane moves only automatable parameters, so the copy honours
# both flags.

korvane_juce_replace_once(vst3_source
[==[
            return (cachedInfo.flags & Vst::ParameterInfo::kCanAutomate) != 0;
]==]
[==[
            return (cachedInfo.flags & Vst::ParameterInfo::kCanAutomate) != 0
                && (cachedInfo.flags & (Vst::ParameterInfo::kIsReadOnly | Vst::ParameterInfo::kIsHidden)) == 0;
]==]
    "the host's parameter automation flag")

# JUCE's VST3 host fixes which parameter ID each of its parameters writes when the instance is made,
# but read a parameter's name and flags again by its position when the plug-in announced new titles
# (kParamTitlesChanged), and not at all when it asked to be reloaded (kReloadComponent). Once a
# plug-in had removed a parameter, every later parameter showed the name and flags of the one after
# it while its writes still went to its own ID, and the removed ID stayed writable; after a reload
# request a parameter the plug-in had made read-only or hidden stayed automatable. The copy reads
# the declared parameters again after either request and gives each parameter the information the
# plug-in declares for its own ID now; a parameter whose ID the plug-in no longer declares keeps its
# ID and name but is read-only and hidden, so no host writes it.

korvane_juce_replace_once(vst3_source
[==[
        void updateCachedInfo()
        {
            cachedInfo = fetchParameterInfo();
        }
]==]
[==[
        void updateCachedInfo (const std::map<Vst::ParamID, Vst::ParameterInfo>& declared)
        {
            if (const auto it = declared.find (cachedInfo.id); it != declared.end())
                cachedInfo = it->second;
            else
                cachedInfo.flags = Vst::ParameterInfo::kIsReadOnly | Vst::ParameterInfo::kIsHidden;
        }
]==]
    "the parameter's information update")

korvane_juce_replace_once(vst3_source
[==[
    void updateParameterInfo()
    {
        for (auto& pair : idToParamMap)
            if (auto* param = pair.second)
                param->updateCachedInfo();
    }
]==]
[==[
    void updateParameterInfo()
    {
        std::map<Vst::ParamID, Vst::ParameterInfo> declared;

        if (editController != nullptr)
        {
            for (Steinberg::int32 i = 0, count = editController->getParameterCount(); i < count; ++i)
            {
                Vst::ParameterInfo info{};

                if (editController->getParameterInfo (i, info) == kResultOk)
                    declared.emplace (info.id, info);
            }
        }

        for (auto* parameter : getParameters())
            static_cast<VST3Parameter*> (parameter)->updateCachedInfo (declared);
    }
]==]
    "the instance's parameter information update")

korvane_juce_replace_once(vst3_source
[==[
    if (hasFlag (flags, Vst::kParamTitlesChanged))
        plugin->updateParameterInfo();
]==]
[==[
    if (hasFlag (flags, Vst::kParamTitlesChanged) || hasFlag (flags, Vst::kReloadComponent))
        plugin->updateParameterInfo();
]==]
    "the parameter information update on a restart")

#===================================================================================================
# VST3 hosting and the VST3 SDK it compiles, on every platform. A plug-in runs inside a host's
# process and leaves the process's state as it found it; JUCE changed two parts of it.
#
# JUCE's VST3 host made the plug-in bundle's folder the whole process's working directory while it
# loaded the module and created the instance: any other thread of the host that opened a relative
# path meanwhile (an exporter writing its file) opened it in the bundle. The copy leaves the
# working directory alone; plug-ins are loaded by their full path.
#
# The VST3 SDK makes FObject's class identifier when its library is opened, and on Linux it made
# identifiers with the C library's generator, seeding it with an address: opening Korvane's
# library, or one a hosted plug-in built the same way, changed the random sequence of the host
# and of every other plug-in in it. The copy makes identifiers with a generator of its own.
# JUCE compiles the SDK's sources once, through its VST3 host; its plug-in wrapper only reads
# their headers. Nothing else JUCE compiles into Korvane calls srand or rand.

korvane_juce_read_source("${korvane_juce_processors_cpp_dir}/format_types/VST3_SDK/pluginterfaces/base/funknown.cpp"
    funknown_source)

korvane_juce_replace_once(funknown_source
    "#include <cstdio>"
    "#include <cstdio>\n#include <atomic>\n#include <chrono>\n#include <cstdint>"
    "the identifier's includes")

korvane_juce_replace_once(funknown_source
[==[
bool FUID::generate ()
{
]==]
[==[
#if SMTG_OS_LINUX
namespace {
// SplitMix64, seeded with the identifier's address, the time and how many identifiers came
// before it, so that identifiers made at one moment or at one address still differ.
class OwnIdentifierRandom
{
public:
	explicit OwnIdentifierRandom (const void* identifier)
	{
		static std::atomic<std::uint64_t> made {0};
		state = static_cast<std::uint64_t> (reinterpret_cast<std::uintptr_t> (identifier))
		        ^ static_cast<std::uint64_t> (std::chrono::steady_clock::now ().time_since_epoch ().count ())
		        ^ (made.fetch_add (1) * 0xD1B54A32D192ED03ull);
	}

	unsigned char nextByte ()
	{
		if (bytesLeft == 0)
		{
			state += 0x9E3779B97F4A7C15ull;
			auto z = state;
			z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
			z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
			bits = z ^ (z >> 31);
			bytesLeft = 8;
		}

		const auto byte = static_cast<unsigned char> (bits);
		bits >>= 8;
		--bytesLeft;
		return byte;
	}

private:
	std::uint64_t state = 0;
	std::uint64_t bits = 0;
	int bytesLeft = 0;
};
} // namespace
#endif

bool FUID::generate ()
{
]==]
    "the identifier's generator")

korvane_juce_replace_once(funknown_source
    "srand ((size_t)this);"
    "OwnIdentifierRandom ownRandom (this);"
    "the identifier's seeding")

korvane_juce_replace_once(funknown_source
    "static_cast<unsigned char>(rand ())"
    "ownRandom.nextByte ()"
    "the identifier's bytes")

korvane_juce_write_copy("${korvane_juce_fixes_dir}/funknown.cpp" "${funknown_source}")

korvane_juce_read_source("${korvane_juce_processors_cpp_dir}/format_types/juce_VST3Headers.h" vst3_headers_source)

korvane_juce_replace_once(vst3_headers_source
    "#include <pluginterfaces/base/funknown.cpp>"
    "#include \"${korvane_juce_fixes_dir}/funknown.cpp\""
    "the SDK's identifier source")

korvane_juce_write_copy("${korvane_juce_fixes_dir}/juce_VST3Headers.h" "${vst3_headers_source}")

korvane_juce_replace_once(vst3_source
    "#include \"${korvane_juce_processors_cpp_dir}/format_types/juce_VST3Headers.h\""
    "#include \"${korvane_juce_fixes_dir}/juce_VST3Headers.h\""
    "the VST3 host's SDK include")

korvane_juce_replace_once(vst3_source
[==[
    struct ScopedWorkingDirectory
    {
        ~ScopedWorkingDirectory() { previousWorkingDirectory.setAsCurrentWorkingDirectory(); }
        File previousWorkingDirectory = File::getCurrentWorkingDirectory();
    };

    const ScopedWorkingDirectory scope;
    file.getParentDirectory().setAsCurrentWorkingDirectory();

]==]
    ""
    "the instance creation's working directory")

# The VST3 host's copy with every correction above, written once so that configuring again
# rebuilds nothing.
korvane_juce_write_copy("${korvane_juce_fixes_dir}/juce_VST3PluginFormat.cpp" "${vst3_source}")

korvane_juce_compile_corrected("${korvane_juce_processors_cpp}" "format_types/juce_VST3PluginFormat.cpp"
    "the VST3 host's include")

if(NOT (UNIX AND NOT APPLE))
    return()
endif()

#===================================================================================================
# Embedded X windows on Linux. When the embedded window of a plug-in editor that may not be resized
# reports a new configuration, JUCE's XEmbed host posts a message that lays the window out again.
# A hosted editor removed before that message runs (a new plug-in loaded, a preset loaded, the
# window closed) took the host's state with it, and the message then ran on freed memory. The
# copy's message holds a weak reference to its component and does nothing once it is gone.

korvane_juce_find_source(korvane_juce_gui_extra_cpp "${korvane_juce_sources}" "juce_gui_extra/juce_gui_extra.cpp"
    korvane_juce)

korvane_juce_read_source("${korvane_juce_gui_extra_cpp_dir}/native/juce_XEmbedComponent_linux.cpp" xembed_source)

korvane_juce_replace_once(xembed_source
[==[
                        MessageManager::callAsync ([this] {componentMovedOrResized (owner, true, true);});
]==]
[==[
                        MessageManager::callAsync ([this, component = Component::SafePointer<Component> (&owner)]
                        {
                            if (component != nullptr)
                                componentMovedOrResized (owner, true, true);
                        });
]==]
    "the embedded window's posted layout")

# It also gave the embedded window the smallest whole-pixel rectangle around the component at each
# transformed parent in turn, so a window placed through a scale and its inverse came out a pixel
# or two larger than the component: a plug-in's view then leaves a band of its window undrawn.
# The copy converts the bounds in floating point and rounds once.

korvane_juce_replace_once(xembed_source
[==[
            auto r = peer->getComponent().getLocalArea (&owner, owner.getLocalBounds());
            return r * peer->getPlatformScaleFactor() * peer->getComponent().getDesktopScaleFactor();
]==]
[==[
            auto r = peer->getComponent().getLocalArea (&owner, owner.getLocalBounds().toFloat());
            return (r * (float) (peer->getPlatformScaleFactor() * peer->getComponent().getDesktopScaleFactor())).toNearestInt();
]==]
    "the embedded window's bounds")

korvane_juce_write_copy("${korvane_juce_fixes_dir}/juce_XEmbedComponent_linux.cpp" "${xembed_source}")

korvane_juce_compile_corrected("${korvane_juce_gui_extra_cpp}" "native/juce_XEmbedComponent_linux.cpp"
    "the XEmbed host's include")
