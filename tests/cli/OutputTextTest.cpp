// The tool's two text forms on the bytes that break naive escapers: broken
// and overlong UTF-8, surrogates, controls in every range, 4-byte characters.
#include <gtest/gtest.h>

#include <string>

#include "cli/OutputText.h"

namespace cobranth {
namespace {

struct EscapeCase {
    std::string input;
    std::string oneLine;
    std::string json;  // without the quotes
};

const EscapeCase kEscapeCases[] = {
    {"plain 自选股 \xF0\x9F\x98\x80", "plain 自选股 \xF0\x9F\x98\x80",
     "plain 自选股 \xF0\x9F\x98\x80"},
    {"a\"b\\c/d", "a\"b\\c/d", "a\\\"b\\\\c/d"},
    {"\n\r\t\b\f", "\\n\\r\\t\\x08\\x0c", "\\n\\r\\t\\b\\f"},
    {std::string("\x00\x01\x1f\x7f", 4), "\\x00\\x01\\x1f\\x7f", "\\u0000\\u0001\\u001f\\u007f"},
    {"\xC2\x80\xC2\x9F\xE2\x80\xA8\xE2\x80\xA9", "\\u0080\\u009f\\u2028\\u2029",
     "\\u0080\\u009f\\u2028\\u2029"},
    // Not UTF-8: a lone byte, an overlong '/', a surrogate, past U+10FFFF, cut short.
    {"\xFF", "\\xff", "\xEF\xBF\xBD"},
    {"\xC0\xAF", "\\xc0\\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"\xED\xA0\x80", "\\xed\\xa0\\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80",
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"\xE8\x87", "\\xe8\\x87", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"\xE8\x87x", "\\xe8\\x87x", "\xEF\xBF\xBD\xEF\xBF\xBDx"},
};

TEST(CliOutputText, OneLineAndJsonForms) {
    for (const EscapeCase& c : kEscapeCases) {
        SCOPED_TRACE(c.oneLine);
        EXPECT_EQ(cli::oneLine(c.input), c.oneLine);
        EXPECT_EQ(cli::jsonString(c.input), "\"" + c.json + "\"");
    }
}

// In a listing a backslash is escaped too, so that no two texts print alike:
// the text \x00 and a NUL, \t and a tab.
TEST(CliOutputText, TabFieldsEscapeTheBackslash) {
    const struct {
        std::string input, field;
    } cases[] = {
        {"\\x00", "\\\\x00"},
        {std::string("\0", 1), "\\x00"},
        {"\\t", "\\\\t"},
        {"\t", "\\t"},
        {"C:\\pools\\状态池", "C:\\\\pools\\\\状态池"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(cli::tabField(c.input), c.field) << c.input;
    EXPECT_NE(cli::tabField("\\x00"), cli::tabField(std::string("\0", 1)));
}

TEST(CliOutputText, FileTextsComeOutAsUtf8) {
    EXPECT_EQ(cli::fromFileText("\xD7\xD4\xD1\xA1\xB9\xC9"), "自选股");
    // A GBK lead byte without its trail byte cannot be decoded.
    EXPECT_EQ(cli::fromFileText("A\xD7"), "A\xEF\xBF\xBD");
}

}  // namespace
}  // namespace cobranth
