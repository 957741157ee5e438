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

// JSON text, appended to a string.
class CJsonWriter
{
public:
    std::string& Text() { return m_str; }
    CJsonWriter& Raw(std::string_view text)
    {
        m_str.append(text.data(), text.size());
        return *this;
    }
    CJsonWriter& Number(long long n);
    // A string: quoted and escaped; bytes that are no UTF-8 are written as
    // U+FFFD, as the rest of the server's output writes them.
    CJsonWriter& String(std::string_view text);
    CJsonWriter& Position(const SLspPosition& position);
    CJsonWriter& Range(const SLspRange& range);

private:
    std::string m_str;
};

// A value as JSON text.
std::string JsonText(const nlohmann::json& value);

// The results of the requests, as JSON text.
std::string HoverResult(const SHover* pHover); // null: no hover
std::string LocationResult(const std::string& strUri, const SLspRange* pRange);
std::string LocationsResult(const std::string& strUri, const std::vector<SLspRange>& ranges);
std::string RangeResult(const SLspRange* pRange);
std::string WorkspaceEditResult(const std::string& strUri, const std::vector<SLspRange>& ranges,
                                const std::string& strNewText);
std::string SymbolsResult(const CDocumentAnalysis& analysis, const CStopToken& stop = CStopToken());
std::string CompletionResult(const SCompletion& completion);
std::string SemanticTokensResult(const CDocumentAnalysis& analysis, const CStopToken& stop = CStopToken());
// The params of textDocument/publishDiagnostics (no version below 0).
std::string PublishDiagnosticsParams(const std::string& strUri, int nVersion,
                                     const std::vector<SDiagnostic>& diagnostics);
