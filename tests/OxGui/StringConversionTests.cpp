/*
 * Checks the conversions between UTF-8 and UTF-16 in both directions, and the text given for
 * numeric error codes. The UTF-8 direction runs from a table of named cases through one
 * parameterized test, while the way back loops over a local table and ends with a round trip. In
 * these cases ill-formed input is expected to come out as U+FFFD, not to fail the call.
 */
#include <OxGui/ErrorMessage.h>
#include <OxGui/StringConversion.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

using OxGui::utf8StringToWide;
using OxGui::wideStringToUtf8;

struct Utf8Case
{
    const char* name;
    // Holds its own length, so the "embeddedNul" case keeps all three of its characters.
    std::string utf8;
    std::u16string wide;
};

class Utf8ToWide : public testing::TestWithParam<Utf8Case>
{
};

TEST_P(Utf8ToWide, ConvertsAndReplacesEachIllFormedPart)
{
    const Utf8Case& c = GetParam();
    EXPECT_EQ(utf8StringToWide(c.utf8.data(), c.utf8.size()), c.wide);
}

// The number of U+FFFD shows where decoding resumes. E2 82 is a valid start that was cut short and
// gives one, but A0 cannot follow ED, so ED A0 80 gives one for each of its three bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToWide,
    testing::Values(Utf8Case{"empty", "", u""}, Utf8Case{"ascii", "Vistrel", u"Vistrel"},
                    Utf8Case{"twoAndThreeBytes", "\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
                    Utf8Case{"fourBytesBecomeASurrogatePair", "\xF0\x9F\x98\x80", u"\U0001F600"},
                    Utf8Case{"highestScalar", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
                    Utf8Case{"strayContinuation", "a\x80z", u"a\uFFFDz"},
                    Utf8Case{"truncatedAtTheEnd", "a\xE2\x82", u"a\uFFFD"},
                    Utf8Case{"truncatedBeforeAscii", "\xE2\x82z", u"\uFFFDz"},
                    Utf8Case{"overlongTwoBytes", "\xC0\x80", u"\uFFFD\uFFFD"},
                    Utf8Case{"overlongThreeBytes", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"encodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"pastTheLastScalar", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"invalidLeadBytes", "\xFE\xFF", u"\uFFFD\uFFFD"},
                    Utf8Case{"embeddedNul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

TEST(WideToUtf8, ConvertsPairsAndReplacesUnpairedSurrogates)
{
    const struct
    {
        std::u16string wide;
        std::string utf8;
    } cases[] = {
        {u"", ""},
        {u"\u00E9\u20AC\U0001F600", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xD83D)) + u"x", "\xEF\xBF\xBDx"}, // lead without its trail
        {u"x" + std::u16string(1, char16_t(0xDE00)), "x\xEF\xBF\xBD"}, // trail without its lead
    };
    for (const auto& c : cases)
        EXPECT_EQ(wideStringToUtf8(c.wide.data(), c.wide.size()), c.utf8);
}

TEST(WideToUtf8, RoundTripsWhatUtf8ToWideMade)
{
    // Mixes three-, four- and two-byte sequences, so the way back also has to join a surrogate
    // pair.
    const std::string text = "Stereo \xE2\x80\x94 \xF0\x9F\x8E\xA5 caf\xC3\xA9";
    const std::u16string wide = utf8StringToWide(text.data(), text.size());
    EXPECT_EQ(wideStringToUtf8(wide.data(), wide.size()), text);
}

TEST(WindowsErrorMessage, GivesTheSystemsTextOrTheUnsignedNumber)
{
    EXPECT_EQ(OxGui::windowsErrorMessage(ENOENT), "No such file or directory");
    EXPECT_EQ(OxGui::windowsErrorMessage(123456), "Unknown error 123456");
    // Read as a signed 32-bit number this code would print as -2147467259.
    EXPECT_EQ(OxGui::windowsErrorMessage(0x80004005u), "Unknown error 2147500037");
    EXPECT_EQ(OxGui::windowsErrorMessage(0xFFFFFFFFu), "Unknown error 4294967295");
}

} // namespace
