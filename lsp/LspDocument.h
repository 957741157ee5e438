#pragma once
// One open document of the language server: its text as bytes, exactly as
// the client sent it (UTF-8), and the mapping between byte offsets and the
// protocol's positions (0-based line, UTF-16 code units within the line, or
// bytes when the client and the server agreed on UTF-8).
// Lines end at "\n", "\r\n" or a lone "\r", as the protocol counts them.

#include <cstddef>
#include <string>
#include <vector>

enum class EDocumentKind
{
    source, // assembly language: assembled by the check flow
    rows2,  // rows of 16 binary digits (.bin)
    rows16, // rows of 4 hexadecimal digits (.hex)
};

struct SLspPosition
{
    int nLine = 0;
    int nCharacter = 0;
};

struct SLspRange
{
    SLspPosition start;
    SLspPosition end;
};

class CLspDocument
{
public:
    CLspDocument(std::string strUri, EDocumentKind eKind, std::string strText, int nVersion,
                 bool bUtf8Positions = false);

    const std::string& Uri() const { return m_strUri; }
    EDocumentKind Kind() const { return m_eKind; }
    const std::string& Text() const { return m_strText; }
    int Version() const { return m_nVersion; }

    // Replaces the whole text.
    void SetText(std::string strText, int nVersion);
    // Replaces the bytes of the range (clamped to the document); false when
    // the range is malformed (end before start). bPastEnd tells that the
    // range named a line after the last one.
    bool ApplyChange(const SLspRange& range, const std::string& strNewText, int nVersion, bool& bPastEnd);
    bool ApplyChange(const SLspRange& range, const std::string& strNewText, int nVersion)
    {
        bool bPastEnd = false;
        return ApplyChange(range, strNewText, nVersion, bPastEnd);
    }

    // The units a character counts as in a position's character field.
    int UnitsOf(const struct SCodePoint& point) const;

    int LineCount() const;
    // The byte offset of a position, clamped to its line's end and to the
    // document's end; a character in the middle of a UTF-16 pair counts as
    // the pair's start.
    std::size_t OffsetOf(const SLspPosition& position) const;
    SLspPosition PositionOf(std::size_t nOffset) const;
    // Bytes [begin, end) of line nLine, without its line end; empty past the end.
    std::size_t LineBegin(int nLine) const;
    std::size_t LineEnd(int nLine) const;

    // The assembler counts lines by line feeds only (a lone "\r" is an
    // ordinary character to it): the byte range [begin, end) of its line
    // nLine (1-based), without the line end; empty at the end of the text.
    std::size_t AssemblerLineBegin(int nLine) const;
    std::size_t AssemblerLineEnd(int nLine) const;
    // The assembler's line (1-based) that holds the byte offset.
    int AssemblerLineOf(std::size_t nOffset) const;

private:
    void IndexLines();

    std::string m_strUri;
    EDocumentKind m_eKind;
    std::string m_strText;
    int m_nVersion;
    bool m_bUtf8Positions;
    // Byte offset where each line begins.
    std::vector<std::size_t> m_LineStarts;
    // Byte offset where each of the assembler's lines begins; empty when the
    // text has no lone "\r", since both countings then agree.
    std::vector<std::size_t> m_AssemblerLineStarts;
};

// Bytes [nFrom, nTo) of a text, from a line's start to another's (or the
// end): the parts that work on a large text does at once on several threads.
struct STextPart
{
    std::size_t nFrom = 0;
    std::size_t nTo = static_cast<std::size_t>(-1);
};
// The text's parts of about nBytes each, in order; at least one.
std::vector<STextPart> SplitText(const std::string& strText, std::size_t nBytes);

// The bytes of the UTF-8 sequence that starts at nOffset (at most up to
// nEnd) and the UTF-16 code units it stands for. A byte that starts no valid
// sequence counts as one byte and one unit, as a replacement character would.
struct SCodePoint
{
    std::size_t nBytes;
    int nUnits;
};
SCodePoint CodePointAt(const std::string& strText, std::size_t nOffset, std::size_t nEnd);

// The kind a document is checked as: its languageId ("lc3", "asm"...), else
// the URI's extension (.bin, .hex; anything else is a source).
EDocumentKind KindOf(const std::string& strLanguageId, const std::string& strUri);
