# JUCE's modules are INTERFACE libraries: every target that links one compiles the module's
# sources again. Korvane compiles them once, into korvane_juce, and then strips the sources
# from the module targets so that plug-ins, the scanner, tests and benchmarks all link the
# same objects. Every target therefore shares one module configuration, set here.

set(korvane_juce_modules
    juce_core
    juce_events
    juce_data_structures
    juce_graphics
    juce_gui_basics
    juce_gui_extra
    juce_audio_basics
    juce_audio_devices
    juce_audio_formats
    juce_audio_processors
    juce_audio_utils)

if(KORVANE_BUILD_FUZZ)
    # The fuzz build links no plug-in or standalone program, the only users of this module.
    list(REMOVE_ITEM korvane_juce_modules juce_audio_utils)
endif()

add_library(korvane_juce STATIC)

foreach(module IN LISTS korvane_juce_modules)
    get_target_property(module_sources ${module} INTERFACE_SOURCES)
    if(module_sources)
        target_sources(korvane_juce PRIVATE ${module_sources})
        set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES "")
    endif()
    target_link_libraries(korvane_juce PUBLIC juce::${module})
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/KorvaneJuceFixes.cmake)

target_link_libraries(korvane_juce
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_lto_flags)

target_compile_definitions(korvane_juce
    PUBLIC
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_JACK=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_AU=1
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1)

if(UNIX AND NOT APPLE)
    # Debian's JUCE drops its bundled image and compression libraries for the system's.
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(korvane_image_libs REQUIRED IMPORTED_TARGET libpng libjpeg zlib)
    target_link_libraries(korvane_juce PUBLIC PkgConfig::korvane_image_libs)
endif()

# JUCE's sources warn in ways that are not ours to fix. In the default build they carry line
# tables only: a backtrace still names JUCE's lines, and the modules compile in far less time.
# A Debug build keeps their full debug information.
target_compile_options(korvane_juce PRIVATE -w $<$<CONFIG:RelWithDebInfo>:-g1>)

# The JUCE headers nearly every source of ours reads through. GCC parses them once per target
# that precompiles them (plugin/CMakeLists.txt, tests/CMakeLists.txt) instead of once per source.
# Clang refuses a precompiled header made with other definitions, where GCC only reads the
# headers again; so only GCC builds use them.
set(KORVANE_PRECOMPILED_JUCE_HEADERS)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(KORVANE_PRECOMPILED_JUCE_HEADERS
        <juce_audio_processors/juce_audio_processors.h>
        <juce_audio_devices/juce_audio_devices.h>
        <juce_gui_extra/juce_gui_extra.h>)
endif()

# Our own code builds with these.
add_library(korvane_warnings INTERFACE)
target_compile_options(korvane_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(KORVANE_PRECOMPILED_JUCE_HEADERS)
    # A source that cannot use the precompiled headers still builds, only slower: say so.
    target_compile_options(korvane_warnings INTERFACE -Winvalid-pch)
endif()
