// Every text the program can show is collected from the sources and must be
// explained where a student looks it up: the help page's message lists (the
// first cell of each table row in its section "Messages"), and for what
// quorvel-cli prints on a failure, its manual page too.
//
// Collected:
// - the format of every ReportMessage call (and of the reader's Report,
//   CheckRange and CheckTextLength, which hand theirs on) in reader/,
//   assembler/, converter/ and translate/;
// - the failure texts of quorvel-cli's commands (cli/main.cpp kCommands);
// - every "const char kName[] =" constant of shell/*.cpp and platform/*.cpp:
//   each is a box text unless kNotInMessageLists says what else it is, so a
//   new box cannot be left out;
// - the reasons printed after "FILE: " (kReasons), with a check that every
//   phrase in their files is one of them;
// - the language server's own notices (kNotices).
//
// How a placeholder matches: literal text must be the same after runs of
// blanks are made one blank. A placeholder of the code (%d, %s, %c, %08X, Qt's
// %1) matches one <i>...</i> span of the help page (whatever it says there:
// <i>n</i>, <i>name</i>), or text the page writes in its place: %d a whole
// number or a name in capitals (N, as manual pages name values), %X
// hexadecimal digits, %c one character, %s and %1 any text. A <i> span of
// the page matches only a placeholder. In a manual page, whose italics are
// not kept, the message may stand anywhere in the text.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Paths handed to SourceOf and returned by FilesIn are relative to this folder. FilesIn also puts
// it between single quotes in a shell command, so the path must not hold a single quote itself.
const std::string kSourceDir = QUORVEL_SOURCE_DIR;

// Stands for one <i>...</i> span of the page.
const char kHole = '\x01';

// ---- C++ sources ----------------------------------------------------------

// The source without its comments; string and character literals are kept.
std::string WithoutComments(const std::string& strSource)
{
    // Literals are copied whole before the comment marks are looked for, so a // inside a string
    // does not cut the line short. The input is taken as plain characters, which lets the grammar
    // and scanner sources go through the same function as the C++ files.
    std::string strOut;
    for (std::size_t i = 0; i < strSource.size();)
    {
        const char c = strSource[i];
        if (c == '"' || c == '\'')
        {
            const std::size_t nStart = i++;
            // A backslash takes the next character with it, so \" does not end the literal. The
            // line end stops the scan as well, which keeps a lone apostrophe from swallowing the
            // lines after it.
            while (i < strSource.size() && strSource[i] != c && strSource[i] != '\n')
                i += strSource[i] == '\\' ? 2 : 1;
            ++i;
            strOut += strSource.substr(nStart, i - nStart);
        }
        else if (strSource.compare(i, 2, "//") == 0)
            i = strSource.find('\n', i) == std::string::npos ? strSource.size() : strSource.find('\n', i);
        else if (strSource.compare(i, 2, "/*") == 0)
        {
            const std::size_t nEnd = strSource.find("*/", i + 2);
            i = nEnd == std::string::npos ? strSource.size() : nEnd + 2;
            strOut += ' ';
        }
        else
            strOut += strSource[i++];
    }
    return strOut;
}

std::string SourceOf(const std::string& strRelative)
{
    return WithoutComments(ReadFileBytes(kSourceDir + "/" + strRelative));
}

// The string literals that start at or after nFrom, up to nEnd; adjacent
// literals ("a" "b") are one. Escapes are decoded.
std::vector<std::string> Literals(const std::string& strText, std::size_t nFrom, std::size_t nEnd)
{
    // bAdjacent stays set only while nothing but blanks follows a literal: "a" "b" gives the one
    // entry ab, while the comma in "a", "b" clears it and gives two. nEnd limits where a literal
    // may start; one begun before it is read to its closing quote.
    std::vector<std::string> literals;
    bool bAdjacent = false;
    for (std::size_t i = nFrom; i < nEnd && i < strText.size();)
    {
        const char c = strText[i];
        if (c == '\'')
        {
            // A character literal is stepped over so that '"' does not open a string. The search
            // for its end starts two characters on, or three after a backslash: in '\'' the quote
            // at offset 2 is the escaped one and the quote at offset 3 closes it.
            i = strText.find('\'', i + (strText[i + 1] == '\\' ? 3 : 2)) + 1;
            bAdjacent = false;
            continue;
        }
        if (c != '"')
        {
            if (!std::isspace(static_cast<unsigned char>(c)))
                bAdjacent = false;
            ++i;
            continue;
        }
        std::string strLiteral;
        for (++i; i < strText.size() && strText[i] != '"'; ++i)
        {
            if (strText[i] != '\\')
            {
                strLiteral += strText[i];
                continue;
            }
            const char e = strText[++i];
            strLiteral += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
        ++i;
        if (bAdjacent)
            literals.back() += strLiteral;
        else
            literals.push_back(strLiteral);
        bAdjacent = true;
    }
    return literals;
}

// Where the bracket opened at nOpen closes.
std::size_t ClosingBracket(const std::string& strText, std::size_t nOpen)
{
    // nOpen must be the position of the bracket itself, since the depth starts at zero and the
    // first bracket raises it to one. Round and curly brackets share one count. Those inside
    // literals are skipped, so in f(")") the last bracket is the one returned. Without a match the
    // result is the text's length, which callers can use as an end.
    int nDepth = 0;
    for (std::size_t i = nOpen; i < strText.size(); ++i)
    {
        const char c = strText[i];
        if (c == '"' || c == '\'')
        {
            for (++i; i < strText.size() && strText[i] != c; ++i)
                if (strText[i] == '\\')
                    ++i;
        }
        else if (c == '(' || c == '{')
            ++nDepth;
        else if ((c == ')' || c == '}') && --nDepth == 0)
            return i;
    }
    return strText.size();
}

bool IsNameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The first literal of each call of one of the functions, where it has one.
std::vector<std::string> CallFormats(const std::string& strSource, const std::vector<std::string>& functions)
{
    // The formats come grouped by function, in the order of the list, and not in source order. A
    // call that passes its format in a variable adds nothing, and neither does a declaration whose
    // parameter list holds no literal.
    std::vector<std::string> formats;
    for (const std::string& strFunction : functions)
    {
        const std::string strCall = strFunction + "(";
        for (std::size_t nAt = strSource.find(strCall); nAt != std::string::npos;
             nAt = strSource.find(strCall, nAt + 1))
        {
            // Drops a match that is only the tail of a longer name. Member calls still count,
            // because a dot or > in front is no name character. Report does not catch
            // ReportMessage calls either, as the bracket must follow the name at once.
            if (nAt > 0 && IsNameCharacter(strSource[nAt - 1]))
                continue;
            const std::size_t nOpen = nAt + strFunction.size();
            const std::vector<std::string> literals = Literals(strSource, nOpen, ClosingBracket(strSource, nOpen));
            // Later literals of the call are arguments, such as the text for a %s, and are not
            // messages by themselves.
            if (!literals.empty())
                formats.push_back(literals.front());
        }
    }
    return formats;
}

// strText is the decoded text with adjacent literals joined, and it is empty when the initializer
// holds no literal.
struct SConstant
{
    std::string strFile;
    std::string strName;
    std::string strText;
};

// Every "const char kName[] = ...;" of the file.
std::vector<SConstant> CharConstants(const std::string& strRelative)
{
    std::vector<SConstant> constants;
    const std::string strSource = SourceOf(strRelative);
    const std::string strKey = "const char k";
    for (std::size_t nAt = strSource.find(strKey); nAt != std::string::npos; nAt = strSource.find(strKey, nAt + 1))
    {
        // The key ends with the k of the name, so one is taken off its length to keep that letter
        // in the name: with the key's 12 characters the name starts at nAt + 11.
        const std::size_t nName = nAt + strKey.size() - 1;
        const std::size_t nBracket = strSource.find("[]", nName);
        const std::size_t nEnd = strSource.find(';', nBracket);
        const std::vector<std::string> literals = Literals(strSource, nBracket, nEnd);
        constants.push_back({strRelative, strSource.substr(nName, nBracket - nName),
                             literals.empty() ? std::string() : literals.front()});
    }
    return constants;
}

std::vector<std::string> FilesIn(const std::string& strFolder, const std::vector<std::string>& extensions)
{
    // The listing is made after cd, so the names come back as folder/file relative to kSourceDir
    // and can go straight to SourceOf. The shell expands the patterns. One without a match makes
    // ls complain, which is discarded along with the exit status, so a wrong folder shows only as
    // an empty list.
    std::string strList;
    std::string strCommand = "cd '" + kSourceDir + "' && ls";
    for (const std::string& strExtension : extensions)
        strCommand += " " + strFolder + "/*." + strExtension;
    strCommand += " 2>/dev/null";
    RunCommand(strCommand, strList);
    std::vector<std::string> files;
    for (std::size_t nStart = 0; nStart < strList.size();)
    {
        std::size_t nEnd = strList.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = strList.size();
        if (nEnd > nStart)
            files.push_back(strList.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return files;
}

// ---- matching -------------------------------------------------------------

std::string CollapseBlanks(const std::string& strText)
{
    // Leading blanks are dropped because nothing has been written yet, and a single trailing one
    // is removed at the end. Formats and page text both pass through here, so a line break in a
    // message equals a blank on the page, and a format's final \n does not count. kHole is no
    // blank and survives.
    std::string strOut;
    for (char c : strText)
    {
        if (std::isspace(static_cast<unsigned char>(c)))
        {
            if (!strOut.empty() && strOut.back() != ' ')
                strOut += ' ';
        }
        else
            strOut += c;
    }
    if (!strOut.empty() && strOut.back() == ' ')
        strOut.pop_back();
    return strOut;
}

// cKind decides which of the two a piece is, not an empty strText: the literal between two
// placeholders that touch, or after a final one, is empty too.
struct SPiece
{
    std::string strText;   // literal text, or empty for a placeholder
    char cKind = 0;        // d, x, c or s
};

std::vector<SPiece> Pieces(const std::string& strFormat)
{
    // The list starts with a literal piece, and each placeholder is followed by a new empty one,
    // so pieces.back() can always take the next character. "Expected %d %s" becomes the literal
    // "Expected ", d, a blank, s and an empty literal.
    std::vector<SPiece> pieces(1);
    const std::string strText = CollapseBlanks(strFormat);
    for (std::size_t i = 0; i < strText.size(); ++i)
    {
        if (strText[i] == '%' && i + 1 < strText.size())
        {
            std::size_t j = i + 1;
            // A first digit other than 0 is read as Qt's numbered placeholder, of one digit. In
            // %08X the 0 fails this test, the width digits are skipped below, and the X is lowered
            // to kind x.
            if (std::isdigit(static_cast<unsigned char>(strText[j])) && strText[j] != '0')
            {
                // Qt's %1 .. %9.
                pieces.push_back({"", 's'});
                pieces.emplace_back();
                i = j;
                continue;
            }
            while (j < strText.size() && std::isdigit(static_cast<unsigned char>(strText[j])))
                ++j;
            const char cConversion = static_cast<char>(std::tolower(static_cast<unsigned char>(strText[j])));
            if (cConversion == 'd' || cConversion == 'x' || cConversion == 'c' || cConversion == 's')
            {
                pieces.push_back({"", cConversion});
                pieces.emplace_back();
                i = j;
                continue;
            }
        }
        // Reached also by a percent sign that starts no known placeholder, including one at the
        // very end; it stays literal text and must stand on the page as it is.
        pieces.back().strText += strText[i];
    }
    return pieces;
}

bool FitsPlaceholder(char cKind, const std::string& strValue)
{
    // Holes are refused here because MatchFrom handles them itself, and a value of text must not
    // run across one. An empty value never fits, so each placeholder needs something in its place.
    if (strValue.empty() || strValue.find(kHole) != std::string::npos)
        return false;
    auto all = [&](std::size_t nFrom, const std::function<bool(unsigned char)>& test) {
        // A start beyond the end counts as a failure, so a lone minus sign is not taken as a
        // number.
        if (nFrom >= strValue.size())
            return false;
        for (std::size_t i = nFrom; i < strValue.size(); ++i)
            if (!test(static_cast<unsigned char>(strValue[i])))
                return false;
        return true;
    };
    switch (cKind)
    {
    case 'd':
        // Accepts 12, -12 or N, but neither nine nor a mix such as N1: the value must be wholly
        // digits after an optional minus sign, or wholly capitals.
        return all(strValue[0] == '-' ? 1 : 0, [](unsigned char c) { return std::isdigit(c) != 0; }) ||
               all(0, [](unsigned char c) { return std::isupper(c) != 0; });
    case 'x':
        return all(0, [](unsigned char c) { return std::isxdigit(c) != 0; });
    case 'c':
        return strValue.size() == 1;
    default:
        return true;
    }
}

// Whether pieces[nPiece..] match strText from nAt: up to its end, or
// anywhere when bPrefix.
bool MatchFrom(const std::vector<SPiece>& pieces, std::size_t nPiece, const std::string& strText, std::size_t nAt,
               bool bPrefix)
{
    // Matching goes piece by piece and backtracks: when the rest fails, the placeholder before it
    // tries a longer value. nAt never passes the end of strText, because a literal moves it on
    // only after all its characters were found there.
    if (nPiece == pieces.size())
        return bPrefix || nAt == strText.size();
    const SPiece& piece = pieces[nPiece];
    // A literal has one way to match, so its result is final for this branch. Formats hold no
    // kHole, so an italic span standing opposite literal text fails here.
    if (piece.cKind == 0)
        return strText.compare(nAt, piece.strText.size(), piece.strText) == 0 &&
               MatchFrom(pieces, nPiece + 1, strText, nAt + piece.strText.size(), bPrefix);
    if (nAt < strText.size() && strText[nAt] == kHole && MatchFrom(pieces, nPiece + 1, strText, nAt + 1, bPrefix))
        return true;
    // Values are tried from one character upwards. With "Expected %d %s, found %d" against
    // "Expected 4 hex digits, found N", %d takes 4, then %s grows from h to "hex digits", the
    // first length after which ", found " follows, and the last %d takes N.
    for (std::size_t nEnd = nAt + 1; nEnd <= strText.size(); ++nEnd)
    {
        if (strText[nEnd - 1] == kHole)
            break;
        if (FitsPlaceholder(piece.cKind, strText.substr(nAt, nEnd - nAt)) &&
            MatchFrom(pieces, nPiece + 1, strText, nEnd, bPrefix))
            return true;
    }
    return false;
}

bool MatchesWhole(const std::string& strFormat, const std::string& strEntry)
{
    // strEntry must already have its blanks collapsed, as EntryText leaves it, because only the
    // format is normalized here. The entry has to be used up, so one extra full stop at its end
    // makes it fail.
    return MatchFrom(Pieces(strFormat), 0, strEntry, 0, false);
}

bool OccursIn(const std::string& strFormat, const std::string& strText)
{
    // The pieces are split once and tried at each position. The match may begin or end inside a
    // word, so this is looser than MatchesWhole. An empty text contains nothing, not even an empty
    // format.
    const std::vector<SPiece> pieces = Pieces(strFormat);
    for (std::size_t nAt = 0; nAt < strText.size(); ++nAt)
        if (MatchFrom(pieces, 0, strText, nAt, true))
            return true;
    return false;
}

// ---- the help page --------------------------------------------------------

std::string DecodeEntities(std::string strText)
{
    // &amp; has to come last. &amp;lt; is how a page writes the visible text &lt;, and decoding
    // the ampersand first would let the &lt; step turn it into a bare <. Entities not in this
    // table stay as they are.
    static const struct { const char* pszEntity; const char* pszText; } kEntities[] = {
        {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&nbsp;", " "}, {"&amp;", "&"},
    };
    for (const auto& entity : kEntities)
        for (std::size_t nAt = strText.find(entity.pszEntity); nAt != std::string::npos;
             nAt = strText.find(entity.pszEntity, nAt + 1))
            strText.replace(nAt, std::char_traits<char>::length(entity.pszEntity), entity.pszText);
    return strText;
}

// Markup as text: each <i>...</i> is one hole, other tags go.
std::string EntryText(const std::string& strMarkup)
{
    // Tags are removed before entities are decoded; the other way round, a decoded < would be
    // taken for the start of a tag. Only a plain <i> makes a hole. An <i> with attributes is
    // dropped like other tags and its text stays. An unclosed <i> takes the rest of the markup
    // into its hole.
    std::string strOut;
    for (std::size_t i = 0; i < strMarkup.size();)
    {
        if (strMarkup.compare(i, 3, "<i>") == 0)
        {
            const std::size_t nEnd = strMarkup.find("</i>", i);
            strOut += kHole;
            i = nEnd == std::string::npos ? strMarkup.size() : nEnd + 4;
        }
        else if (strMarkup[i] == '<')
        {
            const std::size_t nEnd = strMarkup.find('>', i);
            i = nEnd == std::string::npos ? strMarkup.size() : nEnd + 1;
        }
        else
            strOut += strMarkup[i++];
    }
    return CollapseBlanks(DecodeEntities(strOut));
}

// The <code> entries of the first cell of each row in the section Messages.
std::vector<std::string> PageEntries(const std::string& strPage)
{
    // Both anchors must be on the page in exactly this spelling. Without one the list stays empty,
    // which SourcesAreReadAsExpected reports on its own, and each lookup on the page fails as
    // well.
    std::vector<std::string> entries;
    const std::size_t nStart = strPage.find("<a name=\"messages\">");
    const std::size_t nEnd = strPage.find("<a name=\"outputs\">");
    if (nStart == std::string::npos || nEnd == std::string::npos)
        return entries;
    const std::string strSection = strPage.substr(nStart, nEnd - nStart);
    for (std::size_t nRow = strSection.find("<tr>"); nRow != std::string::npos; nRow = strSection.find("<tr>", nRow + 1))
    {
        const std::size_t nCell = strSection.find("<td>", nRow);
        const std::size_t nNextRow = strSection.find("<tr>", nRow + 1);
        // For the last row nNextRow is npos, which is larger than any position found, so its cell
        // is accepted. In a row without <td> the search runs on into a later row, and the
        // comparison catches that.
        if (nCell == std::string::npos || nCell > nNextRow)
            continue;   // a header row
        const std::size_t nCellEnd = strSection.find("</td>", nCell);
        const std::string strCell = strSection.substr(nCell, nCellEnd - nCell);
        // A cell may hold several messages, each in its own <code>. The row's later cells are left
        // out because a <code> in an explanation is no message entry. The 6 is the length of the
        // opening tag.
        for (std::size_t nCode = strCell.find("<code>"); nCode != std::string::npos;
             nCode = strCell.find("<code>", nCode + 1))
        {
            const std::size_t nCodeEnd = strCell.find("</code>", nCode);
            entries.push_back(EntryText(strCell.substr(nCode + 6, nCodeEnd - nCode - 6)));
        }
    }
    return entries;
}

// ---- manual pages ---------------------------------------------------------

std::string RoffEscapes(const std::string& strLine)
{
    // Handles one line at a time. Quotation marks written as \(lq and \(rq become plain ones, so
    // they compare equal to those in the program's messages; other two-letter names vanish. A
    // backslash that ends the line has nothing to escape and is kept.
    std::string strOut;
    for (std::size_t i = 0; i < strLine.size(); ++i)
    {
        if (strLine[i] != '\\' || i + 1 >= strLine.size())
        {
            strOut += strLine[i];
            continue;
        }
        const char e = strLine[++i];
        if (e == '-' || e == ' ')
            strOut += e == '-' ? '-' : ' ';
        else if (e == 'e')
            strOut += '\\';
        else if (e == 'f')
            ++i;   // a font change
        else if (e == '(')
        {
            const std::string strName = strLine.substr(i + 1, 2);
            strOut += strName == "lq" || strName == "rq" ? "\"" : "";
            i += 2;
        }
        // \& and \c add nothing.
    }
    return strOut;
}

// A manual page as the text a reader sees, on one line.
std::string ManText(const std::string& strRoff)
{
    // Lines with these macros carry text to be read. Any other line that starts with a dot, or one
    // of these without arguments, counts as a blank and its arguments are lost, so a message
    // written there is not found.
    static const std::set<std::string> kFontMacros = {"B", "I", "R", "BI", "IB", "BR", "RB", "IR", "RI", "SH", "SS"};
    std::string strOut;
    bool bJoin = false;
    for (std::size_t nStart = 0; nStart < strRoff.size();)
    {
        std::size_t nEnd = strRoff.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = strRoff.size();
        std::string strLine = strRoff.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        std::string strText = strLine;
        if (!strLine.empty() && strLine[0] == '.')
        {
            const std::size_t nSpace = strLine.find(' ');
            const std::string strMacro = strLine.substr(1, nSpace == std::string::npos ? std::string::npos : nSpace - 1);
            if (!kFontMacros.count(strMacro) || nSpace == std::string::npos)
            {
                strOut += ' ';
                bJoin = false;
                continue;
            }
            // The arguments, without their quotes; the alternating macros
            // join them, .B, .I and the headings keep the blanks.
            const bool bAlternating = strMacro.size() == 2 && strMacro != "SH" && strMacro != "SS";
            std::vector<std::string> arguments;
            const std::string strArguments = strLine.substr(nSpace + 1);
            for (std::size_t i = 0; i < strArguments.size();)
            {
                if (strArguments[i] == ' ')
                {
                    ++i;
                    continue;
                }
                std::string strArgument;
                if (strArguments[i] == '"')
                {
                    const std::size_t nQuote = strArguments.find('"', i + 1);
                    // Blanks inside the quotes are kept. When the closing quote is missing, the
                    // argument runs to the end of the line.
                    strArgument = strArguments.substr(i + 1, nQuote - i - 1);
                    i = nQuote == std::string::npos ? strArguments.size() : nQuote + 1;
                }
                else
                {
                    const std::size_t nBlank = strArguments.find(' ', i);
                    strArgument = strArguments.substr(i, nBlank == std::string::npos ? std::string::npos : nBlank - i);
                    i = nBlank == std::string::npos ? strArguments.size() : nBlank;
                }
                arguments.push_back(strArgument);
            }
            strText.clear();
            for (std::size_t i = 0; i < arguments.size(); ++i)
                strText += (i > 0 && !bAlternating ? " " : "") + arguments[i];
        }
        // A line end counts as a blank unless the line before ended in \c. The surplus blanks this
        // makes at the start and around macros go in the final CollapseBlanks.
        if (!bJoin)
            strOut += ' ';
        // Has to look at strText before RoffEscapes, which removes the \c.
        bJoin = strText.size() >= 2 && strText.compare(strText.size() - 2, 2, "\\c") == 0;
        strOut += RoffEscapes(strText);
    }
    return CollapseBlanks(strOut);
}

// ---- what the program shows ----------------------------------------------

struct SMessage
{
    // Compared as a format, so its percent placeholders can stand for text of the page.
    std::string strFormat;
    std::string strWhere;   // the source it comes from
};

std::vector<SMessage> TranslateMessages()
{
    // The reader's three files are named one by one, since a grammar and a scanner are among them;
    // another reader source with messages has to be added here. Repeated formats are kept, so that
    // a failure names each file that uses the text.
    std::vector<SMessage> messages;
    std::vector<std::string> files = {"reader/Grammar.y", "reader/Scanner.l", "reader/ParseFile.cpp"};
    for (const char* pszFolder : {"assembler", "converter", "translate"})
        for (const std::string& strFile : FilesIn(pszFolder, {"cpp", "h"}))
            files.push_back(strFile);
    for (const std::string& strFile : files)
        for (const std::string& strFormat :
             CallFormats(SourceOf(strFile), {"ReportMessage", "Report", "CheckRange", "CheckTextLength"}))
            messages.push_back({strFormat, strFile});
    return messages;
}

// The two failure texts of each entry of quorvel-cli's kCommands.
std::vector<SMessage> CommandFailures()
{
    // The table is found by its name, and the first { after that opens its initializer, whose
    // nested brackets ClosingBracket counts through. Were the name gone, the result would be empty
    // and the count in SourcesAreReadAsExpected would fail.
    std::vector<SMessage> failures;
    const std::string strSource = SourceOf("cli/main.cpp");
    const std::size_t nTable = strSource.find("kCommands[]");
    const std::size_t nOpen = strSource.find('{', nTable);
    for (const std::string& strLiteral : Literals(strSource, nOpen, ClosingBracket(strSource, nOpen)))
        if (!strLiteral.empty() && std::isupper(static_cast<unsigned char>(strLiteral[0])))
            failures.push_back({strLiteral, "cli/main.cpp kCommands"});
    return failures;
}

// The window's constants that are no box text of their own, and what they are.
const std::map<std::string, std::string> kNotInMessageLists = {
    {"kAppName", "the caption of the boxes"},
    {"kAboutCaption", "the caption of the About box"},
    {"kUsage", "the second line of the usage boxes, which the page describes"},
    {"kSlashUsage", "the same line with the Windows switches, which the page describes"},
    {"kSaveTitle", "the title of the Save As dialog"},
    {"kExtensionCaption", "the caption of the extension box"},
    {"kExtensionWarning", "the extension box, shown in full in the section on file names"},
    {"kErrorCaption", "the caption of the translate boxes"},
    {"kRecoveredFrom", "the second line of the restore box"},
    {"kMoreCopies", "the third line of the restore box, which the page quotes"},
    {"kAskingToSave", "printed on standard error, not in a box"},
    {"kForeignFolder", "a reason beneath the box on copies that cannot be kept"},
    {"kOpenFolder", "a reason beneath the box on copies that cannot be kept"},
    {"kNotKept", "printed on standard error, not in a box"},
    {"kMagic", "the first line of a recovery file"},
    {"kSuffix", "the ending of a recovery file's name"},
    {"kUntitled", "the name of a new document"},
    {"kEditsWouldBeLost", "the second paragraph of the reload box"},
};

std::vector<SConstant> WindowConstants()
{
    // Only .cpp files are read, so a box text defined in a header is not collected. Constants of
    // the same name in different files each get an entry.
    std::vector<SConstant> constants;
    for (const char* pszFolder : {"shell", "platform"})
        for (const std::string& strFile : FilesIn(pszFolder, {"cpp"}))
            for (const SConstant& constant : CharConstants(strFile))
                constants.push_back(constant);
    return constants;
}

// What quorvel-cli prints after "FILE: " besides the system's own reasons:
// the file, the phrase as it stands in that file, the reason as shown.
struct SReason
{
    const char* pszFile;
    // Must equal a whole literal of the file, with any blank at its end, as in "the same file as
    // ". It may be just a fragment of what is shown.
    const char* pszPhrase;
    // Looked up as a format. The general "not a regular file (%s)" is satisfied by an entry for
    // any one kind, such as a FIFO, because %s takes any text; the rows for the single kinds are
    // what demand each of them.
    const char* pszShown;
};
const SReason kReasons[] = {
    {"reader/TextReader.cpp", "the file is too large", "the file is too large"},
    {"reader/ParseFile.cpp", "a word of the source is too long to read", "a word of the source is too long to read"},
    {"assembler/OutputFile.cpp", "the output would replace the source file", "the output would replace the source file"},
    {"assembler/OutputFile.cpp", "the same file as ", "the same file as %s"},
    {"files/FileAccess.cpp", "the file is open in another program", "the file is open in another program"},
    {"files/FileAccess.cpp", "the file is read-only", "the file is read-only"},
    {"files/FileAccess.cpp", "not a regular file (", "not a regular file (%s)"},
    {"files/FileAccess.cpp", "a FIFO", "not a regular file (a FIFO)"},
    {"files/FileAccess.cpp", "a character device", "not a regular file (a character device)"},
    {"files/FileAccess.cpp", "a block device", "not a regular file (a block device)"},
    {"files/FileAccess.cpp", "a socket", "not a regular file (a socket)"},
    {"files/FileAccess.cpp", "a special file", "not a regular file (a special file)"},
};
// Phrases of those files that are no reason.
const std::set<std::string> kNotReasons = {"Line %d: "};

// The language server's notices: the phrases in lsp/Diagnostics.cpp and the
// notice as shown.
struct SNotice
{
    // The literals that are put together around a value. For the size notice they are the text
    // before the number and " MB" after it, while strShown has %d between them.
    std::vector<std::string> phrases;
    std::string strShown;
};
const SNotice kNotices[] = {
    {{"The document is not checked: it is longer than ", " MB"}, "The document is not checked: it is longer than %d MB"},
    {{" more messages are not shown"}, "%d more messages are not shown"},
};

class Messages : public testing::Test
{
protected:
    // The test framework builds a new fixture for each test, so both texts are read afresh every
    // time and no test can depend on what another one did. The tests of suite MessageMatching do
    // without the fixture and need no page.
    const std::vector<std::string> m_PageEntries =
        PageEntries(ReadFileBytes(kSourceDir + "/shell/resources/help/index.html"));
    const std::string m_strCliManual = ManText(ReadFileBytes(kSourceDir + "/docs/man/quorvel-cli.1"));

    void ExpectOnPage(const std::string& strFormat, const std::string& strWhere) const
    {
        // One fitting entry is enough, and one entry may serve several formats. The failure is not
        // fatal, so a single run lists every text that is missing and not just the first.
        for (const std::string& strEntry : m_PageEntries)
            if (MatchesWhole(strFormat, strEntry))
                return;
        ADD_FAILURE() << "'" << strFormat << "' (" << strWhere
                      << ") is in none of the help page's message lists";
    }

    void ExpectInCliManual(const std::string& strFormat, const std::string& strWhere) const
    {
        // The message may stand in the middle of a sentence. A %d is met there by a number or by a
        // name in capitals, such as the N that .I N leaves in the text.
        EXPECT_TRUE(OccursIn(strFormat, m_strCliManual))
            << "'" << strFormat << "' (" << strWhere << ") is not in docs/man/quorvel-cli.1";
    }
};

TEST(MessageMatching, PlaceholdersTakeAnItalicSpanOrTextOfTheirKind)
{
    const std::string strHole(1, kHole);
    // The refused cases mark the limits: nine is neither a number nor in capitals, the G in
    // 0001000G is left over after the hexadecimal digits, 'ab' is too long for %c, a hole cannot
    // replace the literal .END, and a full stop too many spoils a whole match.
    const struct { const char* pszFormat; std::string strEntry; bool bMatch; } kCases[] = {
        {"Register %d does not exist", "Register " + strHole + " does not exist", true},
        {"Register %d does not exist", "Register 9 does not exist", true},
        {"Register %d does not exist", "Register nine does not exist", false},
        {"Label exceeds maximum length of %d characters", "Label exceeds maximum length of 255 characters", true},
        {"Expected %d %s, found %d", "Expected 4 hex digits, found " + strHole, true},
        {"Expected %d %s, found %d", "Expected 4 hex digits, found", false},
        {"references location x%08X", "references location x" + strHole, true},
        {"references location x%08X", "references location x0001000G", false},
        {"Unexpected character '%c'", "Unexpected character '" + strHole + "'", true},
        {"Unexpected character '%c'", "Unexpected character 'ab'", false},
        {"Cannot find \"%1\"", "Cannot find \"" + strHole + "\"", true},
        {"Expected .END at end of file", "Expected " + strHole + " at end of file", false},
        {"Expected .END at end of file", "Expected .END at end of file.", false},
    };
    for (const auto& test : kCases)
        EXPECT_EQ(MatchesWhole(test.pszFormat, test.strEntry), test.bMatch) << test.pszFormat;
    // N stands in for %d, and the text before and after the message is ignored, which MatchesWhole
    // would not allow.
    EXPECT_TRUE(OccursIn("%d more messages are not shown", "lists the first N more messages are not shown here"));
}

TEST(MessageMatching, ManualPagesReadAsText)
{
    // .TP leaves a blank, .BI joins its four arguments to "Line N: MESSAGE", and \c ties the comma
    // of the next line to it. The .B line then follows after a blank and keeps the one between its
    // own arguments.
    EXPECT_EQ(ManText(".TP\n.BI \"Line \" N \": \" MESSAGE\\c\n, as it \\(lqis\\(rq\n.B a\\-b c\n"),
              "Line N: MESSAGE, as it \"is\" a-b c");
}

TEST_F(Messages, SourcesAreReadAsExpected)
{
    // A collection that finds nothing would let every check below pass.
    std::set<std::string> formats;
    // A set, because one format may be reported from several places and the check below asks for a
    // count of exactly one.
    for (const SMessage& message : TranslateMessages())
        formats.insert(message.strFormat);
    for (const char* pszKnown : {"Expected .END at end of file", "Invalid label '%s'",
                                 "Instruction references label '%s' that cannot be represented in a %d bit signed PC offset",
                                 "Expected %d %s, found %d", "Pass %d - %d error(s)"})
        EXPECT_EQ(formats.count(pszKnown), 1u) << pszKnown;
    // Repeated texts count too, as CommandFailures does not merge them. The number has to be
    // changed along with the failure texts in kCommands.
    EXPECT_EQ(CommandFailures().size(), 6u);
    bool bFound = false;
    // One constant with a known name and text shows that the folders were listed and that both
    // parts were cut out correctly.
    for (const SConstant& constant : WindowConstants())
        bFound = bFound || (constant.strName == "kAskToSave" && constant.strText == "Save changes to %1?");
    EXPECT_TRUE(bFound);
    EXPECT_FALSE(m_PageEntries.empty());
}

TEST_F(Messages, TranslateMessagesAreOnTheHelpPage)
{
    for (const SMessage& message : TranslateMessages())
        ExpectOnPage(message.strFormat, message.strWhere);
}

TEST_F(Messages, CommandFailuresAreOnTheHelpPageAndInTheManual)
{
    std::set<std::string> failures;
    // insert tells whether the text is new, so a failure text shared by several commands is looked
    // up, and reported if missing, only once.
    for (const SMessage& failure : CommandFailures())
        if (failures.insert(failure.strFormat).second)
        {
            ExpectOnPage(failure.strFormat, failure.strWhere);
            ExpectInCliManual(failure.strFormat, failure.strWhere);
        }
}

TEST_F(Messages, WindowBoxesAreOnTheHelpPage)
{
    std::set<std::string> names;
    for (const SConstant& constant : WindowConstants())
    {
        // The name is noted before the exemption is looked at, since the loop below needs the
        // exempt names as well. An exemption goes by name alone and holds for a constant of that
        // name in any file.
        names.insert(constant.strName);
        if (kNotInMessageLists.count(constant.strName) == 0)
            ExpectOnPage(constant.strText, constant.strFile + " " + constant.strName);
    }
    // The check in the other direction: an exemption whose constant was renamed or removed fails,
    // so it cannot linger and later hide a new box that happens to get the same name.
    for (const auto& [strName, strWhat] : kNotInMessageLists)
        EXPECT_EQ(names.count(strName), 1u) << strName << " (" << strWhat << ") is no longer a constant";
}

TEST_F(Messages, ExtensionBoxIsShownInFull)
{
    // The page is decoded but neither stripped of tags nor collapsed. The warning must therefore
    // stand in it character for character, with the same line breaks and no markup inside.
    const std::string strPage = DecodeEntities(ReadFileBytes(kSourceDir + "/shell/resources/help/index.html"));
    std::string strWarning;
    for (const SConstant& constant : CharConstants("shell/LCDoc.cpp"))
        if (constant.strName == "kExtensionWarning")
            strWarning = constant.strText;
    // Stops the test here, because an empty string is found in any page and the next check would
    // pass without having compared anything.
    ASSERT_NE(strWarning, "");
    EXPECT_NE(strPage.find(strWarning), std::string::npos) << strWarning;
}

TEST_F(Messages, ReasonsAreOnTheHelpPageAndInTheManual)
{
    // Filled by the first loop and used by the second, which thereby visits only files that have
    // at least one entry in kReasons. A reason in a file without an entry is not noticed.
    std::map<std::string, std::set<std::string>> listed;
    for (const SReason& reason : kReasons)
    {
        listed[reason.pszFile].insert(reason.pszPhrase);
        // With npos as the end, the whole file is searched. Literals are compared after decoding
        // and joining, so a phrase split over two adjacent literals in the source must be listed
        // as one.
        const std::vector<std::string> literals = Literals(SourceOf(reason.pszFile), 0, std::string::npos);
        EXPECT_NE(std::find(literals.begin(), literals.end(), reason.pszPhrase), literals.end())
            << "'" << reason.pszPhrase << "' is no longer in " << reason.pszFile;
        ExpectOnPage(reason.pszShown, reason.pszFile);
        ExpectInCliManual(reason.pszShown, reason.pszFile);
    }
    // A phrase (a literal with a blank) that is not listed may be a new reason.
    for (const auto& [strFile, phrases] : listed)
        for (const std::string& strLiteral : Literals(SourceOf(strFile), 0, std::string::npos))
            if (strLiteral.find(' ') != std::string::npos && phrases.count(strLiteral) == 0 &&
                kNotReasons.count(strLiteral) == 0)
            {
                ADD_FAILURE() << "'" << strLiteral << "' in " << strFile << " is not in kReasons";
            }
}

TEST_F(Messages, LanguageServerNoticesAreOnTheHelpPageAndInTheManual)
{
    // Unlike the test for reasons, this one does not look for unlisted phrases in the file, so a
    // new notice is checked only once it has been added to kNotices.
    const std::vector<std::string> literals = Literals(SourceOf("lsp/Diagnostics.cpp"), 0, std::string::npos);
    for (const SNotice& notice : kNotices)
    {
        for (const std::string& strPhrase : notice.phrases)
            EXPECT_NE(std::find(literals.begin(), literals.end(), strPhrase), literals.end())
                << "'" << strPhrase << "' is no longer in lsp/Diagnostics.cpp";
        ExpectOnPage(notice.strShown, "lsp/Diagnostics.cpp");
        ExpectInCliManual(notice.strShown, "lsp/Diagnostics.cpp");
    }
}
} // namespace
