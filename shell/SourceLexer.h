#pragma once
// Colouring for the editor. Assembly source is coloured by the assembler's
// own scanner, one line at a time, so that what is coloured is what the
// assembler reads; rows of binary or hexadecimal digits by the converter's
// row rules. Scintilla asks for the lines from the first changed one to the
// end of what is on screen, so typing restyles only a few lines. No line's
// colours depend on another's, so when the screen shows a place far into
// the text, the lines before it are left plain and coloured once they come
// into view.

#include <Qsci/qscilexercustom.h>

#include <QPalette>

#include <utility>
#include <vector>

// The styles, shared by both lexers.
enum ESourceStyle
{
    STYLE_TEXT = 0,
    STYLE_OPCODE,
    STYLE_TRAP_ALIAS,
    STYLE_DIRECTIVE,
    STYLE_REGISTER,
    STYLE_NUMBER,
    STYLE_STRING,
    STYLE_LABEL,
    STYLE_PUNCTUATION,
    STYLE_COMMENT,
    STYLE_BAD,
    STYLE_COUNT
};

class CLexerBase : public QsciLexerCustom
{
    Q_OBJECT
public:
    CLexerBase(const QFont& font, QObject* pParent);

    QString description(int nStyle) const override;
    // Colours from the palette's text and base: readable on light and dark
    // desktop themes alike.
    void ApplyPalette(const QPalette& palette);
    void styleText(int nStart, int nEnd) override;
    void setEditor(QsciScintilla* pEditor) override;

    // The most bytes of one line that are coloured one by one; the rest of a
    // longer line takes one style, so that no line costs more than this.
    static constexpr std::size_t kMaxStyledBytes = 64 * 1024;

protected:
    // Fills the styles (one byte each) of the first styles.size() bytes of a
    // line of nLength bytes, given without its line end; returns the style
    // of the bytes after those.
    virtual char StyleLine(const char* pLine, std::size_t nLength, std::vector<char>& styles) = 0;

private:
    void StyleLines(long nFirstLine, long nLastLine);
    // Colours the plain lines that are on screen now.
    void StyleSkippedInView();
    void OnEdit(int nPosition, int nType, int nLength);

    std::vector<char> m_Styles;
    // Ranges of positions left plain, in order and apart.
    std::vector<std::pair<long, long>> m_Skipped;
};

class CSourceLexer : public CLexerBase
{
    Q_OBJECT
public:
    using CLexerBase::CLexerBase;
    const char* language() const override { return "LC-3 assembly"; }

protected:
    char StyleLine(const char* pLine, std::size_t nLength, std::vector<char>& styles) override;
};

class CRowLexer : public CLexerBase
{
    Q_OBJECT
public:
    CRowLexer(int nBase, const QFont& font, QObject* pParent);
    const char* language() const override { return m_nBase == 16 ? "LC-3 hexadecimal rows" : "LC-3 binary rows"; }

protected:
    char StyleLine(const char* pLine, std::size_t nLength, std::vector<char>& styles) override;

private:
    int m_nBase;
};
