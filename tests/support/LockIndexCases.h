#pragma once

#include <optional>

/** Lock indices as stored text, and the index each must lock, if any: a lock index is a plain
    decimal number that some plug-in's parameter could have, and anything else locks nothing.
    JUCE's integer reading would take "abc" and "0x10" as 0 and wrap "4294967301" onto 5. */
namespace LockIndexCases
{
struct Case
{
    const char* name;
    const char* text;
    std::optional<int> index;
};

inline const Case kCases[] = {
    {"Zero", "0", 0},
    {"Five", "5", 5},
    {"LeadingZeros", "007", 7},
    {"Largest", "99999", 99999},
    {"OnePastTheLargest", "100000", std::nullopt},
    {"Letters", "abc", std::nullopt},
    {"Hexadecimal", "0x10", std::nullopt},
    {"WrapsOntoFive", "4294967301", std::nullopt},
    {"WrapsOntoMinusOne", "4294967295", std::nullopt},
    {"PastInt", "2147483648", std::nullopt},
    {"Negative", "-1", std::nullopt},
    {"MinusZero", "-0", std::nullopt},
    {"Plus", "+3", std::nullopt},
    {"LeadingBlank", " 7", std::nullopt},
    {"TrailingBlank", "7 ", std::nullopt},
    {"DigitThenLetters", "12abc", std::nullopt},
    {"Exponent", "1e3", std::nullopt},
    {"Fraction", "2.0", std::nullopt},
    {"ArabicIndicThree", "\xd9\xa3", std::nullopt},
    {"Empty", "", std::nullopt},
};
} // namespace LockIndexCases
