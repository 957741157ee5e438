#include "Features.h"

#include "InstructionTable.h"
#include "assembler/Assembler.h"
#include "converter/RowRules.h"
#include "reader/LineScanner.h"
#include "sink/MessageSink.h"
#include "translate/TranslateFlows.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

using nlohmann::json;

namespace
{
// The longest label the reader accepts.
constexpr std::size_t kMaxLabelLength = 255;
// A statement's hover lists this many of its words at most.
constexpr int kMaxHoverWords = 16;

// Protocol kinds, by their numbers in the protocol.
enum : int
{
    kCompletionFunction = 3,
    kCompletionVariable = 6,
    kCompletionValue = 12,
    kCompletionKeyword = 14,
    kSymbolFunction = 12,
    kSymbolVariable = 13,
    kSymbolConstant = 14,
    kSymbolString = 15,
    kSymbolArray = 18,
};

// Semantic token types, in the legend's order, by the scanner's classes.
struct SSemanticType
{
    ETokenClass eClass;
    const char* pszType;
};
const SSemanticType kSemanticTypes[] = {
    {ETokenClass::opcode, "keyword"},       {ETokenClass::trapAlias, "function"},
    {ETokenClass::directive, "macro"},      {ETokenClass::registerName, "parameter"},
    {ETokenClass::number, "number"},        {ETokenClass::string, "string"},
    {ETokenClass::label, "variable"},       {ETokenClass::punctuation, "operator"},
    {ETokenClass::comment, "comment"},
};
// A label's definition carries this modifier (bit 0).
const char* const kDeclarationModifier = "declaration";

int SemanticTypeOf(ETokenClass eClass)
{
    for (std::size_t i = 0; i < sizeof kSemanticTypes / sizeof kSemanticTypes[0]; ++i)
        if (kSemanticTypes[i].eClass == eClass)
            return static_cast<int>(i);
    return -1;
}

// One line as the assembler counts lines (line feeds only): its 1-based
// number and its bytes [nBegin, nEnd) without the line feed.
struct SAssemblerLine
{
    int nLine;
    std::size_t nBegin;
    std::size_t nEnd;
};

// Calls visit(line) for the lines of the text in order, until it returns false.
template <typename Visit>
void ForEachAssemblerLine(const std::string& strText, Visit visit)
{
    const char* const pText = strText.data();
    const std::size_t nSize = strText.size();
    std::size_t nBegin = 0;
    for (int nLine = 1;; ++nLine)
    {
        const void* pFeed = std::memchr(pText + nBegin, '\n', nSize - nBegin);
        const std::size_t nEnd =
            pFeed ? static_cast<std::size_t>(static_cast<const char*>(pFeed) - pText) : nSize;
        if (!visit(SAssemblerLine{nLine, nBegin, nEnd}) || pFeed == nullptr)
            return;
        nBegin = nEnd + 1;
    }
}

// The assembler's line that holds the byte offset.
SAssemblerLine AssemblerLineAt(const std::string& strText, std::size_t nOffset)
{
    nOffset = std::min(nOffset, strText.size());
    std::size_t nBegin = nOffset;
    while (nBegin > 0 && strText[nBegin - 1] != '\n')
        --nBegin;
    const std::size_t nFeed = strText.find('\n', nOffset);
    const std::size_t nEnd = nFeed == std::string::npos ? strText.size() : nFeed;
    const int nLine = 1 + static_cast<int>(std::count(strText.begin(), strText.begin() + static_cast<std::ptrdiff_t>(nBegin), '\n'));
    return {nLine, nBegin, nEnd};
}

// Turns byte offsets into protocol positions, walking forward through the
// text, so that a whole document of tokens costs one pass however long its
// lines are. Offsets must not decrease (an earlier one is still answered,
// from the start of its line).
class CPositionWalker
{
public:
    explicit CPositionWalker(const CLspDocument& document) : m_Document(document) {}

    SLspPosition At(std::size_t nOffset)
    {
        while (m_nLine + 1 < m_Document.LineCount() && m_Document.LineBegin(m_nLine + 1) <= nOffset)
        {
            ++m_nLine;
            m_nAt = m_Document.LineBegin(m_nLine);
            m_nUnits = 0;
        }
        if (nOffset < m_nAt)
        {
            if (nOffset < m_Document.LineBegin(m_nLine))
                return m_Document.PositionOf(nOffset);
            m_nAt = m_Document.LineBegin(m_nLine);
            m_nUnits = 0;
        }
        const std::size_t nEnd = m_Document.LineEnd(m_nLine);
        const std::size_t nTarget = std::min(nOffset, nEnd);
        while (m_nAt < nTarget)
        {
            const SCodePoint point = CodePointAt(m_Document.Text(), m_nAt, nEnd);
            m_nAt += point.nBytes;
            m_nUnits += point.nUnits;
        }
        return {m_nLine, m_nUnits};
    }

    // The end of the protocol line the last position was on.
    std::size_t LineEnd() const { return m_Document.LineEnd(m_nLine); }
    std::size_t NextLineBegin() const { return m_Document.LineBegin(m_nLine + 1); }

private:
    const CLspDocument& m_Document;
    int m_nLine = 0;
    std::size_t m_nAt = 0;
    int m_nUnits = 0;
};

// Objects are built member by member: a braced list would copy every
// member once more, which shows on answers of a hundred thousand entries.
json Object()
{
    return json(json::value_t::object);
}

void Set(json& object, const char* pszKey, json value)
{
    object.get_ref<json::object_t&>().emplace(pszKey, std::move(value));
}

json PositionJson(const SLspPosition& position)
{
    json object = Object();
    Set(object, "line", position.nLine);
    Set(object, "character", position.nCharacter);
    return object;
}

json RangeJson(const SLspPosition& start, const SLspPosition& end)
{
    json object = Object();
    Set(object, "start", PositionJson(start));
    Set(object, "end", PositionJson(end));
    return object;
}

json RangeJson(CPositionWalker& walker, std::size_t nBegin, std::size_t nEnd)
{
    const SLspPosition start = walker.At(nBegin);
    return RangeJson(start, walker.At(nEnd));
}

json LocationJson(const CLspDocument& document, json range)
{
    json object = Object();
    Set(object, "uri", document.Uri());
    Set(object, "range", std::move(range));
    return object;
}

// A label token's name: its text without the colon that may end it.
std::string_view LabelName(const std::string& strText, std::size_t nLineBegin, const SLineToken& token)
{
    std::string_view name(strText.data() + nLineBegin + token.nStart, token.nLength);
    if (!name.empty() && name.back() == ':')
        name.remove_suffix(1);
    return name;
}

// One place where a label is written: a definition (the first token of its
// line) or an operand.
struct SLabelPlace
{
    std::size_t nBegin; // byte offset in the text
    std::size_t nLength;
    int nLine;          // the assembler's line
    bool bDefinition;
};

// Every place of the label, in the order of the text. Only lines that hold
// the name's bytes are scanned.
std::vector<SLabelPlace> FindLabelPlaces(const CLspDocument& document, std::string_view name)
{
    std::vector<SLabelPlace> places;
    const std::string& strText = document.Text();
    std::vector<SLineToken> tokens;
    ForEachAssemblerLine(strText, [&](const SAssemblerLine& line) {
        const std::string_view bytes(strText.data() + line.nBegin, line.nEnd - line.nBegin);
        if (name.empty() || bytes.find(name) == std::string_view::npos)
            return true;
        ScanLine(bytes.data(), bytes.size(), tokens);
        for (std::size_t i = 0; i < tokens.size(); ++i)
            if (tokens[i].eClass == ETokenClass::label && LabelName(strText, line.nBegin, tokens[i]) == name)
                places.push_back({line.nBegin + tokens[i].nStart, name.size(), line.nLine, i == 0});
        return true;
    });
    return places;
}

// The first two words' tokens of a line, for the requests that look only
// there (is there a label, what statement follows it). The scan stops at the
// blank, tab, comma or semicolon after the second word: a token that starts
// with a letter, a dot or an underscore never reaches across one, and ends
// there as it would within the whole line. A line that starts otherwise
// has no label or keyword first and gives no tokens, except those few
// starts (a quote, a carriage return...) that are scanned whole.
void ScanLineStart(const std::string& strText, const SAssemblerLine& line, std::vector<SLineToken>& tokens)
{
    const char* const p = strText.data() + line.nBegin;
    const std::size_t n = line.nEnd - line.nBegin;
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    auto isWordStart = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
    };
    std::size_t i = 0;
    while (i < n && isBlank(p[i]))
        ++i;
    if (i == n || !isWordStart(p[i]))
    {
        if (i < n && (p[i] == '"' || p[i] == '\r' || p[i] == '\v' || p[i] == '\f'))
            ScanLine(p, n, tokens);
        else
            tokens.clear();
        return;
    }
    auto wordEnd = [&](std::size_t j) {
        while (j < n && !isBlank(p[j]) && p[j] != ',' && p[j] != ';')
            ++j;
        return j;
    };
    std::size_t nCut = wordEnd(i);
    std::size_t j = nCut;
    while (j < n && isBlank(p[j]))
        ++j;
    if (j < n && isWordStart(p[j]))
        nCut = wordEnd(j);
    ScanLine(p, nCut, tokens);
}

// A label's definition and the kind of statement it names.
struct SLabelDefinition
{
    std::string_view name;
    std::size_t nBegin;
    int nLine;
    std::size_t nLineBegin;
    std::size_t nLineEnd;
    int nSymbolKind;
};

// Whether a keyword is the one given in lower case, in any letter case.
bool SameLetters(std::string_view word, const char* pszLower)
{
    if (word.size() != std::strlen(pszLower))
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if ((word[i] | 0x20) != pszLower[i])
            return false;
    return true;
}

int SymbolKindOf(const std::string_view word)
{
    if (SameLetters(word, ".fill"))
        return kSymbolVariable;
    if (SameLetters(word, ".stringz"))
        return kSymbolString;
    if (SameLetters(word, ".blkw"))
        return kSymbolArray;
    if (SameLetters(word, ".orig") || SameLetters(word, ".end"))
        return kSymbolConstant;
    return kSymbolFunction;
}

// Every label definition of the document in the order of the text; each
// takes its kind from the statement that follows it (on its line or a
// later one): code, a word, a string or a block.
std::vector<SLabelDefinition> FindLabelDefinitions(const CLspDocument& document)
{
    std::vector<SLabelDefinition> definitions;
    const std::string& strText = document.Text();
    std::vector<SLineToken> tokens;
    std::size_t nPending = 0; // the first definition still without a statement
    ForEachAssemblerLine(strText, [&](const SAssemblerLine& line) {
        ScanLineStart(strText, line, tokens);
        for (std::size_t i = 0; i < tokens.size(); ++i)
        {
            const SLineToken& token = tokens[i];
            if (i == 0 && token.eClass == ETokenClass::label)
            {
                const std::string_view name = LabelName(strText, line.nBegin, token);
                definitions.push_back({name, line.nBegin + token.nStart, line.nLine, line.nBegin,
                                       line.nEnd, kSymbolConstant});
            }
            else if (token.eClass == ETokenClass::opcode || token.eClass == ETokenClass::trapAlias ||
                     token.eClass == ETokenClass::directive)
            {
                const int nKind = SymbolKindOf(
                    std::string_view(strText.data() + line.nBegin + token.nStart, token.nLength));
                for (; nPending < definitions.size(); ++nPending)
                    definitions[nPending].nSymbolKind = nKind;
                break;
            }
        }
        return true;
    });
    return definitions;
}

// The token at a position, with its line; the token that ends at the
// position counts when none covers it (the caret just after a word).
struct SCursor
{
    SAssemblerLine line;
    std::vector<SLineToken> tokens;
    int nToken = -1;

    const SLineToken* Token() const { return nToken < 0 ? nullptr : &tokens[static_cast<std::size_t>(nToken)]; }
};

SCursor CursorAt(const CLspDocument& document, const SLspPosition& position)
{
    SCursor cursor;
    const std::string& strText = document.Text();
    const std::size_t nOffset = document.OffsetOf(position);
    cursor.line = AssemblerLineAt(strText, nOffset);
    ScanLine(strText.data() + cursor.line.nBegin, cursor.line.nEnd - cursor.line.nBegin, cursor.tokens);
    const std::size_t nColumn = nOffset - cursor.line.nBegin;
    for (std::size_t i = 0; i < cursor.tokens.size(); ++i)
    {
        const SLineToken& token = cursor.tokens[i];
        if (token.nStart <= nColumn && nColumn < token.nStart + token.nLength)
        {
            cursor.nToken = static_cast<int>(i);
            return cursor;
        }
        if (token.nStart + token.nLength == nColumn && token.eClass != ETokenClass::punctuation)
            cursor.nToken = static_cast<int>(i);
    }
    return cursor;
}

// The label under the position: its name, and its bytes without the colon.
struct SLabelAt
{
    std::string_view name;
    std::size_t nBegin = 0;
};

bool LabelAt(const CLspDocument& document, const SLspPosition& position, SLabelAt& label)
{
    if (document.Kind() != EDocumentKind::source)
        return false;
    const SCursor cursor = CursorAt(document, position);
    const SLineToken* pToken = cursor.Token();
    if (pToken == nullptr || pToken->eClass != ETokenClass::label)
        return false;
    label.name = LabelName(document.Text(), cursor.line.nBegin, *pToken);
    label.nBegin = cursor.line.nBegin + pToken->nStart;
    return true;
}

// A check target that keeps nothing of the messages: only the assembler
// it leaves behind is wanted.
class CQuietTarget : public CTranslateTarget
{
protected:
    void AppendMessage(int, const std::string&) override {}
};

struct SAssembly
{
    int nErrors = 0;
    std::unique_ptr<CAssembler> pAssembler;
};

SAssembly Assemble(const CLspDocument& document)
{
    SAssembly assembly;
    CQuietTarget target;
    const std::string& strText = document.Text();
    assembly.nErrors = CheckSource(target, document.Uri(), strText.data(), strText.size(), assembly.pAssembler);
    return assembly;
}

std::string Hex(unsigned nValue, int nDigits)
{
    char sz[16];
    std::snprintf(sz, sizeof sz, "x%0*X", nDigits, nValue);
    return sz;
}

std::string Bits(std::uint32_t nValue, int nBits)
{
    std::string str;
    for (int i = nBits - 1; i >= 0; --i)
        str += (nValue >> i) & 1 ? '1' : '0';
    return str;
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// The value the scanner gives a number token: decimal as written (modulo
// 2^32), hexadecimal and base-2 folded at bit 15 before the sign applies.
std::int32_t NumberValue(std::string_view text)
{
    std::uint32_t nBase = 10;
    std::size_t nPrefix = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] | 0x20) == 'x')
        nBase = 16, nPrefix = 2;
    else if ((text[0] | 0x20) == 'x' || text[0] == '$')
        nBase = 16, nPrefix = 1;
    else if ((text[0] | 0x20) == 'b' || text[0] == '%')
        nBase = 2, nPrefix = 1;
    else if (text[0] == '#')
        nPrefix = 1;
    text.remove_prefix(nPrefix);
    const bool bNegative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    std::uint32_t nValue = 0;
    for (const char c : text)
        nValue = nValue * nBase + static_cast<std::uint32_t>(DigitValue(c));
    if (nBase != 10 && (nValue & 0x8000u))
        nValue -= 65536u;
    return static_cast<std::int32_t>(bNegative ? 0u - nValue : nValue);
}

std::string NumberHover(std::string_view text)
{
    const std::int32_t nValue = NumberValue(text);
    std::string str = "`" + std::string(text) + "` = **" + std::to_string(nValue) + "**\n\n";
    if (nValue >= -32768 && nValue <= 65535)
    {
        const unsigned nWord = static_cast<unsigned>(nValue) & 0xFFFFu;
        str += "decimal " + std::to_string(nValue);
        if (nValue < 0)
            str += " (unsigned " + std::to_string(nWord) + ")";
        else if (nValue > 32767)
            str += " (signed " + std::to_string(static_cast<int>(nWord) - 65536) + ")";
        str += " · hexadecimal " + Hex(nWord, 4) + " · binary " + Bits(nWord, 16);
    }
    else
    {
        const auto nBits = static_cast<std::uint32_t>(nValue);
        str += "decimal " + std::to_string(nValue) + " · hexadecimal " + Hex(nBits, 8) +
               " · binary " + Bits(nBits, 32) + " (more than 16 bits)";
    }
    return str;
}

std::string InstructionHover(std::string_view word)
{
    std::string strWord(word);
    for (char& c : strWord)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    std::string str;
    for (const SInstructionHelp* pRow : FindInstructionHelp(word))
    {
        if (!str.empty())
            str += "\n\n";
        switch (pRow->eTable)
        {
        case EHelpTable::instructions:
            str += "`" + strWord + " " + pRow->pszOperands + "` — `" + pRow->pszEncoding + "`  \n" +
                   pRow->pszMeaning + " (" + pRow->pszExample + ")";
            break;
        case EHelpTable::directives:
            str += "`" + strWord + " " + pRow->pszOperands + "`  \n" + pRow->pszMeaning;
            break;
        case EHelpTable::trapAliases:
            str += "`" + strWord + "` = `" + pRow->pszOperands + "` — " + pRow->pszEncoding + "  \n" +
                   pRow->pszMeaning;
            break;
        }
    }
    return str;
}

std::string LabelHover(const CLspDocument& document, std::string_view name, const SAssembly& assembly)
{
    const std::string strName = "**" + std::string(name) + "**";
    int nLine = 0;
    for (const SLabelPlace& place : FindLabelPlaces(document, name))
        if (place.bDefinition)
        {
            nLine = place.nLine;
            break;
        }
    if (nLine == 0)
        return strName + ": not defined in this document";
    std::string str = strName + ": label";
    const int nAddress = assembly.pAssembler ? assembly.pAssembler->LookupLabel(name) : -1;
    if (nAddress >= 0)
        str += " at " + Hex(static_cast<unsigned>(nAddress), 4);
    return str + ", defined on line " + std::to_string(nLine);
}

// Where the statement that starts on the line stands among the assembler's
// statements of a program without errors: they are its statements in the
// order of the text, each begun by its opcode, trap alias or directive, but
// for END and the blocks of no words, which keep no record. (The statement's
// own line number will not do: the reader gives it the line where the
// statement ended, which is the next line's when it had to look ahead.)
// -1 when no statement starts on the line, -2 for a block of no words.
long long StatementIndexOfLine(const CLspDocument& document, int nWantedLine)
{
    const std::string& strText = document.Text();
    std::vector<SLineToken> tokens;
    long long nIndex = 0;
    long long nFound = -1;
    ForEachAssemblerLine(strText, [&](const SAssemblerLine& line) {
        ScanLine(strText.data() + line.nBegin, line.nEnd - line.nBegin, tokens);
        for (std::size_t i = 0; i < tokens.size(); ++i)
        {
            const SLineToken& token = tokens[i];
            if (token.eClass != ETokenClass::opcode && token.eClass != ETokenClass::trapAlias &&
                token.eClass != ETokenClass::directive)
                continue;
            const std::string_view word(strText.data() + line.nBegin + token.nStart, token.nLength);
            if (SameLetters(word, ".end"))
                return false;
            const bool bNoWords = SameLetters(word, ".blkw") && i + 1 < tokens.size() &&
                                  tokens[i + 1].eClass == ETokenClass::number &&
                                  (NumberValue(std::string_view(strText.data() + line.nBegin + tokens[i + 1].nStart,
                                                                tokens[i + 1].nLength)) & 0xFFFF) == 0;
            if (line.nLine == nWantedLine)
            {
                nFound = bNoWords ? -2 : nIndex;
                return false;
            }
            if (!bNoWords)
                ++nIndex;
        }
        return line.nLine < nWantedLine;
    });
    return nFound;
}

// The statement of the line with its address and words as the listing
// shows them; empty when the line has none.
std::string StatementHover(const CLspDocument& document, const SAssembly& assembly, int nLine)
{
    if (assembly.pAssembler == nullptr || assembly.nErrors != 0)
        return std::string();
    const long long nIndex = StatementIndexOfLine(document, nLine);
    if (nIndex == -2)
        return "A block of no words";
    const std::deque<CInstruction>& statements = assembly.pAssembler->GetStatements();
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= statements.size())
        return std::string();
    // The assembler is this request's own: building the words it caches
    // changes nothing another request sees.
    CInstruction& statement = const_cast<CInstruction&>(statements[static_cast<std::size_t>(nIndex)]);
    statement.Encode();
    const int nSize = statement.GetSize();
    std::string str = "```\n";
    for (int i = 0; i < nSize && i < kMaxHoverWords; ++i)
    {
        const unsigned nWord = statement.GetWord(i);
        const unsigned nAddress = statement.m_nAddress < 0 ? 0u : static_cast<unsigned>(statement.m_nAddress + i);
        char sz[32];
        std::snprintf(sz, sizeof sz, "(%04X) %04X  ", nAddress & 0xFFFFu, nWord);
        str += sz + Bits(nWord, 16) + "\n";
    }
    str += "```";
    if (nSize > kMaxHoverWords)
        str += "\nand " + std::to_string(nSize - kMaxHoverWords) + " more words";
    return str;
}

bool IsLabelName(const std::string& strName)
{
    if (strName.empty() || strName.size() > kMaxLabelLength || strName.back() == ':')
        return false;
    std::vector<SLineToken> tokens;
    ScanLine(strName.data(), strName.size(), tokens);
    return tokens.size() == 1 && tokens[0].eClass == ETokenClass::label && tokens[0].nStart == 0 &&
           tokens[0].nLength == strName.size();
}

json CompletionItem(const std::string& strLabel, int nKind, const std::string& strDetail,
                    const std::string& strDocumentation, const json& range)
{
    json item = Object();
    Set(item, "label", strLabel);
    Set(item, "kind", nKind);
    if (!range.is_null())
    {
        json edit = Object();
        Set(edit, "range", range);
        Set(edit, "newText", strLabel);
        Set(item, "textEdit", std::move(edit));
    }
    if (!strDetail.empty())
        Set(item, "detail", strDetail);
    if (!strDocumentation.empty())
        Set(item, "documentation", strDocumentation);
    return item;
}

// The colouring of a rows document: digits before the comment, and the
// comment from its semicolon.
void ScanRowsLine(const std::string& strText, std::size_t nBegin, std::size_t nEnd, int nBase,
                  std::vector<SLineToken>& tokens)
{
    tokens.clear();
    auto isDigit = [&](char c) { return RowByteClass(c, nBase) == ERowByte::digit; };
    for (std::size_t i = nBegin; i < nEnd;)
    {
        if (strText[i] == ';')
        {
            tokens.push_back({ETokenClass::comment, i - nBegin, nEnd - i});
            return;
        }
        if (!isDigit(strText[i]))
        {
            ++i;
            continue;
        }
        const std::size_t nStart = i;
        while (i < nEnd && isDigit(strText[i]))
            ++i;
        tokens.push_back({ETokenClass::number, nStart - nBegin, i - nStart});
    }
}
} // namespace

json ServerCapabilitiesFeatures()
{
    json types = json::array();
    for (const SSemanticType& type : kSemanticTypes)
        types.push_back(type.pszType);
    return {
        {"hoverProvider", true},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"renameProvider", {{"prepareProvider", true}}},
        {"documentSymbolProvider", true},
        {"completionProvider", {{"triggerCharacters", {"."}}}},
        {"semanticTokensProvider",
         {{"legend", {{"tokenTypes", types}, {"tokenModifiers", {kDeclarationModifier}}}}, {"full", true}}},
    };
}

json Hover(const CLspDocument& document, const SLspPosition& position)
{
    if (document.Kind() != EDocumentKind::source)
        return nullptr;
    const SCursor cursor = CursorAt(document, position);
    const bool bStatementLine = std::any_of(cursor.tokens.begin(), cursor.tokens.end(),
                                            [](const SLineToken& token) { return token.eClass != ETokenClass::comment; });
    if (!bStatementLine)
        return nullptr;
    const std::string& strText = document.Text();
    const SAssembly assembly = Assemble(document);
    std::string strValue;
    const SLineToken* pToken = cursor.Token();
    if (pToken != nullptr)
    {
        const std::string_view text(strText.data() + cursor.line.nBegin + pToken->nStart, pToken->nLength);
        switch (pToken->eClass)
        {
        case ETokenClass::opcode:
        case ETokenClass::trapAlias:
        case ETokenClass::directive:
            strValue = InstructionHover(text);
            break;
        case ETokenClass::number:
            strValue = NumberHover(text);
            break;
        case ETokenClass::label:
            strValue = LabelHover(document, LabelName(strText, cursor.line.nBegin, *pToken), assembly);
            break;
        default:
            break;
        }
    }
    const std::string strStatement = StatementHover(document, assembly, cursor.line.nLine);
    if (!strStatement.empty())
        strValue += (strValue.empty() ? "" : "\n\n") + strStatement;
    if (strValue.empty())
        return nullptr;
    json hover = {{"contents", {{"kind", "markdown"}, {"value", strValue}}}};
    if (pToken != nullptr && pToken->eClass != ETokenClass::comment)
    {
        CPositionWalker walker(document);
        std::size_t nLength = pToken->nLength;
        if (pToken->eClass == ETokenClass::label)
            nLength = LabelName(strText, cursor.line.nBegin, *pToken).size();
        const std::size_t nBegin = cursor.line.nBegin + pToken->nStart;
        hover["range"] = RangeJson(walker, nBegin, nBegin + nLength);
    }
    return hover;
}

json Definition(const CLspDocument& document, const SLspPosition& position)
{
    SLabelAt label;
    if (!LabelAt(document, position, label))
        return nullptr;
    for (const SLabelPlace& place : FindLabelPlaces(document, label.name))
        if (place.bDefinition)
        {
            CPositionWalker walker(document);
            return LocationJson(document, RangeJson(walker, place.nBegin, place.nBegin + place.nLength));
        }
    return nullptr;
}

json References(const CLspDocument& document, const SLspPosition& position, bool bIncludeDeclaration)
{
    json locations = json::array();
    SLabelAt label;
    if (!LabelAt(document, position, label))
        return locations;
    CPositionWalker walker(document);
    for (const SLabelPlace& place : FindLabelPlaces(document, label.name))
        if (bIncludeDeclaration || !place.bDefinition)
            locations.push_back(LocationJson(document, RangeJson(walker, place.nBegin, place.nBegin + place.nLength)));
    return locations;
}

json PrepareRename(const CLspDocument& document, const SLspPosition& position)
{
    SLabelAt label;
    if (!LabelAt(document, position, label))
        return nullptr;
    CPositionWalker walker(document);
    return RangeJson(walker, label.nBegin, label.nBegin + label.name.size());
}

json Rename(const CLspDocument& document, const SLspPosition& position, const std::string& strNewName,
            std::string& strError)
{
    strError.clear();
    SLabelAt label;
    if (!LabelAt(document, position, label))
    {
        strError = "There is no label here to rename";
        return nullptr;
    }
    if (!IsLabelName(strNewName))
    {
        strError = "'" + strNewName + "' is not a valid label";
        return nullptr;
    }
    json edits = json::array();
    if (strNewName != label.name)
    {
        // A name only used so far would make those uses name this label.
        const std::vector<SLabelPlace> taken = FindLabelPlaces(document, strNewName);
        if (!taken.empty())
        {
            const bool bDefined = std::any_of(taken.begin(), taken.end(),
                                              [](const SLabelPlace& place) { return place.bDefinition; });
            strError = "'" + strNewName + "' is already " +
                       (bDefined ? "a label of this document" : "used in this document");
            return nullptr;
        }
        CPositionWalker walker(document);
        for (const SLabelPlace& place : FindLabelPlaces(document, label.name))
            {
            json edit = Object();
            Set(edit, "range", RangeJson(walker, place.nBegin, place.nBegin + place.nLength));
            Set(edit, "newText", strNewName);
            edits.push_back(std::move(edit));
        }
    }
    return {{"changes", {{document.Uri(), edits}}}};
}

json DocumentSymbols(const CLspDocument& document)
{
    json symbols = json::array();
    if (document.Kind() != EDocumentKind::source)
        return symbols;
    const std::vector<SLabelDefinition> definitions = FindLabelDefinitions(document);
    if (definitions.empty())
        return symbols;
    const SAssembly assembly = Assemble(document);
    CPositionWalker walker(document);
    for (const SLabelDefinition& definition : definitions)
    {
        json symbol = Object();
        Set(symbol, "name", std::string(definition.name));
        Set(symbol, "kind", definition.nSymbolKind);
        const int nAddress = assembly.pAssembler ? assembly.pAssembler->LookupLabel(definition.name) : -1;
        if (nAddress >= 0)
            Set(symbol, "detail", Hex(static_cast<unsigned>(nAddress), 4));
        const SLspPosition lineStart = walker.At(definition.nLineBegin);
        const SLspPosition nameStart = walker.At(definition.nBegin);
        const SLspPosition nameEnd = walker.At(definition.nBegin + definition.name.size());
        // A lone carriage return ends the line for the protocol before it
        // ends for the assembler: the range stays within the name's line.
        const SLspPosition lineEnd = walker.At(std::min(definition.nLineEnd, walker.LineEnd()));
        Set(symbol, "range", RangeJson(lineStart, lineEnd));
        Set(symbol, "selectionRange", RangeJson(nameStart, nameEnd));
        symbols.push_back(std::move(symbol));
    }
    return symbols;
}

json Completion(const CLspDocument& document, const SLspPosition& position)
{
    json items = json::array();
    if (document.Kind() != EDocumentKind::source)
        return items;
    const std::string& strText = document.Text();
    const SCursor cursor = CursorAt(document, position);
    const std::size_t nOffset = document.OffsetOf(position);
    const std::size_t nColumn = nOffset - cursor.line.nBegin;
    // Nothing to offer inside a comment or a string.
    for (const SLineToken& token : cursor.tokens)
        if ((token.eClass == ETokenClass::comment || token.eClass == ETokenClass::string) &&
            token.nStart < nColumn && (nColumn < token.nStart + token.nLength || token.eClass == ETokenClass::comment))
            return items;
    // The word before the caret. After a dot only the directives fit, and
    // they replace the word with its dot, which clients leave out of the
    // word they would replace; every other item replaces the client's word.
    std::size_t nWordBegin = nOffset;
    while (nWordBegin > cursor.line.nBegin)
    {
        const char c = strText[nWordBegin - 1];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.'))
            break;
        --nWordBegin;
    }
    const bool bDirectives = nWordBegin < nOffset && strText[nWordBegin] == '.';
    const json range = bDirectives ? RangeJson(document.PositionOf(nWordBegin), document.PositionOf(nOffset)) : json();

    std::size_t nRows = 0;
    const SInstructionHelp* pRows = InstructionHelpRows(nRows);
    for (std::size_t i = 0; i < nRows; ++i)
    {
        const SInstructionHelp& row = pRows[i];
        if (bDirectives && row.eTable != EHelpTable::directives)
            continue;
        // ADD and AND have a row per form: one item, both forms.
        std::string strDetail = row.pszOperands;
        if (i + 1 < nRows && std::strcmp(pRows[i + 1].pszNames, row.pszNames) == 0)
            strDetail += " | " + std::string(pRows[++i].pszOperands);
        const int nKind = row.eTable == EHelpTable::trapAliases ? kCompletionFunction : kCompletionKeyword;
        for (const std::string_view name : NamesOf(row))
            items.push_back(CompletionItem(std::string(name), nKind, strDetail, row.pszMeaning, range));
    }
    if (bDirectives)
        return items;
    for (int nRegister = 0; nRegister < 8; ++nRegister)
        items.push_back(CompletionItem("R" + std::to_string(nRegister), kCompletionValue, "register", "", range));
    std::unordered_set<std::string_view> seen;
    for (const SLabelDefinition& definition : FindLabelDefinitions(document))
        if (seen.insert(definition.name).second)
            items.push_back(CompletionItem(std::string(definition.name), kCompletionVariable,
                                           "label, line " + std::to_string(definition.nLine), "", range));
    return items;
}

json SemanticTokensFull(const CLspDocument& document)
{
    const std::string& strText = document.Text();
    // Five numbers a token, a million tokens in a large source: gathered
    // plain first, so that the JSON array is made once at its size.
    std::vector<int> data;
    CPositionWalker walker(document);
    SLspPosition previous;
    auto emit = [&](const SLspPosition& start, int nLength, int nType, int nModifiers) {
        if (nLength <= 0)
            return;
        data.push_back(start.nLine - previous.nLine);
        data.push_back(start.nLine == previous.nLine ? start.nCharacter - previous.nCharacter : start.nCharacter);
        data.push_back(nLength);
        data.push_back(nType);
        data.push_back(nModifiers);
        previous = start;
    };
    std::vector<SLineToken> tokens;
    ForEachAssemblerLine(strText, [&](const SAssemblerLine& line) {
        if (document.Kind() == EDocumentKind::source)
            ScanLine(strText.data() + line.nBegin, line.nEnd - line.nBegin, tokens);
        else
            ScanRowsLine(strText, line.nBegin, line.nEnd, document.Kind() == EDocumentKind::rows2 ? 2 : 16, tokens);
        for (std::size_t i = 0; i < tokens.size(); ++i)
        {
            const SLineToken& token = tokens[i];
            const int nType = SemanticTypeOf(token.eClass);
            if (nType < 0)
                continue;
            const int nModifiers = token.eClass == ETokenClass::label && i == 0 ? 1 : 0;
            // A token ends for the protocol at each line end it holds (a
            // lone carriage return in a comment): one piece per line.
            std::size_t nBegin = line.nBegin + token.nStart;
            const std::size_t nEnd = nBegin + token.nLength;
            while (nBegin < nEnd)
            {
                const SLspPosition start = walker.At(nBegin);
                const std::size_t nPieceEnd = std::min(nEnd, walker.LineEnd());
                const SLspPosition end = walker.At(nPieceEnd);
                emit(start, end.nCharacter - start.nCharacter, nType, nModifiers);
                if (nPieceEnd >= nEnd)
                    break;
                nBegin = walker.NextLineBegin();
            }
        }
        return true;
    });
    json::array_t array;
    array.reserve(data.size());
    for (const int n : data)
        array.emplace_back(n);
    json result = Object();
    Set(result, "data", json(std::move(array)));
    return result;
}
