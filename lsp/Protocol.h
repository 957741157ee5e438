#pragma once
// The protocol's JSON, in one place: reading the params of the client's
// messages, and writing the server's answers from the features' structs.
// Large answers (locations, symbols, completion, tokens, diagnostics) are
// written straight as text, never as a tree of JSON values, which would
// take many times their size.

#include "Diagnostics.h"
#include "Features.h"
#include "LspDocument.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The error a request is answered with, thrown by its handler.
struct SRequestError
{
    int nCode;
    std::string strMessage;
};

[[noreturn]] void InvalidParams(const std::string& strWhat);
const nlohmann::json& Member(const nlohmann::json& object, const char* pszName);
// Throw the invalid-params error when the member is missing or of another type.
const std::string& StringMember(const nlohmann::json& object, const char* pszName);
// The string's value, moved out of the message.
std::string TakeString(nlohmann::json& object, const char* pszName);
int IntMember(const nlohmann::json& object, const char* pszName);
SLspPosition ReadPosition(const nlohmann::json& position);
SLspRange ReadRange(const nlohmann::json& range);

// What the client's initialize says it takes.
struct SClientChoices
{
    bool bHoverMarkdown = true; // else plain text
    bool bUtf8Positions = false;
};
SClientChoices ReadClientChoices(const nlohmann::json& initializeParams);
// initialize's result.
nlohmann::json InitializeResult(const SClientChoices& choices, const std::string& strVersion);

// JSON text in pieces of about a megabyte: a large answer grows without
// ever being copied to a larger buffer (which would hold it twice). A
// piece's buffer is not cleared when it is made, and is cut to its bytes
// when it is done: the memory it takes is the bytes written to it.
struct SJsonText
{
    struct SFree
    {
        void operator()(char* p) const { std::free(p); }
    };
    struct SPiece
    {
        std::unique_ptr<char, SFree> pBytes;
        std::size_t nSize;

        std::string_view View() const { return std::string_view(pBytes.get(), nSize); }
    };

    SJsonText() = default;
    SJsonText(const std::string& str);
    std::size_t Size() const;
    std::string Joined() const;

    std::vector<SPiece> pieces;
};

// JSON text, appended. Bytes go straight into the piece's room (a large
// answer is millions of short appends), which is never cleared: the pages
// of the room left unwritten take no memory.
class CJsonWriter
{
public:
    static constexpr std::size_t kPieceSize = 1u << 20;
    // Room past a piece's size for the append that fills it.
    static constexpr std::size_t kPieceSlack = 4096;

    // The text so far, as one string.
    std::string& Text();
    // All the text, in its pieces.
    SJsonText Take();
    // Text written apart, its pieces taken over without a copy.
    void Append(SJsonText&& text);
    CJsonWriter& Raw(std::string_view text)
    {
        if (text.empty())
            return *this;
        if (m_nUsed + text.size() > m_nRoom)
            MakeRoom(text.size());
        std::memcpy(m_pRoom.get() + m_nUsed, text.data(), text.size());
        m_nUsed += text.size();
        if (m_nUsed >= kPieceSize)
            NextPiece();
        return *this;
    }
    // A literal: its length known here, its bytes copied without a call.
    template <std::size_t N>
    CJsonWriter& Raw(const char (&szLiteral)[N])
    {
        return Raw(std::string_view(szLiteral, N - 1));
    }
    CJsonWriter& Number(long long n);
    // A string: quoted and escaped; bytes that are no UTF-8 are written as
    // U+FFFD, as the rest of the server's output writes them.
    CJsonWriter& String(std::string_view text);
    CJsonWriter& Position(const SLspPosition& position);
    CJsonWriter& Range(const SLspRange& range);

private:
    void MakeRoom(std::size_t nMore);
    // The room's bytes become a piece of their own.
    void EndPiece();
    void NextPiece();

    // Text() joined what was written before into m_strText.
    std::string m_strText;
    std::vector<SJsonText::SPiece> m_Pieces;
    // Its first m_nUsed bytes are the text that follows the pieces.
    std::unique_ptr<char, SJsonText::SFree> m_pRoom;
    std::size_t m_nRoom = 0;
    std::size_t m_nUsed = 0;
};

// A value as JSON text.
std::string JsonText(const nlohmann::json& value);

// The results of the requests, as JSON text.
std::string HoverResult(const SHover* pHover); // null: no hover
std::string LocationResult(const std::string& strUri, const SLspRange* pRange);
// Large lists of ranges are written as their source hands them on, never
// held as a list first, in parts written at once on several threads:
// ranges(nPart, visit) hands on part nPart's, parts [0, nParts) in order.
struct SRangeParts
{
    std::size_t nParts;
    std::function<void(std::size_t, const RangeVisit&)> ranges;
};
SJsonText LocationsResult(const std::string& strUri, const SRangeParts& ranges);
SJsonText LocationsResult(const std::string& strUri, const std::vector<SLspRange>& ranges);
std::string RangeResult(const SLspRange* pRange);
SJsonText WorkspaceEditResult(const std::string& strUri, const SRangeParts& ranges, const std::string& strNewText);
SJsonText WorkspaceEditResult(const std::string& strUri, const std::vector<SLspRange>& ranges,
                              const std::string& strNewText);
SJsonText SymbolsResult(const CDocumentAnalysis& analysis, const CStopToken& stop = CStopToken());
SJsonText CompletionResult(const SCompletion& completion);
SJsonText SemanticTokensResult(const CDocumentAnalysis& analysis, const CStopToken& stop = CStopToken());
// The params of textDocument/publishDiagnostics (no version below 0).
std::string PublishDiagnosticsParams(const std::string& strUri, int nVersion,
                                     const std::vector<SDiagnostic>& diagnostics);
