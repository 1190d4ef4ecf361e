# Coverage for libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer on every object of
# this build folder, so that JUCE's parsers are instrumented as much as our own readers.
# Only the fuzz targets link libFuzzer itself (fuzz/CMakeLists.txt).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KORVANE_BUILD_FUZZ needs clang (libFuzzer); configure with CMAKE_CXX_COMPILER=clang++")
endif()

set(korvane_fuzz_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
add_compile_options(-fsanitize=fuzzer-no-link ${korvane_fuzz_sanitizers} -fno-omit-frame-pointer)
add_link_options(${korvane_fuzz_sanitizers})
