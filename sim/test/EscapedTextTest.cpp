// The one rule by which the runner echoes texts: every class of character it escapes, the bytes
// outside well-formed UTF-8, and the cut between characters with its count.
#include <gtest/gtest.h>

#include <string>

#include "EscapedText.h"

namespace {

struct Case {
    const char* what;
    std::string text;
    std::string escaped;
};

TEST(EscapedTextTest, EachClassOfCharacterAndByteEscapesItsOwnWay) {
    const Case cases[] = {
        {"plain text and UTF-8 letters", "ab \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "ab \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"a backslash and an n", "a\\nb", "a\\\\nb"},
        {"a newline", "a\nb", "a\\u000ab"},
        {"double quotes", "say \"hi\"", "say \\\"hi\\\""},
        {"NUL", std::string("a\0b", 3), "a\\u0000b"},
        {"the last C0 control, ESC, tab, CR", "\x1f\x1b\t\r", "\\u001f\\u001b\\u0009\\u000d"},
        {"DEL", "\x7f", "\\u007f"},
        {"the C1 controls U+0080, U+0085, U+009F", "\xc2\x80\xc2\x85\xc2\x9f",
         "\\u0080\\u0085\\u009f"},
        {"U+00A0 after C1 is shown", "\xc2\xa0", "\xc2\xa0"},
        {"the marks U+200E, U+200F", "\xe2\x80\x8e\xe2\x80\x8f", "\\u200e\\u200f"},
        {"the embeddings and overrides U+202A, U+202E",
         "\xe2\x80\xaa"
         "x\xe2\x80\xae",
         "\\u202ax\\u202e"},
        {"the isolates U+2066, U+2069", "\xe2\x81\xa6\xe2\x81\xa9", "\\u2066\\u2069"},
        {"the separators U+2028, U+2029",
         "a\xe2\x80\xa8"
         "b\xe2\x80\xa9",
         "a\\u2028b\\u2029"},
        {"neighbours shown: U+2010, U+2070", "\xe2\x80\x90\xe2\x81\xb0",
         "\xe2\x80\x90\xe2\x81\xb0"},
        {"overlong forms", "\xc0\xaf\xc1\xbf\xe0\x80\xaf\xf0\x80\x80\xaf",
         "\\xc0\\xaf\\xc1\\xbf\\xe0\\x80\\xaf\\xf0\\x80\\x80\\xaf"},
        {"a surrogate, and U+D7FF shown", "\xed\xa0\x80\xed\x9f\xbf",
         "\\xed\\xa0\\x80\xed\x9f\xbf"},
        {"above U+10FFFF, and U+10FFFF shown", "\xf4\x90\x80\x80\xf5\x80\xf4\x8f\xbf\xbf",
         "\\xf4\\x90\\x80\\x80\\xf5\\x80\xf4\x8f\xbf\xbf"},
        {"stray continuation bytes",
         "a\x80\xbf"
         "b",
         "a\\x80\\xbfb"},
        {"truncated sequences",
         "\xe2\x82"
         "a\xf0\x9f\x98",
         "\\xe2\\x82a\\xf0\\x9f\\x98"},
        {"bytes never in UTF-8", "\xfe\xff", "\\xfe\\xff"},
        {"complete four-byte sequences led by 0xF5 to 0xF7, each byte apart",
         "\xf5\x80\x80\x80\xf6\x90\x80\x80\xf7\xbf\xbf\xbf",
         "\\xf5\\x80\\x80\\x80\\xf6\\x90\\x80\\x80\\xf7\\xbf\\xbf\\xbf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sim::escaped(c.text), c.escaped);
        EXPECT_EQ(sim::quotedText(c.text), "\"" + c.escaped + "\"");
        EXPECT_EQ(sim::echoed(c.text), c.escaped);
    }
}

// `code` as UTF-8.
std::string utf8(char32_t code) {
    std::string bytes;
    if (code < 0x80) {
        bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        bytes += static_cast<char>(0xc0 | code >> 6);
        bytes += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        bytes += static_cast<char>(0xe0 | code >> 12);
        bytes += static_cast<char>(0x80 | (code >> 6 & 0x3f));
        bytes += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        bytes += static_cast<char>(0xf0 | code >> 18);
        bytes += static_cast<char>(0x80 | (code >> 12 & 0x3f));
        bytes += static_cast<char>(0x80 | (code >> 6 & 0x3f));
        bytes += static_cast<char>(0x80 | (code & 0x3f));
    }
    return bytes;
}

// Every invisible character, a format character (general category Cf) or a default-ignorable
// code point, is escaped; its neighbours, and letters of other scripts that look like Latin ones,
// show as they are. Above U+FFFF the escape is the UTF-16 surrogate pair.
TEST(EscapedTextTest, InvisibleCharactersEscapeAndTheirNeighboursShow) {
    const struct {
        char32_t code;
        const char* escaped;  // nullptr: shown as it is
    } cases[] = {
        {0x00ac, nullptr},
        {0x00ad, "\\u00ad"},
        {0x00ae, nullptr},
        {0x05ff, nullptr},
        {0x0600, "\\u0600"},
        {0x0605, "\\u0605"},
        {0x0606, nullptr},
        {0x061c, "\\u061c"},
        {0x06dd, "\\u06dd"},
        {0x070f, "\\u070f"},
        {0x0890, "\\u0890"},
        {0x0891, "\\u0891"},
        {0x08e2, "\\u08e2"},
        {0x180e, "\\u180e"},
        {0x200a, nullptr},
        {0x200b, "\\u200b"},
        {0x200c, "\\u200c"},
        {0x200d, "\\u200d"},
        {0x2010, nullptr},
        {0x205f, nullptr},
        {0x2060, "\\u2060"},
        {0x2064, "\\u2064"},
        {0x2065, "\\u2065"},
        {0x206a, "\\u206a"},
        {0x206f, "\\u206f"},
        {0x2070, nullptr},
        {0xfefe, nullptr},
        {0xfeff, "\\ufeff"},
        {0xfff9, "\\ufff9"},
        {0xfffb, "\\ufffb"},
        {0xfffc, nullptr},
        {0x110bd, "\\ud804\\udcbd"},
        {0x110cd, "\\ud804\\udccd"},
        {0x13430, "\\ud80d\\udc30"},
        {0x1343f, "\\ud80d\\udc3f"},
        {0x13440, nullptr},
        {0x1bca0, "\\ud82f\\udca0"},
        {0x1bca3, "\\ud82f\\udca3"},
        {0x1d173, "\\ud834\\udd73"},
        {0x1d17a, "\\ud834\\udd7a"},
        {0xe0000, "\\udb40\\udc00"},
        {0xe0001, "\\udb40\\udc01"},
        {0xe0020, "\\udb40\\udc20"},
        {0xe007f, "\\udb40\\udc7f"},
        {0xe0080, "\\udb40\\udc80"},
        // Default-ignorable, not Cf: they read as nothing all the same.
        {0x034e, nullptr},
        {0x034f, "\\u034f"},
        {0x0350, nullptr},
        {0x115f, "\\u115f"},
        {0x1160, "\\u1160"},
        {0x1161, nullptr},
        {0x17b4, "\\u17b4"},
        {0x17b5, "\\u17b5"},
        {0x180b, "\\u180b"},
        {0x3164, "\\u3164"},
        {0xfdff, nullptr},
        {0xfe00, "\\ufe00"},
        {0xfe0f, "\\ufe0f"},
        {0xfe10, nullptr},
        {0xffa0, "\\uffa0"},
        {0xfff0, "\\ufff0"},
        {0xe0fff, "\\udb43\\udfff"},
        {0xe1000, nullptr},
        {0x0430, nullptr},  // CYRILLIC SMALL LETTER A, alike to a Latin a
        {0x03bf, nullptr},  // GREEK SMALL LETTER OMICRON, alike to a Latin o
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.code));
        const std::string text = "a" + utf8(c.code) + "b";
        EXPECT_EQ(sim::escaped(text),
                  c.escaped == nullptr ? text : "a" + std::string(c.escaped) + "b");
        EXPECT_EQ(sim::withoutInvisibleCharacters(text), c.escaped == nullptr ? text : "ab");
    }
}

// Names compared as they read: invisible characters left out, every other byte kept.
TEST(EscapedTextTest, WithoutInvisibleCharactersKeepsEveryOtherByte) {
    EXPECT_EQ(sim::withoutInvisibleCharacters("Lines.L1\xe2\x80\x8d_1"), "Lines.L1_1");
    EXPECT_EQ(sim::withoutInvisibleCharacters("\xef\xbb\xbf"
                                              "a\nb\xff\xe2\x80\xa8"
                                              "c\xf3\xa0\x80\x81"),
              "a\nb\xff\xe2\x80\xa8"
              "c");
}

// A line of escaped texts: the same rule, but its backslashes and quotes are the texts' own.
TEST(EscapedTextTest, APrintableLineKeepsBackslashesAndQuotes) {
    EXPECT_EQ(sim::printable("set \"a\\\"b\": x\ny\xe2\x80\xae\xff"),
              "set \"a\\\"b\": x\\u000ay\\u202e\\xff");
}

// Echoed texts keep 400 bytes, quoted names 120, cut between characters; the note counts the
// bytes of the text left out.
TEST(EscapedTextTest, CutsFallBetweenCharactersAndCountTheBytesLeftOut) {
    const std::string x399(399, 'x');
    const Case cases[] = {
        {"400 bytes whole", std::string(400, 'x'), std::string(400, 'x')},
        {"one byte more", std::string(401, 'x'), std::string(400, 'x') + "... (1 more byte)"},
        {"a two-byte letter across the end", x399 + "\xc3\xa9yy", x399 + "... (4 more bytes)"},
        {"a control across the end, escaped before it", std::string(398, 'x') + "\"\xe2\x80\xae",
         std::string(398, 'x') + "\\\"... (3 more bytes)"},
        {"a letter ending at the limit", std::string(398, 'x') + "\xc3\xa9z",
         std::string(398, 'x') + "\xc3\xa9... (1 more byte)"},
        {"continuation bytes, each one shown", std::string(500, '\x80'),
         [] {
             std::string shown;
             for (int i = 0; i < 400; ++i) {
                 shown += "\\x80";
             }
             return shown + "... (100 more bytes)";
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sim::echoed(c.text), c.escaped);
    }
    EXPECT_EQ(sim::escaped(std::string(1000, 'x')), std::string(1000, 'x'));  // never cut
    EXPECT_EQ(sim::quotedText(std::string(1000, 'x')), '"' + std::string(1000, 'x') + '"');
    EXPECT_EQ(sim::quoted(std::string(120, 'n')), "\"" + std::string(120, 'n') + "\"");
    EXPECT_EQ(sim::quoted(std::string(119, 'n') + "\xe2\x80\xa8" + "m"),
              "\"" + std::string(119, 'n') + "\"... (4 more bytes)");
}

// A token (a number as the file writes it) is cut as a name is, its quotes and backslashes its
// own, its controls escaped.
TEST(EscapedTextTest, TokensAreCutAsNamesAre) {
    EXPECT_EQ(sim::cutToken(std::string(120, '1')), std::string(120, '1'));
    EXPECT_EQ(sim::cutToken("\"" + std::string(1048576, '1')),
              "\"" + std::string(119, '1') + "... (1048457 more bytes)");
    EXPECT_EQ(sim::cutToken("\"a\\\x1b\""), "\"a\\\\u001b\"");
}

}  // namespace
