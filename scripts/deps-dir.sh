# Sourced by the scripts: where fetched dependencies live, outside the repository.
KORVANE_DEPS="${KORVANE_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/korvane}"
KORVANE_JUCE_VERSION="8.0.6+ds-2"
KORVANE_JUCE_DIR="$KORVANE_DEPS/juce-$KORVANE_JUCE_VERSION"
KORVANE_FONTS_DIR="$KORVANE_DEPS/fonts"
