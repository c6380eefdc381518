/*
 * Pins the conversion between numbers and their text form with a decimal comma. FormatGeneral and
 * FormatFixed write text; ParseNumber and ParseInteger read it back and throw an Error quoting the
 * refused text, while the Try variants report failure by their result. Fixed tables cover the
 * borders of the accepted forms, and a seeded random test ties parser and formatter together. The
 * results must not depend on the process locale.
 */
#include "model/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <random>

#include "core/Error.h"

namespace gentrans {
namespace {

// One value with its expected text at 15 and at 5 significant digits. Plain notation holds while
// the whole part fits the digits: 12345.6 at 5 digits rounds to 12346, but 123456 needs six and
// becomes 1,2346E5. Small values switch too: 0.0004046 stays plain, 0.00001 becomes 1E-5.
struct FormatCase {
    double value;
    const char* p15;
    const char* p5;
};

// clang-format off
const FormatCase formatCases[] = {
    {230000000.0, "230000000", "2,3E8"},
    {2.619,       "2,619",     "2,619"},
    {0.0004046,   "0,0004046", "0,0004046"},
    {0.00001,     "1E-5",      "1E-5"},
    {12345.6,     "12345,6",   "12346"},
    {123456.0,    "123456",    "1,2346E5"},
    {-1.64526,    "-1,64526",  "-1,6453"},
    {0.0,         "0",         "0"},
    {1e15,        "1E15",      "1E15"},
    {1e14,        "100000000000000", "1E14"},
    {0.1,         "0,1",       "0,1"},
    {std::numeric_limits<double>::infinity(),  "INF",  "INF"},
    {-std::numeric_limits<double>::infinity(), "-INF", "-INF"},
    {std::numeric_limits<double>::quiet_NaN(), "NAN",  "NAN"},
};
// clang-format on

TEST(FormatGeneral, MatchesTable) {
    // Comparing texts rather than numbers also lets the NaN row match, since NaN never equals
    // itself.
    for (const FormatCase& c : formatCases) {
        EXPECT_EQ(FormatGeneral(c.value, 15), c.p15) << c.value;
        EXPECT_EQ(FormatGeneral(c.value, 5), c.p5) << c.value;
    }
}

TEST(FormatGeneral, IgnoresProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string the pointer refers
    // to.
    const std::string saved = previous ? previous : "C";
    for (const char* name : {"de_DE.UTF-8", "pl_PL.UTF-8", "en_US.UTF-8", "C.UTF-8"}) {
        // A locale that is not installed is skipped, so the test covers whichever of these the
        // machine has.
        if (!std::setlocale(LC_ALL, name)) continue;
        EXPECT_EQ(FormatGeneral(2.619, 15), "2,619");
        EXPECT_EQ(ParseNumber("0,85"), 0.85);
        // The point is refused even under locales whose own decimal separator is a point.
        EXPECT_THROW(ParseNumber("0.85"), Error);
    }
    // The locale belongs to the whole process, so tests that run later would otherwise inherit the
    // last one set.
    std::setlocale(LC_ALL, saved.c_str());
}

struct ParseCase {
    const char* text;
    double value;
};

// Spaces around the number, a leading plus and either case of the exponent letter are allowed. A
// value too small for a double, such as 1e-400, is read as 0 and is not an error.
TEST(ParseNumber, AcceptsNumberTexts) {
    // clang-format off
    const ParseCase cases[] = {
        {"270e+6", 270e6}, {"230,0e+6", 230e6}, {"-5,01", -5.01}, {"0,0004046", 0.0004046},
        {"  15750  ", 15750}, {"+2", 2}, {"1E-5", 1e-5}, {"0,00", 0}, {"1e-400", 0},
    };
    // clang-format on
    for (const ParseCase& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
}

// A comma needs digits on both sides and an exponent needs at least one digit. The marker texts
// for zero and infinity are not numbers here, and the message repeats the text with its spaces
// untrimmed.
TEST(ParseNumber, RejectsOtherTextsWithExactMessage) {
    for (const char* text : {"0.85", "", "  ", "abc", "1,", ",5", "1e", "1e+", "1 2", "--1", "1,2,3", "INF", "NAN",
                             "     zero", "  infinity", "0x10", "1'000"}) {
        try {
            ParseNumber(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), "'" + std::string(text) + "' is not a valid floating point value");
        }
    }
    // Numbers beyond the doubles are numbers in form: their fault is the size.
    for (const char* text : {"1e999", "-1e400", "1,5e309"}) {
        try {
            ParseNumber(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), "'" + std::string(text) + "' is out of range");
        }
    }
}

TEST(ParseInteger, AcceptsDecimalIntegersOnly) {
    EXPECT_EQ(ParseInteger("60"), 60);
    EXPECT_EQ(ParseInteger("-3"), -3);
    EXPECT_EQ(ParseInteger(" 6 "), 6);
    // 99999999999 is well formed but does not fit an int; it gets the same message as malformed
    // text, unlike ParseNumber, which reports size separately.
    for (const char* text : {"", "6,0", "6.0", "x", "99999999999", "+-1", "1e3"}) {
        try {
            ParseInteger(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

// The second argument is the number of decimals, and zeros are kept to fill it.
TEST(FormatFixed, WritesCommaDecimals) {
    EXPECT_EQ(FormatFixed(-25.0, 2), "-25,00");
    EXPECT_EQ(FormatFixed(0.0, 2), "0,00");
    EXPECT_EQ(FormatFixed(25.0, 2), "25,00");
}

// Bounded randomized check: any text either parses, or fails with the message; a formatted
// value always parses back to a number within its precision.
TEST(NumberText, RandomTextsNeverCrashAndFormattedValuesRoundTrip) {
    // The fixed seed repeats the same generated texts on each run, so a failure can be reproduced.
    std::mt19937_64 random(20261215);
    const std::string alphabet = "0123456789,.eE+- x\t\0\xff";
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 12);
        for (int k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
        double value = 0;
        // Acceptance implies a finite value; a number too large for a double must be refused, not
        // returned as infinity.
        if (TryParseNumber(text, value)) {
            EXPECT_TRUE(std::isfinite(value)) << text;
        }
        // The result is ignored on purpose: the call only has to return.
        int integer = 0;
        TryParseInteger(text, integer);
    }
    std::uniform_real_distribution<double> exponent(-300, 300);
    for (int i = 0; i < 20000; ++i) {
        // Exponents within 300 either way stay clear of overflow and of subnormal doubles, which
        // carry fewer digits.
        const double v = std::pow(10.0, exponent(random)) * ((random() & 1) ? -1 : 1);
        // Seventeen significant digits identify a double uniquely, so the round trip must be
        // exact.
        EXPECT_EQ(ParseNumber(FormatGeneral(v, 17)), v);
        // Rounding to 15 digits shifts a value by at most about 5e-15 of its size, which the 1e-14
        // bound covers.
        EXPECT_NEAR(ParseNumber(FormatGeneral(v, 15)), v, std::fabs(v) * 1e-14);
    }
}

}  // namespace
}  // namespace gentrans
