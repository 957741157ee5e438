// Positions of an open document: UTF-16 units over UTF-8 bytes, the three
// line ends, clamping past line and document ends, and the assembler's own
// line counting.

#include "lsp/LspDocument.h"

#include <gtest/gtest.h>

namespace
{

// A zero-based line and character with the byte offset they must map to. Both are signed so that
// rows can ask for negative positions.
struct SOffsetRow
{
    const char* pszName;
    const char* pszText;
    int nLine;
    int nCharacter;
    std::size_t nOffset;
};

// "\xC3\xA9" is U+00E9 (one unit), "\xE2\x82\xAC" U+20AC (one unit),
// "\xF0\x9F\x98\x80" U+1F600 (a surrogate pair: two units).
const SOffsetRow g_OffsetRows[] = {
    {"start of the text", "ADD R1", 0, 0, 0},
    {"ascii character", "ADD R1", 0, 4, 4},
    {"two-byte character is one unit", "\xC3\xA9X", 0, 1, 2},
    {"three-byte character is one unit", "\xE2\x82\xAC" "X", 0, 1, 3},
    {"after a surrogate pair", "\xF0\x9F\x98\x80X", 0, 2, 4},
    {"inside a surrogate pair is its start", "\xF0\x9F\x98\x80X", 0, 1, 0},
    {"after the character that follows a pair", "\xF0\x9F\x98\x80X", 0, 3, 5},
    {"past the line end clamps to it", "AB\nCD", 0, 9, 2},
    {"past the line end of a CR LF line", "AB\r\nCD", 0, 9, 2},
    {"second line after CR LF", "AB\r\nCD", 1, 1, 5},
    {"lone CR ends a line", "AB\rCD", 1, 0, 3},
    {"line after the last clamps to the end", "AB\nCD", 7, 0, 5},
    {"negative line is the start", "AB\nCD", -1, 3, 0},
    {"negative character is the line start", "AB\nCD", 1, -4, 3},
    {"empty last line after a line end", "AB\n", 1, 0, 3},
    {"invalid byte is one unit", "\xFF" "A", 0, 1, 1},
    {"truncated sequence is one unit a byte", "\xE2\x82" "A", 0, 2, 2},
};

// Checks position to byte offset. In the text of a surrogate pair followed by X, character 3 is
// two units for the pair and one for X, hence byte 5, while character 1 falls within the pair and
// goes back to byte 0.
TEST(LspDocumentTest, OffsetOfPositions)
{
    for (const SOffsetRow& row : g_OffsetRows)
    {
        const CLspDocument document("file:///a.asm", EDocumentKind::source, row.pszText, 1);
        EXPECT_EQ(document.OffsetOf({row.nLine, row.nCharacter}), row.nOffset) << row.pszName;
    }
}

// The opposite direction: a byte offset and the position expected for it. Offsets may fall inside
// a character or a line end, so not each row would map back to the offset it started from.
struct SPositionRow
{
    const char* pszName;
    const char* pszText;
    std::size_t nOffset;
    int nLine;
    int nCharacter;
};

const SPositionRow g_PositionRows[] = {
    {"after a surrogate pair", "\xF0\x9F\x98\x80X", 4, 0, 2},
    {"inside a pair's bytes is its start", "\xF0\x9F\x98\x80X", 2, 0, 0},
    {"between CR and LF is the line's end", "AB\r\nCD", 3, 0, 2},
    {"after a lone CR", "AB\rCD", 4, 1, 1},
    {"past the document's end is its end", "AB\nCD", 99, 1, 2},
    {"end of a text ending in a line end", "AB\r\n", 4, 1, 0},
};

TEST(LspDocumentTest, PositionOfOffsets)
{
    for (const SPositionRow& row : g_PositionRows)
    {
        const CLspDocument document("file:///a.asm", EDocumentKind::source, row.pszText, 1);
        const SLspPosition position = document.PositionOf(row.nOffset);
        EXPECT_EQ(position.nLine, row.nLine) << row.pszName;
        EXPECT_EQ(position.nCharacter, row.nCharacter) << row.pszName;
    }
}

// A line's end is the offset of its terminator, not past it: BB occupies bytes 2 and 3, its CR is
// at 4, and the next line begins at 6, after the LF.
TEST(LspDocumentTest, LinesEndAtLfCrLfAndLoneCr)
{
    const CLspDocument document("file:///a.asm", EDocumentKind::source, "A\nBB\r\nC\rD", 1);
    ASSERT_EQ(document.LineCount(), 4);
    const std::size_t begins[] = {0, 2, 6, 8};
    const std::size_t ends[] = {1, 4, 7, 9};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(document.LineBegin(i), begins[i]) << i;
        EXPECT_EQ(document.LineEnd(i), ends[i]) << i;
    }
    // Index 4 equals the line count, one past the last line; both ends are then the text's size,
    // 9.
    EXPECT_EQ(document.LineBegin(4), document.Text().size());
    EXPECT_EQ(document.LineEnd(4), document.Text().size());
}

TEST(LspDocumentTest, AssemblerCountsLineFeedsOnly)
{
    // The lone CR is part of the assembler's second line; CR LF ends its first.
    const CLspDocument document("file:///a.asm", EDocumentKind::source, "A\r\nB\rC\nD", 1);
    EXPECT_EQ(document.AssemblerLineBegin(1), 0u);
    EXPECT_EQ(document.AssemblerLineEnd(1), 1u);
    EXPECT_EQ(document.AssemblerLineBegin(2), 3u);
    // The CR at byte 4 does not split the line, so it runs from B at 3 to the LF at 6.
    EXPECT_EQ(document.AssemblerLineEnd(2), 6u);
    EXPECT_EQ(document.AssemblerLineBegin(3), 7u);
    EXPECT_EQ(document.AssemblerLineEnd(3), 8u);
    // There are only three assembler lines; a number past them gives an empty range at the text's
    // end, 8.
    EXPECT_EQ(document.AssemblerLineBegin(4), 8u);
    EXPECT_EQ(document.AssemblerLineEnd(4), 8u);

    const CLspDocument plain("file:///a.asm", EDocumentKind::source, "A\r\nB\n", 1);
    EXPECT_EQ(plain.AssemblerLineBegin(2), 3u);
    EXPECT_EQ(plain.AssemblerLineEnd(2), 4u);
    EXPECT_EQ(plain.AssemblerLineBegin(3), 5u);
}

TEST(LspDocumentTest, ChangesReplaceTheirRange)
{
    CLspDocument document("file:///a.asm", EDocumentKind::source, "AB\nCD\nEF", 1);
    // The range covers bytes 1 to 4, "B\nC". Replacing it removes one line feed, so three lines
    // become two and the line table must follow the edit.
    ASSERT_TRUE(document.ApplyChange({{0, 1}, {1, 1}}, "xy", 2));
    EXPECT_EQ(document.Text(), "AxyD\nEF");
    EXPECT_EQ(document.Version(), 2);
    EXPECT_EQ(document.LineCount(), 2);
    // A range past the end is clamped: the text is appended.
    ASSERT_TRUE(document.ApplyChange({{5, 0}, {9, 9}}, "\nGH", 3));
    // Both ends clamp to byte 7, the size of "AxyD\nEF", which makes the range empty and the
    // change a plain insertion.
    EXPECT_EQ(document.Text(), "AxyD\nEF\nGH");
    EXPECT_EQ(document.LineCount(), 3);
    // End before start is refused and changes nothing.
    EXPECT_FALSE(document.ApplyChange({{1, 1}, {0, 0}}, "zz", 4));
    EXPECT_EQ(document.Text(), "AxyD\nEF\nGH");
    // The refused change carried version 4, yet the version stays at 3.
    EXPECT_EQ(document.Version(), 3);
    document.SetText("Q", 5);
    EXPECT_EQ(document.LineCount(), 1);
}

TEST(LspDocumentTest, KindFromLanguageIdElseExtension)
{
    // A language id that is recognised wins over the extension: .bin alone would give rows2.
    EXPECT_EQ(KindOf("lc3", "file:///p.bin"), EDocumentKind::source);
    EXPECT_EQ(KindOf("", "file:///p.bin"), EDocumentKind::rows2);
    // "plaintext" decides nothing, so the extension does, whatever its case.
    EXPECT_EQ(KindOf("plaintext", "file:///dir.x/P.HEX"), EDocumentKind::rows16);
    // A dot in a directory name is no extension; without one the kind falls back to source.
    EXPECT_EQ(KindOf("", "file:///dir.bin/p"), EDocumentKind::source);
    // The query is left out before the extension is taken.
    EXPECT_EQ(KindOf("", "file:///p.hex?x=1"), EDocumentKind::rows16);
    EXPECT_EQ(KindOf("lc3-hex", "untitled:1"), EDocumentKind::rows16);
}

} // namespace
