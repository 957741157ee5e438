/*
 * Reads typed values out of a message's JSON, throwing SRequestError where a field is not of the
 * type it must be, and turns the features' results into JSON text. Short answers are built in a
 * CJsonWriter and returned as one string; those that can grow large leave as an SJsonText. For
 * ranges, symbols and tokens, WriteParts lets threads fill one writer per part and then joins the
 * parts in order on the calling thread. What depends on the content of earlier parts, such as a
 * comma or a relative position, is written during that join.
 */
#include "Protocol.h"

#include "MessageReader.h"
#include "Parts.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>

using nlohmann::json;

void InvalidParams(const std::string& strWhat)
{
    // Since this does not return, callers can use the value right after their check without an
    // else.
    throw SRequestError{kInvalidParams, "Invalid params: " + strWhat};
}

// Gives a reference into the object, or to a shared null when the object is no object or lacks the
// member. Calls can therefore be chained through levels that may be absent, with one type check at
// the end. The reference lasts no longer than the object it came from.
const json& Member(const json& object, const char* pszName)
{
    // Static, because a reference to it is handed out and must outlive the call.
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
    // Called for its check alone: on a missing member the operator[] below would add a null to the
    // message instead of failing.
    StringMember(object, pszName);
    return std::move(object[pszName].get_ref<std::string&>());
}

int IntMember(const json& object, const char* pszName)
{
    const json& value = Member(object, pszName);
    // The range is tested before get<int>(), which would narrow without an error: 2147483648 is
    // refused here. A number written as 3.0 is refused too, being stored as a floating-point
    // value.
    if (!value.is_number_integer() || value < INT32_MIN || value > INT32_MAX)
        InvalidParams(std::string("\"") + pszName + "\" must be an integer");
    return value.get<int>();
}

SLspPosition ReadPosition(const json& position)
{
    if (!position.is_object())
        InvalidParams("a position must be an object");
    // Braced values are evaluated left to right, so when both members are bad the error names
    // "line".
    return {IntMember(position, "line"), IntMember(position, "character")};
}

SLspRange ReadRange(const json& range)
{
    if (!range.is_object())
        InvalidParams("a range must be an object");
    // A missing "start" or "end" reaches ReadPosition as null and is refused there as a position
    // that is no object.
    return {ReadPosition(Member(range, "start")), ReadPosition(Member(range, "end"))};
}

SClientChoices ReadClientChoices(const json& initializeParams)
{
    SClientChoices choices;
    const json& capabilities = Member(initializeParams, "capabilities");
    // The first format of the client's list that hovers can be written in;
    // Markdown when the client names none.
    const json& formats = Member(Member(Member(capabilities, "textDocument"), "hover"), "contentFormat");
    // The list is in the client's order of preference, so the search stops at the first known
    // format: ["plaintext", "markdown"] gives plain text. Unknown names are passed over, and a
    // list of nothing else leaves the default.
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
    // Here the order does not count: UTF-8 is taken wherever it stands in the list.
    if (encodings.is_array())
        for (const json& encoding : encodings)
            if (encoding == "utf-8")
                choices.bUtf8Positions = true;
    return choices;
}

// Builds the answer from nested braces. The JSON library makes an object of a list whose elements
// are all pairs led by a string, and an array of any other list, so {"."} becomes an array of one
// string. The position encoding announced here must be the one in which positions are later read
// and written.
json InitializeResult(const SClientChoices& choices, const std::string& strVersion)
{
    // The legend keeps the order of SemanticTokenTypes(), because tokens name their type by its
    // index in this list.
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

namespace
{
char* Allocate(std::size_t nBytes)
{
    // At least one byte is asked for, since malloc(0) may return null, which would be taken for a
    // lack of memory.
    char* p = static_cast<char*>(std::malloc(std::max<std::size_t>(nBytes, 1)));
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
} // namespace

SJsonText::SJsonText(const std::string& str)
{
    // Even an empty string makes one piece, of size 0.
    pieces.push_back({std::unique_ptr<char, SFree>(Allocate(str.size())), str.size()});
    std::memcpy(pieces.back().pBytes.get(), str.data(), str.size());
}

std::size_t SJsonText::Size() const
{
    std::size_t nSize = 0;
    for (const SPiece& piece : pieces)
        nSize += piece.nSize;
    return nSize;
}

std::string SJsonText::Joined() const
{
    std::string str;
    // The full size is reserved first, so that joining does not move the text again as it grows.
    str.reserve(Size());
    for (const SPiece& piece : pieces)
        str += piece.View();
    return str;
}

// Replaces the room with one that holds the bytes in use and nMore further ones. Raw() closes a
// piece once it reaches kPieceSize, so at most 1048575 bytes are in use between appends; with a
// room of 1048576 + 4096 bytes, an append of up to 4096 always fits. Only a longer one can find a
// room too small and have its bytes copied here.
void CJsonWriter::MakeRoom(std::size_t nMore)
{
    // A piece's room at once, as large as a long string needs: the pages a
    // short answer leaves unwritten are never taken from the system, and
    // no room is copied to a larger one as it fills.
    const std::size_t nRoom = std::max(kPieceSize + kPieceSlack, m_nUsed + nMore);
    std::unique_ptr<char, SJsonText::SFree> pRoom(Allocate(nRoom));
    if (m_nUsed != 0)
        std::memcpy(pRoom.get(), m_pRoom.get(), m_nUsed);
    m_pRoom = std::move(pRoom);
    m_nRoom = nRoom;
}

void CJsonWriter::EndPiece()
{
    // With no bytes in use there is no piece to add, and the room is simply freed below.
    if (m_nUsed != 0)
    {
        // Cut to its bytes (in place: a large block is remapped, not
        // copied), so that no allocator keeps the rest of the room for it.
        if (m_nRoom - m_nUsed > kPieceSlack)
            if (char* p = static_cast<char*>(std::realloc(m_pRoom.get(), m_nUsed)))
            {
                // Ownership changes hands only after realloc has succeeded: the old block is gone
                // by then and must not be freed again. Had it failed, m_pRoom would still own the
                // uncut block, which serves just as well.
                m_pRoom.release();
                m_pRoom.reset(p);
            }
        m_Pieces.push_back({std::move(m_pRoom), m_nUsed});
    }
    m_pRoom.reset();
    m_nRoom = 0;
    m_nUsed = 0;
}

void CJsonWriter::NextPiece()
{
    EndPiece();
    // Makes the full room at once, so that the next short append need not come back for it.
    MakeRoom(0);
}

// Moves the pieces' text to the end of m_strText and returns that member. Later writes start new
// pieces, which the next call adds behind it, so calling twice without writing gives the same
// text. The reference is to the writer's own string: it changes with later calls and ends with the
// writer.
std::string& CJsonWriter::Text()
{
    EndPiece();
    for (const SJsonText::SPiece& piece : m_Pieces)
        m_strText += piece.View();
    m_Pieces.clear();
    return m_strText;
}

void CJsonWriter::Append(SJsonText&& text)
{
    for (SJsonText::SPiece& piece : text.pieces)
    {
        // The limit is 65536 bytes. Without it, an answer joined from many small parts would end
        // up as as many small blocks.
        if (piece.nSize < kPieceSize / 16)
        {
            Raw(piece.View()); // a short piece is copied, rather than kept apart
            continue;
        }
        // What was written before must become a piece first, or it would come out behind the piece
        // added here.
        EndPiece();
        m_Pieces.push_back(std::move(piece));
    }
    text.pieces.clear();
}

// Hands over all the text and leaves the writer empty, ready for use again.
SJsonText CJsonWriter::Take()
{
    EndPiece();
    SJsonText text;
    // Text that an earlier Text() joined is older than the pieces, so it goes first.
    if (!m_strText.empty())
        text = SJsonText(m_strText);
    for (SJsonText::SPiece& piece : m_Pieces)
        text.pieces.push_back(std::move(piece));
    // The result has at least one piece even when nothing was written. Its null pointer goes with
    // size 0, and Append() passes it to Raw(), which returns at once on empty text.
    if (text.pieces.empty())
        text.pieces.push_back({nullptr, 0});
    m_Pieces.clear();
    m_strText.clear();
    return text;
}

CJsonWriter& CJsonWriter::Number(long long n)
{
    // Written by hand: a large answer has millions of numbers.
    char sz[24];
    // Digits come out lowest first, so they are stored from the end of the buffer backwards: -42
    // stores '2', then '4', then '-'. The longest value, -9223372036854775808, takes 20 of the 24
    // characters.
    char* p = sz + sizeof sz;
    // Negated as unsigned, because the lowest long long has no positive counterpart and negating
    // it as signed would overflow.
    unsigned long long u = n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    // The test comes last so that 0 still writes one digit.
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
    Raw("\"");
    std::string strText; // CodePointAt reads a string: made only for text that is not ASCII
    for (std::size_t i = 0; i < text.size();)
    {
        // The bytes that stand for themselves, as most are, a run at a time.
        std::size_t nPlain = i;
        while (nPlain < text.size())
        {
            const unsigned char ch = static_cast<unsigned char>(text[nPlain]);
            if (ch < 0x20 || ch >= 0x80 || ch == '"' || ch == '\\')
                break;
            ++nPlain;
        }
        if (nPlain > i)
        {
            Raw(text.substr(i, nPlain - i));
            i = nPlain;
            continue;
        }
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch >= 0x80)
        {
            // Copied whole and just once, so that i is the same offset in both texts.
            if (strText.empty())
                strText.assign(text);
            const SCodePoint point = CodePointAt(strText, i, strText.size());
            // A byte from 0x80 up cannot be a character by itself, so a length of one means broken
            // UTF-8. That byte alone is replaced, and reading goes on at the next one.
            if (point.nBytes == 1)
                Raw("\\ufffd");
            else
                Raw(text.substr(i, point.nBytes));
            i += point.nBytes;
            continue;
        }
        switch (ch)
        {
        case '"': Raw("\\\""); break;
        case '\\': Raw("\\\\"); break;
        case '\n': Raw("\\n"); break;
        case '\r': Raw("\\r"); break;
        case '\t': Raw("\\t"); break;
        default:
        {
            char sz[8];
            std::snprintf(sz, sizeof sz, "\\u%04x", ch);
            Raw(std::string_view(sz));
        }
        }
        ++i;
    }
    return Raw("\"");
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
    // Text() returns a reference, which a plain return would copy; the writer ends here, so its
    // string can be moved out.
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

std::string RangeResult(const SLspRange* pRange)
{
    if (pRange == nullptr)
        return "null";
    CJsonWriter out;
    out.Range(*pRange);
    return std::move(out.Text());
}

namespace
{
// Writes parts [0, nParts) of an answer, each by write(nPart, writer), several
// at once on threads of their own, and hands on their text in order: the
// pieces are moved, not copied. A stop or a failure in any part is thrown
// here once all have ended.
// before(nPart, out), when given, writes what goes ahead of a part once the
// parts before it are in.
void WriteParts(CJsonWriter& out, std::size_t nParts, const std::function<void(std::size_t, CJsonWriter&)>& write,
                const std::function<void(std::size_t, CJsonWriter&)>& before = nullptr)
{
    // Sized before the threads start: each part fills its own slot, so no lock is needed and the
    // vector does not move under them.
    std::vector<SJsonText> parts(nParts);
    // If this throws, nothing has yet been added to out.
    RunParts(nParts, [&](std::size_t nPart) {
        CJsonWriter writer;
        write(nPart, writer);
        parts[nPart] = writer.Take();
    });
    for (std::size_t nPart = 0; nPart < nParts; ++nPart)
    {
        // Runs on the calling thread, one part after another, so it may keep state of its own
        // between calls and read what the parts left behind.
        if (before)
            before(nPart, out);
        out.Append(std::move(parts[nPart]));
    }
}

// An outline from this many symbols on is written in parts of this many.
constexpr std::size_t kSymbolsInPart = 8192;

// A list of items, each written by writeItem, in the parts of the ranges;
// a part may hand on none.
void WriteRangeItems(CJsonWriter& out, const SRangeParts& ranges,
                     const std::function<void(CJsonWriter&, const SLspRange&)>& writeItem)
{
    // One char per part, not vector<bool>: that packs its flags into shared words, and threads
    // setting neighbouring flags would race.
    std::vector<char> any(ranges.nParts, 0);
    bool bAnyWritten = false;
    WriteParts(
        out, ranges.nParts,
        [&](std::size_t nPart, CJsonWriter& part) {
            ranges.ranges(nPart, [&](const SLspRange& range) {
                if (any[nPart])
                    part.Raw(",");
                any[nPart] = 1;
                writeItem(part, range);
            });
        },
        [&](std::size_t nPart, CJsonWriter& joined) {
            // A part puts commas between its own items but cannot know whether any came before it.
            // With parts holding A and B, nothing, and C, the second adds no comma and the third
            // adds one, giving A,B,C.
            if (any[nPart] && bAnyWritten)
                joined.Raw(",");
            bAnyWritten = bAnyWritten || any[nPart];
        });
}

// Presents a list as a single part, so the part number is ignored. The list is captured by
// reference and must outlive the returned value.
SRangeParts RangesOf(const std::vector<SLspRange>& ranges)
{
    return {1, [&ranges](std::size_t, const RangeVisit& visit) {
                for (const SLspRange& range : ranges)
                    visit(range);
            }};
}
} // namespace

SJsonText LocationsResult(const std::string& strUri, const SRangeParts& ranges)
{
    CJsonWriter uri;
    uri.String(strUri);
    // The URI is escaped once for all items. Text() changes its writer, so it is called before the
    // threads start; they then only read the finished string.
    const std::string& strUriText = uri.Text();
    CJsonWriter out;
    out.Raw("[");
    WriteRangeItems(out, ranges, [&](CJsonWriter& part, const SLspRange& range) {
        part.Raw("{\"uri\":").Raw(strUriText).Raw(",\"range\":").Range(range).Raw("}");
    });
    out.Raw("]");
    return out.Take();
}

SJsonText LocationsResult(const std::string& strUri, const std::vector<SLspRange>& ranges)
{
    return LocationsResult(strUri, RangesOf(ranges));
}

SJsonText WorkspaceEditResult(const std::string& strUri, const SRangeParts& ranges, const std::string& strNewText)
{
    CJsonWriter text;
    text.String(strNewText);
    // As with the URI in LocationsResult, the new text is escaped once, ahead of the threads.
    const std::string& strNewTextJson = text.Text();
    CJsonWriter out;
    out.Raw("{\"changes\":{").String(strUri).Raw(":[");
    WriteRangeItems(out, ranges, [&](CJsonWriter& part, const SLspRange& range) {
        part.Raw("{\"range\":").Range(range).Raw(",\"newText\":").Raw(strNewTextJson).Raw("}");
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
    const std::size_t nSymbols = SymbolCount(analysis);
    // Rounded up: 8193 symbols make two parts, and no symbols make none, which leaves "[]".
    WriteParts(out, (nSymbols + kSymbolsInPart - 1) / kSymbolsInPart, [&](std::size_t nPart, CJsonWriter& part) {
        // No join step is needed for commas here: parts are cut by symbol index, so a later part
        // always has symbols before it and can begin with a comma itself.
        bool bFirst = nPart == 0;
        ForEachSymbol(analysis, nPart * kSymbolsInPart, (nPart + 1) * kSymbolsInPart, [&](const SSymbol& symbol) {
            part.Raw(bFirst ? "{\"name\":" : ",{\"name\":").String(symbol.name).Raw(",\"kind\":").Number(symbol.nKind);
            if (symbol.nAddress >= 0)
            {
                // ,"detail":"x1234" by hand: a large outline has a million.
                static const char kDigits[] = "0123456789ABCDEF";
                const unsigned nAddress = static_cast<unsigned>(symbol.nAddress) & 0xFFFFu;
                char sz[] = ",\"detail\":\"x0000\"";
                // The lowest hex digit goes to index 15, the last of the four zeros, and the
                // highest to index 12: 0x1234 gives x1234.
                for (int i = 0; i < 4; ++i)
                    sz[15 - i] = kDigits[(nAddress >> (4 * i)) & 0xF];
                part.Raw(std::string_view(sz, sizeof sz - 1));
            }
            part.Raw(",\"range\":").Range(symbol.range).Raw(",\"selectionRange\":").Range(symbol.selectionRange).Raw("}");
            bFirst = false;
        }, stop);
    });
    out.Raw("]");
    return out.Take();
}

SJsonText CompletionResult(const SCompletion& completion)
{
    // The range is the same for all items, so it is written once and its text reused; the first
    // Text() in the loop joins it, and later ones return it unchanged.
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
    // Each token is written relative to the one before it. A part's first
    // token follows the last of an earlier part, known only once those are
    // made: each part writes all its tokens but its first, which is written
    // as the parts are joined.
    struct SPartEnds
    {
        bool bAny = false;
        SPlacedToken first;
        SLspPosition last;
    };
    auto writeToken = [](CJsonWriter& out, const SPlacedToken& token, const SLspPosition& previous) {
        out.Number(token.nLine - previous.nLine).Raw(",");
        // The character is relative only on the same line; on a new line it counts from the line's
        // start.
        out.Number(token.nLine == previous.nLine ? token.nCharacter - previous.nCharacter : token.nCharacter).Raw(",");
        out.Number(token.nLength).Raw(",").Number(token.nType).Raw(",").Number(token.nModifiers);
    };
    const CSemanticTokenParts parts(analysis);
    std::vector<SPartEnds> ends(parts.Count());
    CJsonWriter out;
    out.Raw("{\"data\":[");
    SLspPosition previous;
    bool bFirst = true;
    WriteParts(
        out, parts.Count(),
        [&](std::size_t nPart, CJsonWriter& part) {
            SPartEnds& partEnds = ends[nPart];
            parts.ForEachToken(nPart, [&](const SPlacedToken& token) {
                if (!partEnds.bAny)
                    partEnds.first = token;
                else
                    writeToken(part.Raw(","), token, partEnds.last);
                partEnds.bAny = true;
                // Set after the token is written, because writeToken needs the position of the one
                // before.
                partEnds.last = {token.nLine, token.nCharacter};
            }, stop);
        },
        [&](std::size_t nPart, CJsonWriter& joined) {
            const SPartEnds& partEnds = ends[nPart];
            // A part without tokens leaves previous alone, so the next token is measured from the
            // last one actually written.
            if (!partEnds.bAny)
                return;
            writeToken(bFirst ? joined : joined.Raw(","), partEnds.first, previous);
            bFirst = false;
            previous = partEnds.last;
        });
    out.Raw("]}");
    return out.Take();
}

std::string PublishDiagnosticsParams(const std::string& strUri, int nVersion,
                                     const std::vector<SDiagnostic>& diagnostics)
{
    CJsonWriter out;
    out.Raw("{\"uri\":").String(strUri).Raw(",\"diagnostics\":[");
    // With no diagnostics the list is sent empty, which is how the protocol clears those shown
    // earlier for the document.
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
