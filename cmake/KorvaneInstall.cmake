# What `cmake --install` puts where, by component:
#   vst3        both VST3 bundles, each with KorvaneScanner and the factory presets inside
#               Contents/Resources, into KORVANE_VST3_INSTALL_DIR
#   au          (macOS) both Audio Unit bundles into KORVANE_AU_INSTALL_DIR
#   standalone  both Standalone programs and KorvaneScanner beside them into <prefix>/bin
# The bundles are copied whole from the build, laid out as the build lays them out.

include(GNUInstallDirs)

if(APPLE)
    set(korvane_default_vst3_dir "/Library/Audio/Plug-Ins/VST3")
else()
    set(korvane_default_vst3_dir "$ENV{HOME}/.vst3")
endif()

set(KORVANE_VST3_INSTALL_DIR "${korvane_default_vst3_dir}" CACHE PATH
    "Where cmake --install puts the VST3 bundles (relative: below the install prefix)")

if(APPLE)
    set(KORVANE_AU_INSTALL_DIR "/Library/Audio/Plug-Ins/Components" CACHE PATH
        "Where cmake --install puts the Audio Unit bundles (relative: below the install prefix)")
endif()

# Removes an earlier installation of the bundle before the new one is copied: a file that the
# new build no longer has must not stay behind inside it, where the host would still load it.
function(korvane_install_remove_first folder name component)
    install(CODE "
        set(korvane_folder [==[${folder}]==])
        if(NOT IS_ABSOLUTE \"\${korvane_folder}\")
            set(korvane_folder \"\${CMAKE_INSTALL_PREFIX}/\${korvane_folder}\")
        endif()
        file(REMOVE_RECURSE \"\$ENV{DESTDIR}\${korvane_folder}/${name}\")
        "
        COMPONENT ${component})
endfunction()

function(korvane_install_bundle target folder component)
    if(NOT TARGET ${target})
        return()
    endif()

    get_target_property(bundle ${target} JUCE_PLUGIN_ARTEFACT_FILE)
    get_filename_component(name "${bundle}" NAME)

    korvane_install_remove_first("${folder}" "${name}" ${component})
    install(DIRECTORY "${bundle}" DESTINATION "${folder}" USE_SOURCE_PERMISSIONS COMPONENT ${component})
endfunction()

foreach(edition IN ITEMS KorvaneInst KorvaneFX)
    korvane_install_bundle(${edition}_VST3 "${KORVANE_VST3_INSTALL_DIR}" vst3)

    if(APPLE)
        korvane_install_bundle(${edition}_AU "${KORVANE_AU_INSTALL_DIR}" au)
        # The macOS program is an application bundle, which carries the scanner inside.
        get_target_property(app_name ${edition}_Standalone OUTPUT_NAME)
        korvane_install_remove_first(${CMAKE_INSTALL_BINDIR} "${app_name}.app" standalone)
    endif()

    install(TARGETS ${edition}_Standalone
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT standalone
        BUNDLE DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT standalone)
endforeach()

# The programs find the scanner beside themselves.
install(TARGETS KorvaneScanner RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT standalone)
