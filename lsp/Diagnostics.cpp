#include "Diagnostics.h"

#include "assembler/Assembler.h"
#include "reader/LineScanner.h"
#include "sink/MessageSink.h"
#include "translate/TranslateFlows.h"

#include <algorithm>
#include <tuple>

namespace
{

const int kSeverityError = 1;
const int kSeverityInformation = 3;

// Keeps the messages of lines, leaves the progress lines out.
class CDiagnosticsTarget : public CTranslateTarget
{
public:
    std::vector<std::pair<int, std::string>> m_Messages;
    std::size_t m_nLeftOut = 0;

protected:
    void AppendMessage(int nLine, const std::string& strText) override
    {
        if (nLine == 0)
            return;
        if (m_Messages.size() < kMaxPublishedMessages)
            m_Messages.emplace_back(nLine, strText);
        else
            ++m_nLeftOut;
    }
};

// The file name of the URI, which names the text in the progress lines.
std::string NameOf(const std::string& strUri)
{
    const std::string strPath = strUri.substr(0, strUri.find_first_of("?#"));
    const std::size_t nSlash = strPath.find_last_of('/');
    return nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
}

SLspRange RangeOf(const CLspDocument& document, std::size_t nBegin, std::size_t nEnd)
{
    return {document.PositionOf(nBegin), document.PositionOf(nEnd)};
}

bool StartsWith(const std::string& str, const std::string& strPrefix)
{
    return str.compare(0, strPrefix.size(), strPrefix) == 0;
}

bool EndsWith(const std::string& str, const std::string& strSuffix)
{
    return str.size() >= strSuffix.size() &&
           str.compare(str.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0;
}

// The number a message gives between a prefix and a suffix, as text.
std::string Between(const std::string& str, const std::string& strPrefix, const std::string& strSuffix)
{
    if (!StartsWith(str, strPrefix) || !EndsWith(str, strSuffix) ||
        str.size() < strPrefix.size() + strSuffix.size())
        return std::string();
    return str.substr(strPrefix.size(), str.size() - strPrefix.size() - strSuffix.size());
}

// The messages that name a value rather than quote a token, and the token
// of the line they belong to (null: none found).
const SLineToken* UnquotedToken(const std::string& strMessage, const char* pLine,
                                const std::vector<SLineToken>& tokens)
{
    // "Register 9 does not exist": the register token of that number.
    const std::string strRegister = Between(strMessage, "Register ", " does not exist");
    if (!strRegister.empty())
    {
        for (const SLineToken& token : tokens)
        {
            if (token.nLength < 2 || (pLine[token.nStart] != 'R' && pLine[token.nStart] != 'r'))
                continue;
            std::string strDigits(pLine + token.nStart + 1, token.nLength - 1);
            strDigits.erase(0, std::min(strDigits.find_first_not_of('0'), strDigits.size() - 1));
            if (strDigits == strRegister)
                return &token;
        }
        return nullptr;
    }
    // "99 can not be represented as ...": a statement has one number
    // operand at most, so it is the line's number.
    if (strMessage.find(" can not be represented as ") != std::string::npos)
    {
        const SLineToken* pNumber = nullptr;
        for (const SLineToken& token : tokens)
            if (token.eClass == ETokenClass::number)
                pNumber = &token;
        return pNumber;
    }
    // "Label exceeds maximum length of 20 characters" and its "String"
    // form: the first label or string longer than that.
    for (const auto& [pszPrefix, eClass, nQuotes] :
         {std::make_tuple("Label exceeds maximum length of ", ETokenClass::label, 0),
          std::make_tuple("String exceeds maximum length of ", ETokenClass::string, 2)})
    {
        const std::string strLength = Between(strMessage, pszPrefix, " characters");
        if (strLength.empty() || strLength.size() > 9 ||
            strLength.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::size_t nMaximum = std::stoul(strLength);
        for (const SLineToken& token : tokens)
            if (token.eClass == eClass && token.nLength > nMaximum + nQuotes)
                return &token;
    }
    return nullptr;
}

} // namespace

std::string MessageWithoutLine(int nLine, const std::string& strText)
{
    const std::string strPrefix = "Line " + std::to_string(nLine) + ": ";
    if (strText.compare(0, strPrefix.size(), strPrefix) == 0)
        return strText.substr(strPrefix.size());
    return strText;
}

SLspRange MessageRange(const CLspDocument& document, int nLine, const std::string& strMessage)
{
    const std::size_t nBegin = document.AssemblerLineBegin(nLine);
    const std::size_t nEnd = document.AssemblerLineEnd(nLine);
    if (nBegin == nEnd)
        return RangeOf(document, nBegin, nEnd);
    const char* pLine = document.Text().data() + nBegin;
    const std::size_t nLength = nEnd - nBegin;
    std::vector<SLineToken> tokens;
    ScanLine(pLine, nLength, tokens);

    const std::size_t nFirstQuote = strMessage.find('\'');
    if (nFirstQuote == std::string::npos)
    {
        const SLineToken* pToken = UnquotedToken(strMessage, pLine, tokens);
        if (pToken == nullptr)
            return RangeOf(document, nBegin, nEnd);
        return RangeOf(document, nBegin + pToken->nStart, nBegin + pToken->nStart + pToken->nLength);
    }

    // The quoted token: up to the last quote (a token may hold quotes), or
    // else up to the next one.
    std::vector<std::string> candidates;
    const std::size_t nLastQuote = strMessage.rfind('\'');
    const std::size_t nNextQuote = strMessage.find('\'', nFirstQuote + 1);
    if (nLastQuote > nFirstQuote + 1)
        candidates.push_back(strMessage.substr(nFirstQuote + 1, nLastQuote - nFirstQuote - 1));
    if (nNextQuote != std::string::npos && nNextQuote != nLastQuote && nNextQuote > nFirstQuote + 1)
        candidates.push_back(strMessage.substr(nFirstQuote + 1, nNextQuote - nFirstQuote - 1));

    for (const std::string& strCandidate : candidates)
        for (const SLineToken& token : tokens)
            if (token.nLength == strCandidate.size() &&
                strCandidate.compare(0, std::string::npos, pLine + token.nStart, token.nLength) == 0)
                return RangeOf(document, nBegin + token.nStart, nBegin + token.nStart + token.nLength);
    // A character the converter rejects is no token of the scanner's.
    const std::string strLine(pLine, nLength);
    for (const std::string& strCandidate : candidates)
    {
        const std::size_t nAt = strLine.find(strCandidate);
        if (nAt != std::string::npos)
            return RangeOf(document, nBegin + nAt, nBegin + nAt + strCandidate.size());
    }
    return RangeOf(document, nBegin, nEnd);
}

std::vector<SDiagnostic> CheckDocument(const CLspDocument& document, int& nErrors,
                                       std::unique_ptr<CAssembler>& pAssembler, const CStopToken& stop)
{
    nErrors = 0;
    pAssembler.reset();
    std::vector<SDiagnostic> diagnostics;
    const std::string& strText = document.Text();
    if (strText.size() > kMaxCheckedBytes)
    {
        diagnostics.push_back({{{0, 0}, {0, 0}},
                               kSeverityInformation,
                               "The document is not checked: it is longer than " +
                                   std::to_string(kMaxCheckedBytes >> 20) + " MB"});
        return diagnostics;
    }
    CDiagnosticsTarget target;
    const std::string strName = NameOf(document.Uri());
    switch (document.Kind())
    {
    case EDocumentKind::source:
        nErrors = CheckSource(target, strName, strText.data(), strText.size(), pAssembler);
        break;
    case EDocumentKind::rows2:
        nErrors = CheckRows(target, strName, strText.data(), strText.size(), 2);
        break;
    case EDocumentKind::rows16:
        nErrors = CheckRows(target, strName, strText.data(), strText.size(), 16);
        break;
    }
    diagnostics.reserve(target.m_Messages.size() + 1);
    std::size_t nPlaced = 0;
    for (const auto& [nLine, strText] : target.m_Messages)
    {
        if (++nPlaced % 256 == 0)
            stop.Check();
        std::string strMessage = MessageWithoutLine(nLine, strText);
        diagnostics.push_back({MessageRange(document, nLine, strMessage), kSeverityError,
                               std::move(strMessage)});
    }
    if (target.m_nLeftOut > 0)
    {
        const SLspPosition end = document.PositionOf(strText.size());
        diagnostics.push_back({{end, end},
                               kSeverityInformation,
                               std::to_string(target.m_nLeftOut) + " more messages are not shown"});
    }
    return diagnostics;
}

