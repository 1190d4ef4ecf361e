#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

/** Marks the scanner children this test process starts while it lives as ones meant to die: a
    test that hands the scanner a binary it broke on purpose (cut short, its tail zeros), which the
    child's dynamic loader dies of, holds one around the scan or load that starts that child.

    The children inherit this process's environment. Under scripts/sanitize.sh, which names in
    KORVANE_PLANNED_CRASH_REPORTS where such a child's reports go, their sanitizer reports land in
    files named after the test, which the script forgives when they are a crash in the dynamic
    loader; every other report still fails the run. Elsewhere it changes nothing.

    Make it just before the child starts and keep it no longer than the children that are meant to
    die: a loader crash of any other child in its scope would be forgiven as well. */
class PlannedChildCrash
{
public:
    PlannedChildCrash()
    {
        const char* reports = std::getenv ("KORVANE_PLANNED_CRASH_REPORTS");

        if (reports == nullptr || *reports == '\0')
            return;

        if (const char* current = std::getenv (kOptions))
            previous = current;

        // The sanitizer reads its options in order, so this log_path wins over the run's own.
        auto options = previous.value_or ("");
        options += (options.empty() ? "" : ":") + std::string ("log_path=") + reports + "." + testName();
        ::setenv (kOptions, options.c_str(), 1);
        changed = true;
    }

    ~PlannedChildCrash()
    {
        if (!changed)
            return;

        if (previous.has_value())
            ::setenv (kOptions, previous->c_str(), 1);
        else
            ::unsetenv (kOptions);
    }

    PlannedChildCrash (const PlannedChildCrash&) = delete;
    PlannedChildCrash& operator= (const PlannedChildCrash&) = delete;

private:
    static constexpr const char* kOptions = "ASAN_OPTIONS";

    /** The running test's full name, fit for a file name and for the options' syntax. */
    static std::string testName()
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();

        if (test == nullptr)
            return "unknown";

        auto name = std::string (test->test_suite_name()) + "." + test->name();
        std::replace_if (
            name.begin(), name.end(), [] (char c) { return c == '/' || c == ':' || c == ' ' || c == '"'; }, '-');
        return name;
    }

    std::optional<std::string> previous;
    bool changed = false;
};
