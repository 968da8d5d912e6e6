/*
 * Tests the two ways raw bytes become text. textFromUtf8 takes system strings and returns no value
 * unless the bytes are well-formed UTF-8; textFromData decodes stored documents by byte-order
 * mark, else as UTF-8 when valid, else byte by byte as Windows-1252, stopping at the first zero
 * byte. A guard-page helper puts each input flush against an unreadable page, so any read past the
 * given length crashes the test instead of passing silently.
 */
#include "platform/Utf8.h"
#include "services/TextFromBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
// Decodes a UTF-8 literal into juce::String, so expected results can be written as escaped bytes.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// Passes the exact length, so zero bytes inside the string still reach textFromData.
juce::String fromData (const std::string& bytes) { return dock::textFromData (bytes.data(), bytes.size()); }

// Accepted bytes must also come back unchanged; rejection covers lone or truncated sequences,
// overlong forms, surrogates, code points above U+10FFFF, five-byte forms, bytes that never occur
// in UTF-8, and an embedded zero byte.
TEST (TextFromBytes, SystemTextMustBeWellFormedUtf8)
{
    struct Case
    {
        std::string bytes;
        bool accepted;
    };
    const Case cases[] = {
        { "/home/anna/.local/share", true },
        { "", true },
        { "/home/\xc3\xa0nna", true },              // "à"
        { "/x/\xf0\x9d\x90\x80", true },            // U+1D400
        { "/x/\xef\xbf\xbf", true },                // U+FFFF
        { "/x/\xf4\x8f\xbf\xbf", true },            // U+10FFFF
        { "/\xc0irssecoco", false },                // lead byte before a plain byte
        { "/x/\x80", false },                       // lone continuation byte
        { "/x/\xe0" "a", false },
        { "/x/\xf0" "a", false },
        { "/home/\xe0nna", false },                 // "à" in ISO-8859-1
        { "/x/\xc3", false },                       // cut off
        { "/x/\xe2\x82", false },
        { "/x/\xc0\xaf", false },                   // overlong "/"
        { "/x/\xe0\x80\xaf", false },
        { "/x/\xed\xa0\x80", false },               // a surrogate
        { "/x/\xf4\x90\x80\x80", false },           // beyond U+10FFFF
        { "/x/\xf8\x88\x80\x80\x80", false },
        { "/x/\xff", false },
        { std::string ("/x/\0y", 5), false },
    };

    for (const auto& c : cases)
    {
        const auto text = dock::textFromUtf8 (c.bytes);
        // ASSERT stops at the first mismatch, and the bytes are streamed out to show which case
        // failed.
        ASSERT_EQ (text.has_value(), c.accepted) << c.bytes;
        if (text)
        {
            EXPECT_EQ (text->toStdString(), c.bytes);
        }
    }
}

// Traces the decoding order: a complete UTF-8 mark is dropped, while two of its three bytes are
// not a mark and become "ï»" in Windows-1252; a UTF-16 mark picks the byte order, and a lone byte
// after it is half a unit and yields nothing; invalid UTF-8 maps 0xE4 to "ä" and 0x80 to the euro
// sign; a null pointer with length zero gives empty text.
TEST (TextFromBytes, DocumentsHonourByteOrderMarksAndFallBackOnWindows1252)
{
    EXPECT_EQ (fromData ("\xef\xbb\xbf"), "");
    EXPECT_EQ (fromData ("\xef\xbb\xbf" "a"), "a");
    EXPECT_EQ (fromData ("\xef\xbb"), utf8 ("\xc3\xaf\xc2\xbb")); // not a mark: Windows-1252
    EXPECT_EQ (fromData ("\xff\xfe"), "");
    EXPECT_EQ (fromData ("\xff\xfe" "A"), "");                      // half a unit
    EXPECT_EQ (fromData (std::string ("\xfe\xff\0A", 4)), "A");
    EXPECT_EQ (fromData ("K\xc3\xa4se"), utf8 ("K\xc3\xa4se"));
    EXPECT_EQ (fromData ("K\xe4se \x80"), utf8 ("K\xc3\xa4se \xe2\x82\xac"));
    EXPECT_EQ (fromData ("\xc0"), utf8 ("\xc3\x80"));
    EXPECT_EQ (fromData (std::string ("ab\0cd", 5)), "ab");
    EXPECT_EQ (dock::textFromData (nullptr, 0), "");
}

/** Bytes that end exactly where a readable page ends, the next page unreadable: reading one byte
    past them faults, whether or not a sanitizer watches the code that reads (JUCE's own is not
    instrumented in the test build). */
class BytesBeforeAGuardPage
{
public:
    // Maps two pages, makes the second one inaccessible with mprotect, and copies the bytes so
    // that they end exactly at the boundary; throws when mapping or protecting fails or when the
    // bytes do not fit in one page.
    explicit BytesBeforeAGuardPage (const std::string& bytes)
    {
        region = static_cast<char*> (mmap (nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (region == MAP_FAILED || mprotect (region + pageSize, pageSize, PROT_NONE) != 0 || bytes.size() > pageSize)
            throw std::runtime_error ("no guard page");
        // With 4096-byte pages and three bytes, start is region + 4093, so the byte after the last
        // one is region + 4096, the first byte of the guard page.
        start = region + pageSize - bytes.size();
        std::memcpy (start, bytes.data(), bytes.size());
    }

    // Unmaps both pages, the guard page included, in one call.
    ~BytesBeforeAGuardPage() { munmap (region, 2 * pageSize); }

    const char* data() const { return start; }
    // Measured from start up to the page boundary, which equals the length of the bytes copied in.
    size_t size() const { return (size_t) (region + pageSize - start); }
    std::string_view view() const { return { start, size() }; }

private:
    // Asked of the system at run time, since the page size is not the same on every machine.
    const size_t pageSize = (size_t) sysconf (_SC_PAGESIZE);
    char* region = nullptr;
    char* start = nullptr;

    JUCE_DECLARE_NON_COPYABLE (BytesBeforeAGuardPage)
};

// Runs both decoders on every input placed against a guard page; textFromUtf8 is expected to give
// a plain UTF-8 decode when isValidUtf8Text accepts the bytes, and "refused" otherwise. The cases
// end where a careless reader would look one byte further: a mark with nothing after it, half a
// UTF-16 unit, or a trailing zero byte.
TEST (TextFromBytes, NothingIsReadPastTheEndOfTheBytes)
{
    struct Case
    {
        std::string bytes;
        juce::String text;
    };
    const Case cases[] = {
        { "\xef\xbb\xbf", "" }, // a stored file that holds only a byte-order mark
        { "\xef\xbb\xbf" "a", "a" },
        { "\xef\xbb", utf8 ("\xc3\xaf\xc2\xbb") },
        { "\xff\xfe", "" },
        { "\xfe\xff", "" },
        { "\xff\xfe" "A", "" },
        { "a", "a" },
        { "K\xc3\xa4se", utf8 ("K\xc3\xa4se") },
        { "K\xe4se", utf8 ("K\xc3\xa4se") },
        { std::string ("\0", 1), "" },
        { std::string ("\xef\xbb\xbf\0", 4), "" },
    };

    for (const auto& c : cases)
    {
        // Labels each case with its bytes in hex, since most of them cannot be printed.
        SCOPED_TRACE (juce::String::toHexString (c.bytes.data(), (int) c.bytes.size()));
        const BytesBeforeAGuardPage guarded (c.bytes);
        EXPECT_EQ (dock::textFromData (guarded.data(), guarded.size()), c.text);
        EXPECT_EQ (dock::textFromUtf8 (guarded.view()).value_or ("refused"),
                   platform::isValidUtf8Text (c.bytes) ? juce::String (juce::CharPointer_UTF8 (c.bytes.c_str())) : "refused");
    }

    // With no bytes, start sits exactly on the guard page, so even reading one byte would fault.
    const BytesBeforeAGuardPage nothing ("");
    EXPECT_EQ (dock::textFromData (nothing.data(), 0), "");
    EXPECT_EQ (dock::textFromUtf8 (nothing.view()), juce::String());
}
} // namespace
