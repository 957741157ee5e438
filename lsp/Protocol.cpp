#include "Protocol.h"

#include "MessageReader.h"

#include <cstdint>
#include <cstdio>

using nlohmann::json;

void InvalidParams(const std::string& strWhat)
{
    throw SRequestError{kInvalidParams, "Invalid params: " + strWhat};
}

const json& Member(const json& object, const char* pszName)
{
    static const json null;
    if (!object.is_object())
        return null;
    const auto it = object.find(pszName);
    return it == object.end() ? null : *it;
}

const std::string& StringMember(const json& object, const char* pszName)
{
    const json& value = Member(object, pszName);
    if (!value.is_string())
        InvalidParams(std::string("\"") + pszName + "\" must be a string");
    return value.get_ref<const std::string&>();
}

std::string TakeString(json& object, const char* pszName)
{
    StringMember(object, pszName);
    return std::move(object[pszName].get_ref<std::string&>());
}

int IntMember(const json& object, const char* pszName)
{
    const json& value = Member(object, pszName);
    if (!value.is_number_integer() || value < INT32_MIN || value > INT32_MAX)
        InvalidParams(std::string("\"") + pszName + "\" must be an integer");
    return value.get<int>();
}

SLspPosition ReadPosition(const json& position)
{
    if (!position.is_object())
        InvalidParams("a position must be an object");
    return {IntMember(position, "line"), IntMember(position, "character")};
}

SLspRange ReadRange(const json& range)
{
    if (!range.is_object())
        InvalidParams("a range must be an object");
    return {ReadPosition(Member(range, "start")), ReadPosition(Member(range, "end"))};
}

SClientChoices ReadClientChoices(const json& initializeParams)
{
    SClientChoices choices;
    const json& capabilities = Member(initializeParams, "capabilities");
    // The first format of the client's list that hovers can be written in;
    // Markdown when the client names none.
    const json& formats = Member(Member(Member(capabilities, "textDocument"), "hover"), "contentFormat");
    if (formats.is_array())
        for (const json& format : formats)
            if (format == "markdown" || format == "plaintext")
            {
                choices.bHoverMarkdown = format == "markdown";
                break;
            }
    // UTF-8 positions spare counting UTF-16 units; UTF-16 is the default
    // every client must accept.
    const json& encodings = Member(Member(capabilities, "general"), "positionEncodings");
    if (encodings.is_array())
        for (const json& encoding : encodings)
            if (encoding == "utf-8")
                choices.bUtf8Positions = true;
    return choices;
}

json InitializeResult(const SClientChoices& choices, const std::string& strVersion)
{
    json types = json::array();
    for (const char* pszType : SemanticTokenTypes())
        types.push_back(pszType);
    json modifiers = json::array();
    for (const char* pszModifier : SemanticTokenModifiers())
        modifiers.push_back(pszModifier);
    json capabilities = {
        {"positionEncoding", choices.bUtf8Positions ? "utf-8" : "utf-16"},
        {"textDocumentSync",
         {{"openClose", true}, {"change", 2 /* incremental */}, {"save", {{"includeText", false}}}}},
        {"hoverProvider", true},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"renameProvider", {{"prepareProvider", true}}},
        {"documentSymbolProvider", true},
        {"completionProvider", {{"triggerCharacters", {"."}}}},
        {"semanticTokensProvider",
         {{"legend", {{"tokenTypes", types}, {"tokenModifiers", modifiers}}}, {"full", true}}},
    };
    return {{"capabilities", std::move(capabilities)},
            {"serverInfo", {{"name", "quorvel"}, {"version", strVersion}}}};
}

std::size_t SJsonText::Size() const
{
    std::size_t nSize = 0;
    for (const std::string& str : pieces)
        nSize += str.size();
    return nSize;
}

std::string SJsonText::Joined() const
{
    std::string str;
    str.reserve(Size());
    for (const std::string& piece : pieces)
        str += piece;
    return str;
}

void CJsonWriter::NextPiece()
{
    m_Pieces.push_back(std::move(m_str));
    m_str = std::string();
    m_str.reserve(kPieceSize + 256);
}

std::string& CJsonWriter::Text()
{
    if (!m_Pieces.empty())
    {
        m_Pieces.push_back(std::move(m_str));
        SJsonText text;
        text.pieces = std::move(m_Pieces);
        m_Pieces.clear();
        m_str = text.Joined();
    }
    return m_str;
}

SJsonText CJsonWriter::Take()
{
    SJsonText text;
    text.pieces = std::move(m_Pieces);
    if (!m_str.empty() || text.pieces.empty())
        text.pieces.push_back(std::move(m_str));
    m_Pieces.clear();
    m_str.clear();
    return text;
}

CJsonWriter& CJsonWriter::Number(long long n)
{
    // Written by hand: a large answer has millions of numbers.
    char sz[24];
    char* p = sz + sizeof sz;
    unsigned long long u = n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    do
    {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (n < 0)
        *--p = '-';
    return Raw(std::string_view(p, static_cast<std::size_t>(sz + sizeof sz - p)));
}

CJsonWriter& CJsonWriter::String(std::string_view text)
{
    m_str += '"';
    std::string strText; // CodePointAt reads a string: made only for text that is not ASCII
    for (std::size_t i = 0; i < text.size();)
    {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch >= 0x80)
        {
            if (strText.empty())
                strText.assign(text);
            const SCodePoint point = CodePointAt(strText, i, strText.size());
            if (point.nBytes == 1)
                m_str += "\\ufffd";
            else
                m_str.append(strText, i, point.nBytes);
            i += point.nBytes;
            continue;
        }
        switch (ch)
        {
        case '"': m_str += "\\\""; break;
        case '\\': m_str += "\\\\"; break;
        case '\n': m_str += "\\n"; break;
        case '\r': m_str += "\\r"; break;
        case '\t': m_str += "\\t"; break;
        default:
            if (ch < 0x20)
            {
                char sz[8];
                std::snprintf(sz, sizeof sz, "\\u%04x", ch);
                m_str += sz;
            }
            else
                m_str += static_cast<char>(ch);
        }
        ++i;
    }
    m_str += '"';
    if (m_str.size() >= kPieceSize)
        NextPiece();
    return *this;
}

CJsonWriter& CJsonWriter::Position(const SLspPosition& position)
{
    Raw("{\"line\":").Number(position.nLine).Raw(",\"character\":").Number(position.nCharacter).Raw("}");
    return *this;
}

CJsonWriter& CJsonWriter::Range(const SLspRange& range)
{
    Raw("{\"start\":").Position(range.start).Raw(",\"end\":").Position(range.end).Raw("}");
    return *this;
}

std::string JsonText(const json& value)
{
    // Messages may quote bytes of the user's text cut inside a character:
    // those are written as U+FFFD rather than refused.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string HoverResult(const SHover* pHover)
{
    if (pHover == nullptr)
        return "null";
    CJsonWriter out;
    out.Raw("{\"contents\":{\"kind\":").String(pHover->bMarkdown ? "markdown" : "plaintext");
    out.Raw(",\"value\":").String(pHover->strValue).Raw("}");
    if (pHover->bHasRange)
        out.Raw(",\"range\":").Range(pHover->range);
    out.Raw("}");
    return std::move(out.Text());
}

std::string LocationResult(const std::string& strUri, const SLspRange* pRange)
{
    if (pRange == nullptr)
        return "null";
    CJsonWriter out;
    out.Raw("{\"uri\":").String(strUri).Raw(",\"range\":").Range(*pRange).Raw("}");
    return std::move(out.Text());
}

SJsonText LocationsResult(const std::string& strUri, const RangeSource& ranges)
{
    CJsonWriter uri;
    uri.String(strUri);
    const std::string& strUriText = uri.Text();
    CJsonWriter out;
    out.Raw("[");
    bool bFirst = true;
    ranges([&](const SLspRange& range) {
        out.Raw(bFirst ? "{\"uri\":" : ",{\"uri\":").Raw(strUriText).Raw(",\"range\":").Range(range).Raw("}");
        bFirst = false;
    });
    out.Raw("]");
    return out.Take();
}

namespace
{
RangeSource RangesOf(const std::vector<SLspRange>& ranges)
{
    return [&ranges](const RangeVisit& visit) {
        for (const SLspRange& range : ranges)
            visit(range);
    };
}
} // namespace

SJsonText LocationsResult(const std::string& strUri, const std::vector<SLspRange>& ranges)
{
    return LocationsResult(strUri, RangesOf(ranges));
}

std::string RangeResult(const SLspRange* pRange)
{
    if (pRange == nullptr)
        return "null";
    CJsonWriter out;
    out.Range(*pRange);
    return std::move(out.Text());
}

SJsonText WorkspaceEditResult(const std::string& strUri, const RangeSource& ranges, const std::string& strNewText)
{
    CJsonWriter text;
    text.String(strNewText);
    const std::string& strNewTextJson = text.Text();
    CJsonWriter out;
    out.Raw("{\"changes\":{").String(strUri).Raw(":[");
    bool bFirst = true;
    ranges([&](const SLspRange& range) {
        out.Raw(bFirst ? "{\"range\":" : ",{\"range\":").Range(range).Raw(",\"newText\":").Raw(strNewTextJson).Raw("}");
        bFirst = false;
    });
    out.Raw("]}}");
    return out.Take();
}

SJsonText WorkspaceEditResult(const std::string& strUri, const std::vector<SLspRange>& ranges,
                              const std::string& strNewText)
{
    return WorkspaceEditResult(strUri, RangesOf(ranges), strNewText);
}

SJsonText SymbolsResult(const CDocumentAnalysis& analysis, const CStopToken& stop)
{
    CJsonWriter out;
    out.Raw("[");
    bool bFirst = true;
    ForEachSymbol(analysis, [&](const SSymbol& symbol) {
        out.Raw(bFirst ? "{\"name\":" : ",{\"name\":").String(symbol.name).Raw(",\"kind\":").Number(symbol.nKind);
        if (symbol.nAddress >= 0)
        {
            char sz[8];
            std::snprintf(sz, sizeof sz, "x%04X", static_cast<unsigned>(symbol.nAddress) & 0xFFFFu);
            out.Raw(",\"detail\":").String(sz);
        }
        out.Raw(",\"range\":").Range(symbol.range).Raw(",\"selectionRange\":").Range(symbol.selectionRange).Raw("}");
        bFirst = false;
    }, stop);
    out.Raw("]");
    return out.Take();
}

SJsonText CompletionResult(const SCompletion& completion)
{
    CJsonWriter range;
    if (completion.bHasRange)
        range.Range(completion.range);
    CJsonWriter out;
    out.Raw("{\"isIncomplete\":").Raw(completion.bIncomplete ? "true" : "false").Raw(",\"items\":[");
    for (std::size_t i = 0; i < completion.items.size(); ++i)
    {
        const SCompletionItem& item = completion.items[i];
        out.Raw(i ? ",{\"label\":" : "{\"label\":").String(item.strLabel).Raw(",\"kind\":").Number(item.nKind);
        if (completion.bHasRange)
            out.Raw(",\"textEdit\":{\"range\":").Raw(range.Text()).Raw(",\"newText\":").String(item.strLabel).Raw("}");
        if (!item.strDetail.empty())
            out.Raw(",\"detail\":").String(item.strDetail);
        if (item.pszDocumentation != nullptr && *item.pszDocumentation != '\0')
            out.Raw(",\"documentation\":").String(item.pszDocumentation);
        out.Raw("}");
    }
    out.Raw("]}");
    return out.Take();
}

SJsonText SemanticTokensResult(const CDocumentAnalysis& analysis, const CStopToken& stop)
{
    CJsonWriter out;
    out.Raw("{\"data\":[");
    bool bFirst = true;
    ForEachSemanticToken(analysis, [&](const SSemanticToken& token) {
        out.Raw(bFirst ? "" : ",").Number(token.nDeltaLine).Raw(",").Number(token.nDeltaStart).Raw(",");
        out.Number(token.nLength).Raw(",").Number(token.nType).Raw(",").Number(token.nModifiers);
        bFirst = false;
    }, stop);
    out.Raw("]}");
    return out.Take();
}

std::string PublishDiagnosticsParams(const std::string& strUri, int nVersion,
                                     const std::vector<SDiagnostic>& diagnostics)
{
    CJsonWriter out;
    out.Raw("{\"uri\":").String(strUri).Raw(",\"diagnostics\":[");
    for (std::size_t i = 0; i < diagnostics.size(); ++i)
    {
        const SDiagnostic& diagnostic = diagnostics[i];
        out.Raw(i ? ",{\"range\":" : "{\"range\":").Range(diagnostic.range);
        out.Raw(",\"severity\":").Number(diagnostic.nSeverity).Raw(",\"source\":\"quorvel\",\"message\":");
        out.String(diagnostic.strMessage).Raw("}");
    }
    out.Raw("]");
    if (nVersion >= 0)
        out.Raw(",\"version\":").Number(nVersion);
    out.Raw("}");
    return std::move(out.Text());
}
