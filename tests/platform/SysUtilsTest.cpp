// File-name extension and locale-aware lowering.

#include "SysUtils.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace {

// Input and expected result for the three suites below. Both are std::string, so a text may hold
// null bytes.
struct TextCase {
    std::string Input;
    std::string Expected;
};

// The quotes keep an empty input visible in a failure message.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << '"' << c.Input << '"';
}

class ExtractFileExtTest : public testing::TestWithParam<TextCase> {};

// The result includes the dot. Only dots after the last slash count, so "/data.d/readme" has no
// extension, while a name that starts with its only dot, such as ".hidden", is all extension.
TEST_P(ExtractFileExtTest, TakesFromTheLastDotOfTheName) {
    EXPECT_EQ(ExtractFileExt(GetParam().Input), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ExtractFileExtTest,
    testing::Values(TextCase{"picture.bmp", ".bmp"}, TextCase{"/home/user/picture.BMP", ".BMP"},
                    TextCase{"archive.tar.gz", ".gz"}, TextCase{"/data.d/readme", ""},
                    TextCase{"/data.d/", ""}, TextCase{"noextension", ""}, TextCase{"", ""},
                    TextCase{"trailing.", "."}, TextCase{".hidden", ".hidden"},
                    TextCase{"/home/.hidden", ".hidden"}, TextCase{"dir/name.bmpx", ".bmpx"},
                    TextCase{"a\\b.bmp", ".bmp"}));

// Switches LC_CTYPE for one test and puts the previous one back.
class CtypeLocale {
public:
    // A null locale name only asks for the current setting.
    explicit CtypeLocale(const char* name) {
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        // Copied into a string because the next setlocale call may overwrite the buffer that the
        // pointer refers to.
        Previous = current != nullptr ? current : "C";
        // On failure setlocale returns null and changes nothing, so the test can look at Active
        // and the destructor still restores correctly.
        Active = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~CtypeLocale() { std::setlocale(LC_CTYPE, Previous.c_str()); }
    // A copy would restore the locale a second time, perhaps in the middle of another test.
    CtypeLocale(const CtypeLocale&) = delete;
    CtypeLocale& operator=(const CtypeLocale&) = delete;

    bool Active = false;

private:
    std::string Previous;
};

class AnsiLowerCaseC : public testing::TestWithParam<TextCase> {};

// In the "C" locale only A to Z change. The two bytes of a UTF-8 capital Ä pass through as they
// are, while the X after them is lowered.
TEST_P(AnsiLowerCaseC, LowersAsciiAndKeepsOtherBytes) {
    const CtypeLocale locale("C");
    ASSERT_TRUE(locale.Active);
    EXPECT_EQ(AnsiLowerCase(GetParam().Input), GetParam().Expected);
}

// The last case gives its length of 3 explicitly, since a string built from the bare literal would
// end at the null byte.
INSTANTIATE_TEST_SUITE_P(Texts, AnsiLowerCaseC,
                         testing::Values(TextCase{".BMP", ".bmp"}, TextCase{".Bmp", ".bmp"},
                                         TextCase{".bmp", ".bmp"}, TextCase{"", ""},
                                         TextCase{"A-Z_09[@]", "a-z_09[@]"},
                                         TextCase{"\xC3\x84X", "\xC3\x84x"},
                                         TextCase{std::string("A\0B", 3), std::string("a\0b", 3)}));

class AnsiLowerCaseUtf8 : public testing::TestWithParam<TextCase> {};

TEST_P(AnsiLowerCaseUtf8, LowersByTheLocale) {
    const CtypeLocale locale("C.UTF-8");
    // Unlike "C", this locale depends on the machine, so its absence skips the test instead of
    // failing it.
    if (!locale.Active) {
        GTEST_SKIP() << "the C.UTF-8 locale is not installed";
    }
    EXPECT_EQ(AnsiLowerCase(GetParam().Input), GetParam().Expected);
}

// The literal with the undecodable bytes is split after \xFF because B is a hex digit and would
// otherwise be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, AnsiLowerCaseUtf8,
    testing::Values(TextCase{".BMP", ".bmp"},
                    // Ä Ö Ü, Greek capital sigma, Cyrillic capital be
                    TextCase{"\xC3\x84\xC3\x96\xC3\x9C", "\xC3\xA4\xC3\xB6\xC3\xBC"},
                    TextCase{"\xCE\xA3\xD0\x91", "\xCF\x83\xD0\xB1"},
                    // Bytes that do not decode are kept; ASCII around them lowered.
                    TextCase{"A\xFF"
                             "B\xC3",
                             "a\xFF"
                             "b\xC3"},
                    TextCase{"\xE2\x82\xAC.BMP", "\xE2\x82\xAC.bmp"}));

} // namespace
