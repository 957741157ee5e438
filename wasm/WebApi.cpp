// What the web page calls in the core. The page's worker writes the
// editor's text into the module's in-memory file system and runs the same
// flows as the window and the command line there; the page itself colours
// lines with the scanner. Results come back as JSON text that the caller
// frees with QuorvelFree.

#include "reader/LineScanner.h"
#include "sink/MessageSink.h"
#include "translate/TranslateFlows.h"

#include <nlohmann/json.hpp>

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Keeps the messages in order, as the message list shows them.
class CPageTarget : public CTranslateTarget
{
public:
    nlohmann::json m_Messages = nlohmann::json::array();

protected:
    void AppendMessage(int nLine, const std::string& strText) override
    {
        nlohmann::json message = {{"line", nLine}, {"text", strText}};
        // A text that is not all UTF-8 also comes as its bytes, so that the
        // page can show each stray byte as the window does.
        if (!IsUtf8(strText))
            message["bytes"] = std::vector<unsigned char>(strText.begin(), strText.end());
        m_Messages.push_back(std::move(message));
    }

private:
    // The window's rule: shortest forms only, no surrogates, up to U+10FFFF.
    static bool IsUtf8(const std::string& strText)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(strText.data());
        const std::size_t nLength = strText.size();
        for (std::size_t i = 0; i < nLength;)
        {
            const unsigned c = p[i];
            if (c < 0x80)
            {
                ++i;
                continue;
            }
            const std::size_t nSequence = c < 0xC2 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 0;
            if (nSequence == 0 || nLength - i < nSequence)
                return false;
            for (std::size_t k = 1; k < nSequence; ++k)
                if ((p[i + k] & 0xC0) != 0x80)
                    return false;
            if ((c == 0xE0 && p[i + 1] < 0xA0) || (c == 0xED && p[i + 1] >= 0xA0) ||
                (c == 0xF0 && p[i + 1] < 0x90) || (c == 0xF4 && p[i + 1] >= 0x90))
                return false;
            i += nSequence;
        }
        return true;
    }
};

char* Result(const CPageTarget& target, int nResult)
{
    nlohmann::json result = {{"status", nResult}, {"messages", target.m_Messages}};
    if (nResult < 0)
    {
        result["failedPath"] = target.m_strFailedPath;
        result["failureReason"] = target.m_strFailureReason;
    }
    // Messages quote the user's bytes, which need not be UTF-8: in "text"
    // those become U+FFFD ("bytes" has them as they are).
    const std::string strText = result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    char* pszText = static_cast<char*>(std::malloc(strText.size() + 1));
    if (pszText != nullptr)
        std::memcpy(pszText, strText.c_str(), strText.size() + 1);
    return pszText;
}

// Words the scanner's classes as the page's styles name them.
const char* ClassName(ETokenClass eClass)
{
    switch (eClass)
    {
    case ETokenClass::opcode: return "opcode";
    case ETokenClass::trapAlias: return "trap";
    case ETokenClass::directive: return "directive";
    case ETokenClass::registerName: return "register";
    case ETokenClass::number: return "number";
    case ETokenClass::string: return "string";
    case ETokenClass::label: return "label";
    case ETokenClass::punctuation: return "punctuation";
    case ETokenClass::comment: return "comment";
    case ETokenClass::bad: return "bad";
    }
    return "bad";
}
} // namespace

extern "C" {

// Assemble (nBase 0) or Convert (2 or 16) of the file at strPath, which the
// caller wrote; the outputs are left beside it.
EMSCRIPTEN_KEEPALIVE char* QuorvelTranslate(const char* pszPath, int nBase)
{
    CPageTarget target;
    const std::string strPath = pszPath;
    const int nResult = nBase == 0 ? AssembleFile(target, strPath) : ConvertFile(target, strPath, nBase);
    return Result(target, nResult);
}

// The live check: the same passes over text in memory, nothing written.
EMSCRIPTEN_KEEPALIVE char* QuorvelCheck(const char* pszName, const char* pBytes, std::size_t nLength,
                                        int nBase)
{
    CPageTarget target;
    const int nResult = nBase == 0 ? CheckSource(target, pszName, pBytes, nLength)
                                   : CheckRows(target, pszName, pBytes, nLength, nBase);
    return Result(target, nResult);
}

// The tokens of one line as a flat array: class index, start byte, length.
// The array lives until the next call; its length is in *pnCount (triples).
EMSCRIPTEN_KEEPALIVE const int* QuorvelScanLine(const char* pLine, std::size_t nLength, int* pnCount)
{
    static std::vector<SLineToken> tokens;
    static std::vector<int> flat;
    tokens.clear();
    flat.clear();
    ScanLine(pLine, nLength, tokens);
    for (const SLineToken& token : tokens)
    {
        flat.push_back(static_cast<int>(token.eClass));
        flat.push_back(static_cast<int>(token.nStart));
        flat.push_back(static_cast<int>(token.nLength));
    }
    *pnCount = static_cast<int>(tokens.size());
    return flat.data();
}

// The class names in the order of the indices QuorvelScanLine gives.
EMSCRIPTEN_KEEPALIVE char* QuorvelTokenClasses()
{
    nlohmann::json names = nlohmann::json::array();
    for (int i = 0; i <= static_cast<int>(ETokenClass::bad); ++i)
        names.push_back(ClassName(static_cast<ETokenClass>(i)));
    const std::string strText = names.dump();
    char* pszText = static_cast<char*>(std::malloc(strText.size() + 1));
    if (pszText != nullptr)
        std::memcpy(pszText, strText.c_str(), strText.size() + 1);
    return pszText;
}

EMSCRIPTEN_KEEPALIVE void QuorvelFree(void* p)
{
    std::free(p);
}
}
