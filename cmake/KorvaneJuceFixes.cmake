# Corrections to JUCE 8.0.6 that Korvane relies on. Each is applied to a copy in the build tree
# when the project is configured; the unpacked JUCE tree stays as it was fetched. A correction
# that no longer matches its JUCE source stops the configuration instead of building without it.
#
# Included by KorvaneJuce.cmake once korvane_juce has its module sources.

set(korvane_juce_fixes_dir "${CMAKE_BINARY_DIR}/korvane-juce-fixes")

# The core and audio processors modules' compiled files, as korvane_juce lists them.
get_target_property(korvane_juce_sources korvane_juce SOURCES)
set(korvane_juce_processors_cpp "")
set(korvane_juce_core_cpp "")

foreach(source IN LISTS korvane_juce_sources)
    if(source MATCHES "/juce_audio_processors/juce_audio_processors\\.cpp$")
        set(korvane_juce_processors_cpp "${source}")
    elseif(source MATCHES "/juce_core/juce_core\\.cpp$")
        set(korvane_juce_core_cpp "${source}")
    endif()
endforeach()

if(NOT korvane_juce_core_cpp)
    message(FATAL_ERROR "KorvaneJuceFixes: korvane_juce does not compile juce_core.cpp")
endif()

get_filename_component(korvane_juce_core_dir "${korvane_juce_core_cpp}" DIRECTORY)

if(NOT korvane_juce_processors_cpp)
    message(FATAL_ERROR "KorvaneJuceFixes: korvane_juce does not compile juce_audio_processors.cpp")
endif()

get_filename_component(korvane_juce_processors_dir "${korvane_juce_processors_cpp}" DIRECTORY)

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
# corrected copy of the module's file at relative_path instead of the original.
function(korvane_juce_compile_corrected module_cpp relative_path what)
    get_filename_component(module_dir "${module_cpp}" DIRECTORY)
    get_filename_component(module_name "${module_cpp}" NAME)
    get_filename_component(corrected_name "${relative_path}" NAME)

    korvane_juce_read_source("${module_cpp}" module_source)
    korvane_juce_replace_once(module_source
        "#include \"${module_dir}/${relative_path}\""
        "#include \"${korvane_juce_fixes_dir}/${corrected_name}\""
        "${what}")
    korvane_juce_write_copy("${korvane_juce_fixes_dir}/${module_name}" "${module_source}")

    get_target_property(sources korvane_juce SOURCES)
    list(FIND sources "${module_cpp}" index)
    list(REMOVE_AT sources ${index})
    list(INSERT sources ${index} "${korvane_juce_fixes_dir}/${module_name}")
    set_property(TARGET korvane_juce PROPERTY SOURCES ${sources})
endfunction()

#===================================================================================================
# XML parsing, on every platform. Inside an element, JUCE's parser skips a processing instruction
# ("<?...?>") while it looks for the next child, but a text that follows it makes the parser step
# back to where the whitespace began, onto the instruction again: "<a><?x?>b</a>" loops forever,
# allocating as it goes. Every file, state blob and scanner output that this plug-in reads passes
# through this parser. The copy skips an instruction within text as it already skips a comment.

korvane_juce_read_source("${korvane_juce_core_dir}/xml/juce_XmlDocument.cpp" xml_source)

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

korvane_juce_write_copy("${korvane_juce_fixes_dir}/juce_XmlDocument.cpp" "${xml_source}")

korvane_juce_compile_corrected("${korvane_juce_core_cpp}" "xml/juce_XmlDocument.cpp" "the XML parser's include")

if(NOT (UNIX AND NOT APPLE))
    return()
endif()

#===================================================================================================
# VST3 hosting on Linux. The run loop that JUCE offers hosted plug-ins registers each of their file
# descriptors with JUCE's event loop through a callback bound to the run loop's shared state. The
# event loop collects the callbacks of all ready descriptors before it calls the first of them, so
# when one of them deletes the last hosted plug-in (a restore or a load run from a posted message
# does), the shared state goes with it and a callback collected in the same pass then reads freed
# memory. The copy binds the callbacks to the handler table weakly, finds nothing for a descriptor
# that is no longer registered, and calls only handlers still registered when their turn comes,
# since a handler may register or unregister descriptors while it runs.

korvane_juce_read_source("${korvane_juce_processors_dir}/format_types/juce_VST3PluginFormat.cpp" vst3_source)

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

korvane_juce_write_copy("${korvane_juce_fixes_dir}/juce_VST3PluginFormat.cpp" "${vst3_source}")

korvane_juce_compile_corrected("${korvane_juce_processors_cpp}" "format_types/juce_VST3PluginFormat.cpp"
    "the VST3 host's include")
