#pragma once
// Splits one source file into tokens. All state of a scan lives in this
// object, so that every parse starts clean.

#include "ParseValue.h"

#include <cstdint>
#include <deque>

class CTextReader;

class CScanner
{
public:
    CScanner();
    ~CScanner();
    CScanner(const CScanner&) = delete;
    CScanner& operator=(const CScanner&) = delete;

    // Starts at the beginning of the open file: a fresh input buffer, line 1,
    // the normal condition.
    void BeginScan(CTextReader& reader);
    // The next token code (0 at the end of input, and again on every later
    // call), with its value.
    int NextToken(ParseValue& value);
    // The exact characters of the token read last; empty at end of input.
    const char* TokenText() const { return m_pszTokenText; }
    // Its length, NUL bytes included.
    std::size_t TokenLength() const { return m_nTokenLength; }
    int CurrentLine() const { return m_nLine; }
    void EndScan();

    // A token longer than the input buffer holds (or an unfinished match
    // that outgrew the look-ahead bound) ends the scan as a read failure would.
    bool TokenTooLong() const { return m_bTokenTooLong; }
    // The input being read; null when none.
    const CTextReader* Reader() const { return m_pReader; }

    // Largest token the 16 KiB input buffer can hold.
    static constexpr int kMaxTokenLength = 16382;
    // Bytes read into the input buffer at a time.
    static constexpr std::size_t kReadSize = 8192;
    // How far the buffer may grow while a match is unfinished (a string
    // constant looking for its closing quote on a long line).
    static constexpr std::size_t kMaxLookahead = std::size_t(64) << 20;

    // Bytes matched since BeginScan, and where the first comment began
    // (npos while there was none).
    std::size_t Offset() const { return m_nOffset; }
    std::size_t CommentStart() const { return m_nCommentStart; }

    // The byte that stands for a NUL in the generated scanner's buffer (see
    // Refill), and whether every state of the scanner moves on it exactly as
    // on a NUL.
    static constexpr char kNulStandIn = '\x01';
    static bool StandInActsAsNul();

    // Used by the generated scanner's actions: Advance moves the offset over
    // a match and puts its NUL bytes back.
    void CountLine();
    void Advance(char* pText, std::size_t nLength);
    void MarkComment(std::size_t nLength)
    {
        if (m_nCommentStart == static_cast<std::size_t>(-1))
            m_nCommentStart = m_nOffset - nLength;
    }
    const CTokenText* StoreText(const char* pText, std::size_t nLength);

    // Used by the grammar's actions: a token's text lasts only until the
    // next token is read, so a label or string that becomes part of a
    // statement is kept here, until the statement has been handed on.
    const CTokenText* KeepText(const CTokenText* pText);
    std::size_t Refill(char* pBuffer, std::size_t nMax, std::size_t nBufferSize);

private:
    std::size_t ReadInto(char* pBuffer, std::size_t nMax, std::size_t nBufferSize);
    void HideNuls(char* pBytes, std::size_t nLength);

    void* m_pScanner = nullptr;   // the flex scanner
    CTextReader* m_pReader = nullptr;
    const char* m_pszTokenText = "";
    std::size_t m_nTokenLength = 0;
    int m_nLine = 1;
    std::size_t m_nOffset = 0;
    std::size_t m_nCommentStart = static_cast<std::size_t>(-1);
    bool m_bAtEnd = false;
    bool m_bTokenTooLong = false;

    // Bytes handed to the generated scanner since BeginScan, and one bit for
    // each of them from m_nNulBase on that was a NUL (m_nNulBase a multiple
    // of 64, words dropped once matched).
    std::size_t m_nDelivered = 0;
    std::deque<std::uint64_t> m_NulWords;
    std::size_t m_nNulBase = 0;

    // The text of the token read last; the grammar keeps what it needs at
    // once, before another token is read.
    CTokenText m_TokenText;
    // A statement holds at most two texts: the label in front of it and a
    // label or string operand. Taken in turn, a slot is never reused while
    // the statement that refers to it is still being parsed.
    CTokenText m_Kept[2];
    int m_nNextKept = 0;
};
