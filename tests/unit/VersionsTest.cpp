/*
 * Tests version comparison, and the splitting of one dotted part into a leading number and the
 * text after it. Each table row is checked in both orders, so the expected sign must flip when the
 * arguments swap. The cases pin down that missing parts count as zero and that a suffix ranks
 * below no suffix. They also show that suffixes compare as case-sensitive text, and that numbers
 * too large for an int clamp to one value.
 */
#include "services/Versions.h"

#include <gtest/gtest.h>

namespace
{
struct VersionCase
{
    const char* first;
    const char* second;
    int expected;
};

const VersionCase versionCases[] = {
    { "1.0", "1.0.0", 0 },
    { "2.0", "2.0-beta", 1 },
    { "1.10", "1.9", 1 },
    { "", "", 0 },
    { "", "1", -1 },
    { "", "0", 0 },
    { "", "0-beta", 1 },
    { "1.0-beta", "1.0-rc", -1 },
    { "1.0-Beta", "1.0-beta", -1 },
    { "1.0-beta10", "1.0-beta9", -1 },
    { "1.0a", "1.0", -1 },
    { "1.2-beta", "1.2.1", -1 },
    { "1.2.3", "1.2", 1 },
    { "1..2", "1.0.2", 0 },
    { "V1.2", "1.2", -1 },
    { "007", "7", 0 },
    { "2147483648", "2147483647", 0 },
    { "99999999999999999999.1", "2147483647.1", 0 },
    { " 1.0", "1.0", -1 },
    { "1.0 ", "1.0", -1 },
    { "1.0+build", "1.0", -1 },
    { "1.", "1", 0 },
    { "1.-x", "1", -1 },
    { "1.0-beta", "1.0-beta-2", -1 }, // a suffix that begins the other ranks first
};

// gtest calls this to print a failing parameter readably instead of as raw bytes.
void PrintTo (const VersionCase& c, std::ostream* os)
{
    *os << '"' << c.first << "\" vs \"" << c.second << "\" -> " << c.expected;
}

class VersionComparison : public testing::TestWithParam<VersionCase> {};

TEST_P (VersionComparison, OrdersAndIsAntisymmetric)
{
    const auto& c = GetParam();
    EXPECT_EQ (dock::compareVersions (c.first, c.second), c.expected) << '"' << c.first << "\" vs \"" << c.second << '"';
    EXPECT_EQ (dock::compareVersions (c.second, c.first), -c.expected) << "swapped";
}

INSTANTIATE_TEST_SUITE_P (Examples, VersionComparison, testing::ValuesIn (versionCases),
                          [] (const auto& info) { return "case" + std::to_string (info.index); });

TEST (VersionParts, SplitsLeadingNumberFromUnchangedSuffix)
{
    int number = -1;
    juce::String suffix;

    dock::splitVersionPart ("12rc-1", number, suffix);
    EXPECT_EQ (number, 12);
    EXPECT_EQ (suffix, "rc-1");

    dock::splitVersionPart ("", number, suffix);
    EXPECT_EQ (number, 0);
    EXPECT_EQ (suffix, "");

    dock::splitVersionPart (" 3", number, suffix);
    EXPECT_EQ (number, 0);
    EXPECT_EQ (suffix, " 3");

    // 4294967296 overflows an int, so it is clamped to 2147483647, and the "x" after it is kept as
    // the suffix.
    dock::splitVersionPart ("4294967296x", number, suffix);
    EXPECT_EQ (number, 2147483647);
    EXPECT_EQ (suffix, "x");
}
} // namespace
