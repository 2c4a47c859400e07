// The port table: the port-list payload parser and the PORTS-listing watcher.
#include "../support/terminal_state.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "ports.h"
#include "text.h"
#include "unsafe_chars.h"

namespace {

using namespace std::string_literals;
using Names = std::map<int, std::string>; // port number -> name, for ports not at their default

using PortList = terminal_state_test;
using PortListing = terminal_state_test;
using PortTable = terminal_state_test;

// Needed before each case of a table: names and seen bits add up over payloads, and a listing left
// open would make the next case's text count as entries.
void fresh_table() {
    ports_reset();
}

// Ports count from 1 and array slots from 0, so "Port 1" is the default of port_names[0].
std::string default_name(int n) {
    return "Port " + std::to_string(n);
}

// Every port's name is the expected one: those listed, and the default for the rest.
void expect_names(const Names& changed) {
    // Going through the whole table also catches a name written to the wrong slot, not just one
    // that is missing.
    for (int n = 1; n <= NUM_PORTS; n++) {
        auto it = changed.find(n);
        std::string want = it != changed.end() ? it->second : default_name(n);
        EXPECT_EQ(port_names[n - 1], want) << "port " << n;
    }
}

// The parser gets a pointer and a length, so a payload may end at any byte, even inside a number.
void parse(std::string_view payload) {
    parse_port_list(reinterpret_cast<const unsigned char*>(payload.data()),
                    static_cast<int>(payload.size()));
}

// The watcher takes one byte at a time and keeps its state between calls, so a line may be split
// over several feeds. The cast keeps bytes such as 0xE9 from arriving as negative values.
void feed(std::string_view text) {
    for (char c : text) feed_session_byte(static_cast<unsigned char>(c));
}

TEST_F(PortTable, StartsWithDefaultNamesAndNothingSeen) {
    fresh_table();
    expect_names({});
    EXPECT_EQ(port_seen, 0u);
    EXPECT_EQ(ports_loaded, 0);
    // Ports run from 1 to 32. Anything else has to be turned away before a bit is formed, since
    // shifting a 32-bit value by a negative count or by 32 is undefined.
    port_mark_seen(0);
    port_mark_seen(33);
    port_mark_seen(-1);
    EXPECT_EQ(port_seen, 0u);
    port_mark_seen(32);
    port_mark_seen(1);
    // Port n is bit n - 1: port 32 gives 0x80000000 and port 1 gives 0x1.
    EXPECT_EQ(port_seen, 0x80000001u);
}

TEST_F(PortList, PayloadsFillTheTable) {
    struct Case {
        const char* name;
        std::string payload;
        int loaded;
        uint32_t seen;
        Names names;
    };
    const std::string name40(40, 'N');
    // A count followed by a bar is enough to set ports_loaded, even if no entry is usable; "3"
    // without the bar leaves it 0. The count limits how many entries are read, and one with an
    // empty name uses up a place: in "2|1 |2 B|3 C" port 3 is not reached. Only the first space
    // after the number is a separator, so "7  two" keeps one space in the name. An entry cut off
    // before its name changes nothing.
    const Case cases[] = {
        {"two entries", "2|1 VHF Packet|2 HF", 1, 0x3, {{1, "VHF Packet"}, {2, "HF"}}},
        {"count zero", "0|", 1, 0, {}},
        {"no digits before the bar", "|1 A", 1, 0, {}},
        {"nothing after the bar", "3|", 1, 0, {}},
        {"count without bar", "3", 0, 0, {}},
        {"empty payload", "", 0, 0, {}},
        {"other byte after the count", "3x1 A", 0, 0, {}},
        {"port out of range", "1|33 X", 1, 0, {}},
        {"port zero", "1|0 X", 1, 0, {}},
        {"name cut to 31 bytes", "1|1 " + name40, 1, 0x1, {{1, name40.substr(0, 31)}}},
        {"only count entries", "2|1 A|2 B|3 C", 1, 0x3, {{1, "A"}, {2, "B"}}},
        {"bar after the last entry", "2|1 A|2 B|", 1, 0x3, {{1, "A"}, {2, "B"}}},
        {"fewer entries than counted", "5|4 D", 1, 0x8, {{4, "D"}}},
        {"empty name skipped but counted", "2|1 |2 B|3 C", 1, 0x2, {{2, "B"}}},
        {"name keeps its spaces", "1|7  two  words ", 1, 0x40, {{7, " two  words "}}},
        {"ends inside a port number", "2|1 A|12", 1, 0x1, {{1, "A"}}},
        {"no space after the number", "2|1 A|2B|3 C", 1, 0x1, {{1, "A"}}},
        {"ends after the space", "2|1 A|2 ", 1, 0x1, {{1, "A"}}},
        {"no port number", "2| A|2 B", 1, 0x2, {{2, "B"}}},
        {"port 32", "1|32 Last", 1, 0x80000000u, {{32, "Last"}}},
        {"huge numbers do not wrap", "99999999999999999999|4294967297 X|1 A", 1, 0x1, {{1, "A"}}},
        {"name with any bytes", "1|3 a\x1b\x01\xfe z"s, 1, 0x4, {{3, "a\x1b\x01\xfe z"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_table();
        parse(c.payload);
        EXPECT_EQ(ports_loaded, c.loaded);
        EXPECT_EQ(port_seen, c.seen);
        expect_names(c.names);
    }
}

TEST_F(PortList, OnlyAddsToWhatIsKnown) {
    fresh_table();
    parse("2|1 A|2 B");
    // The second payload names port 2 alone. Port 1 keeps its name and its bit, so a payload is
    // merged into the table and does not replace it.
    parse("1|2 C");
    EXPECT_EQ(port_seen, 0x3u);
    expect_names({{1, "A"}, {2, "C"}});
}

// Listings as the node prints them, line by line; the table after the whole text.
TEST_F(PortListing, SessionTextFillsTheTable) {
    // Here mode is 1 while a listing is open and 0 while a header is awaited. The loaded flag is
    // set when a listing ends, not when its entries arrive, so many cases expect entries with
    // loaded still 0.
    struct Case {
        const char* name;
        std::string text;
        int loaded;
        int mode;
        uint32_t seen;
        Names names;
    };
    // A line holding "} PORTS" in any letter case opens the listing. An entry is two spaces, a
    // number that does not begin with 0, and a name; blank lines are passed over, and a line of
    // another shape closes the listing. That closing line is used up: a second "N} PORTS" straight
    // after an entry only closes, so "5 E" is ignored, while "N}" followed by a new header opens
    // again and gives 0x18, ports 4 and 5. Unlike in the panes, ESC does not take the next byte
    // with it, and DEL stays in the name.
    const Case cases[] = {
        {"the example listing",
         "XYZ:NODE} Ports\r\n  1 VHF 1200\r\n  2 UHF 9600\r\n\r\nXYZ:NODE}\r\n",
         1,
         0,
         0x3,
         {{1, "VHF 1200"}, {2, "UHF 9600"}}},
        {"trailing blanks removed",
         "N} PORTS\n  7 two  words \t \n",
         0,
         1,
         0x40,
         {{7, "two  words"}}},
        {"second space kept", "N} PORTS\n  5  Name\n", 0, 1, 0x10, {{5, " Name"}}},
        {"bare number ends the listing", "N} PORTS\n  3\n  4 D\n", 1, 0, 0, {}},
        {"number at the end of the line", "N} PORTS\n  33\n  4 D\n", 0, 1, 0x8, {{4, "D"}}},
        {"blank lines go on", "N} PORTS\n\n   \n\r\n  4 D\n", 0, 1, 0x8, {{4, "D"}}},
        {"header in lower case", "n} ports\n  4 D\n", 0, 1, 0x8, {{4, "D"}}},
        {"header in mixed case inside a line",
         "abc} pOrTs and more\n  4 D\n",
         0,
         1,
         0x8,
         {{4, "D"}}},
        {"no header no listing", "Ports\n  4 D\n", 0, 0, 0, {}},
        {"brace without space", "N}PORTS\n  4 D\n", 0, 0, 0, {}},
        {"header cut by the line end", "N} PORT\n  4 D\n", 0, 0, 0, {}},
        {"third byte zero ends the listing", "N} PORTS\n  0 X\n  4 D\n", 1, 0, 0, {}},
        {"one leading space ends the listing", "N} PORTS\n 4 D\n", 1, 0, 0, {}},
        {"port out of range skipped", "N} PORTS\n  33 X\n  4 D\n", 0, 1, 0x8, {{4, "D"}}},
        {"name without a space", "N} PORTS\n  4abc\n", 0, 1, 0x8, {{4, "abc"}}},
        {"name cut to 31 bytes",
         "N} PORTS\n  9 " + std::string(40, 'x') + "\n",
         0,
         1,
         0x100,
         {{9, std::string(31, 'x')}}},
        {"the ending line is not a header",
         "N} PORTS\n  4 D\nN} PORTS\n  5 E\n",
         1,
         0,
         0x8,
         {{4, "D"}}},
        {"header right after the ending line",
         "N} PORTS\n  4 D\nN}\nN} PORTS\n  5 E\n",
         1,
         1,
         0x18,
         {{4, "D"}, {5, "E"}}},
        {"control bytes and high bytes ignored",
         "N} PO\x01RTS\n  4 \x1b\xe9"
         "D\x7f\n",
         0,
         1,
         0x8,
         {{4, "D\x7f"}}},
        {"the byte after ESC is text",
         "N} PORTS\n  4 \x1b"
         "1D\n",
         0,
         1,
         0x8,
         {{4, "1D"}}},
        {"listing without an end", "N} PORTS\n  4 D", 0, 1, 0, {}},
        {"a header in mode 1 ends it", "N} PORTS\nN} PORTS\n  4 D\n", 1, 0, 0, {}},
        {"huge port number", "N} PORTS\n  99999999999999999999 X\n", 0, 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_table();
        feed(c.text);
        // Loaded and mode are independent: after one finished listing and a new header both are 1.
        EXPECT_EQ(ports_loaded, c.loaded);
        EXPECT_EQ(ports_parse_mode, c.mode);
        EXPECT_EQ(port_seen, c.seen);
        expect_names(c.names);
    }
}

TEST_F(PortListing, LongLinesAreCutTo255Bytes) {
    fresh_table();
    feed("N} PORTS\n  6 ");
    // The line buffer takes "  6 " and 251 of the 400 letters; the rest is dropped until the line
    // ends. The name is then cut again, to 31 bytes.
    feed(std::string(400, 'y'));
    EXPECT_EQ(ports_line_len, 255);
    feed("\n");
    EXPECT_EQ(ports_line_len, 0);
    EXPECT_EQ(port_names[5], std::string(31, 'y'));

    // The header must lie within the first 255 bytes to count.
    fresh_table();
    // The header would need 257 bytes. The cut at 255 leaves "} POR", which does not match, so the
    // "6 Z" line is not an entry.
    feed(std::string(250, 'a') + "} PORTS\n  6 Z\n");
    EXPECT_EQ(ports_parse_mode, 0);
    EXPECT_EQ(port_seen, 0u);
}

TEST_F(PortListing, ResetInTheMiddleOfAListing) {
    fresh_table();
    // The text stops inside "  5 E", so both an open listing and a half-filled line buffer are
    // there for the reset to clear.
    feed("N} PORTS\n  4 D\n  5 E");
    // A port-list payload sets ports_loaded but does not close a listing that is being read from
    // the session text.
    parse("1|9 I");
    ASSERT_EQ(ports_parse_mode, 1);
    // The held "  5 E" must go as well as the mode. Otherwise the newline fed below would complete
    // a line begun before the reset.
    ports_reset();
    EXPECT_EQ(ports_parse_mode, 0);
    EXPECT_EQ(ports_line_len, 0);
    EXPECT_EQ(ports_loaded, 0);
    EXPECT_EQ(port_seen, 0u);
    expect_names({});
    // A new connection waits for a header again before it takes entries.
    feed("\n  6 F\n");
    EXPECT_EQ(port_seen, 0u);
}

} // namespace

namespace {

// The characters of a port name, as UTF-8 again, for comparing.
std::string shown(const char* name) {
    // A character takes at least one byte of the name, so an array of PORT_NAME_BYTES entries is
    // large enough.
    char32_t chars[PORT_NAME_BYTES];
    const int n = port_name_chars(name, chars, PORT_NAME_BYTES);
    std::string out;
    for (int i = 0; i < n; i++) {
        char bytes[4];
        // Four bytes are the longest UTF-8 form. The buffer is not terminated, so only the count
        // that utf8_encode returns is appended.
        out.append(bytes, static_cast<size_t>(utf8_encode(chars[i], bytes)));
    }
    return out;
}

} // namespace

TEST(UnsafeChars, C1BidiAndFormatControlsShowAsPlaceholders) {
    struct Case {
        char32_t first, last;
        bool placeholder;
    };
    // The ranges meet at the points where the answer changes, such as 0x200A and 0x200B, so a
    // limit off by one fails. DEL (0x7F) is false here although a port name shows it as a question
    // mark: port_name_chars has to replace it by a rule of its own.
    const Case cases[] = {
        {0x20, 0x7E, false},     {0x7F, 0x7F, false},     {0x80, 0x9F, true},
        {0xA0, 0xFF, false},     {0x200A, 0x200A, false}, {0x200B, 0x200F, true},
        {0x2010, 0x2029, false}, {0x202A, 0x202E, true},  {0x202F, 0x205F, false},
        {0x2060, 0x206F, true},  {0x2070, 0x2070, false}, {0xFEFE, 0xFEFE, false},
        {0xFEFF, 0xFEFF, true},  {0xFF00, 0xFF00, false}, {0x1F600, 0x1F600, false},
    };
    for (const Case& c : cases)
        for (char32_t x = c.first; x <= c.last; x++)
            EXPECT_EQ(shows_as_placeholder(x), c.placeholder)
                << std::hex << "U+" << static_cast<uint32_t>(x);
    // This also requires the function to stay usable in constant expressions.
    static_assert(shows_as_placeholder(U'\u202E') && !shows_as_placeholder(U'a'));
}

TEST(PortNameChars, Utf8AsCharactersOtherHighBytesAsLatin1UnsafeOnesAsQuestionMarks) {
    struct Case {
        const char* name;
        const char* bytes;
        std::string expect;
    };
    // Bytes that do not form valid UTF-8 are taken one by one as Latin-1, and the placeholder rule
    // is applied after that. The overlong C0 AF thus becomes U+00C0 and U+00AF. In the cut
    // character E2 82, E2 becomes U+00E2, but 82 falls in the C1 range and becomes a question
    // mark. A C1 control gives the same result whether it comes as the single byte 9B or as C2 9B.
    const Case cases[] = {
        {"ASCII", "VHF 1200", "VHF 1200"},
        {"UTF-8",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x93\xA1",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x93\xA1"},
        {"Latin-1 bytes", "caf\xE9 \xFC", "caf\xC3\xA9 \xC3\xBC"},
        {"C1 as a Latin-1 byte",
         "a\x9B"
         "2Jb\x85",
         "a?2Jb?"},
        {"C1 in UTF-8",
         "a\xC2\x9B"
         "2J",
         "a?2J"},
        {"bidi override and isolate",
         "\xE2\x80\xAE"
         "evil\xE2\x81\xA6x",
         "?evil?x"},
        {"zero width and byte order mark",
         "a\xE2\x80\x8B"
         "b\xEF\xBB\xBF"
         "c",
         "a?b?c"},
        {"control bytes and DEL", "\x01\x1B[\x7F", "??[?"},
        {"overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0?"}, // the 0x80 is C1
        {"cut character", "ab\xE2\x82", "ab\xC3\xA2?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(c.bytes), c.expect);
    }
}

TEST(PortNameChars, StopsAtMaxAndAtTheFieldWidth) {
    char32_t chars[4];
    // The array has exactly four places, so the function must stop at max and may not add a
    // terminator behind the last character.
    EXPECT_EQ(port_name_chars("abcdef", chars, 4), 4);
    EXPECT_EQ(chars[3], static_cast<char32_t>('d'));
    char full[PORT_NAME_BYTES + 8];
    // The terminator lies well beyond PORT_NAME_BYTES, and the output array has room to spare.
    // Only the field width can therefore stop the reading, one byte short of it.
    memset(full, 'x', sizeof full);
    full[sizeof full - 1] = '\0';
    char32_t many[64];
    EXPECT_EQ(port_name_chars(full, many, 64), PORT_NAME_BYTES - 1);
}

TEST_F(PortList, ANameCutTo31BytesIsNeverCutInsideACharacter) {
    ports_reset();
    // 30 ASCII bytes and a 2-byte character: the character would end at byte 32.
    const std::string name = std::string(30, 'a') + "\xC3\xBC" + "z";
    const std::string payload = "1|1 " + name;
    parse_port_list(reinterpret_cast<const unsigned char*>(payload.data()),
                    static_cast<int>(payload.size()));
    // A plain cut at 31 bytes would keep a lone C3, which port_name_chars would show as a Latin-1
    // letter. The whole character goes instead, and the "z" behind it does not move up into the
    // free byte.
    EXPECT_EQ(std::string(port_names[0]), std::string(30, 'a'));
    // Bytes that are no UTF-8 are cut as single bytes.
    const std::string latin = "1|2 " + std::string(30, 'b') + "\xFC\xFC";
    parse_port_list(reinterpret_cast<const unsigned char*>(latin.data()),
                    static_cast<int>(latin.size()));
    // FC cannot begin a UTF-8 character, so the first one fills byte 31 and only the second is
    // lost.
    EXPECT_EQ(std::string(port_names[1]), std::string(30, 'b') + "\xFC");
    ports_reset();
}
