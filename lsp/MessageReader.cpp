/*
 * Turns a byte stream into JSON-RPC messages, one for each call of Next. Next first drops the body
 * left over from a refused message, then collects a header section, reads the body it announces,
 * parses it and checks its shape. ReadByte, ReadBody and SkipBytes all draw from one buffer
 * window, m_nBufferAt to m_nBufferEnd, so bytes read ahead for one step serve the next one.
 * Malformed input becomes an error result to answer, while input that stops midway becomes the end
 * result.
 */
#include "MessageReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{

// Must stay in lower case, since it is compared with text that has been through Lower.
const char kContentLength[] = "content-length";

std::string Lower(const std::string& str)
{
    std::string strLower(str);
    for (char& ch : strLower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return strLower;
}

std::string Trim(const std::string& str)
{
    const std::size_t nBegin = str.find_first_not_of(" \t");
    if (nBegin == std::string::npos)
        return std::string();
    const std::size_t nEnd = str.find_last_not_of(" \t");
    return str.substr(nBegin, nEnd - nBegin + 1);
}

SReadResult Error(int nCode, std::string strText, nlohmann::json id = nullptr)
{
    SReadResult result;
    result.eKind = SReadResult::error;
    result.m_nErrorCode = nCode;
    result.m_strError = std::move(strText);
    result.m_Id = std::move(id);
    return result;
}

} // namespace

// Returns 0 once the buffer is used up, which the reader takes as the end of the input. The copy
// is skipped for a count of 0, so an empty source may hold a null pointer.
std::size_t CBufferSource::Read(char* pBuffer, std::size_t nSize)
{
    const std::size_t nCount = std::min(nSize, m_nSize - m_nAt);
    if (nCount > 0)
        std::memcpy(pBuffer, m_pData + m_nAt, nCount);
    m_nAt += nCount;
    return nCount;
}

// Refills the window only when it is used up. At the end of the input both indexes are 0, so a
// later call asks the source again.
bool CMessageReader::ReadByte(char& ch)
{
    if (m_nBufferAt == m_nBufferEnd)
    {
        m_nBufferAt = 0;
        m_nBufferEnd = m_Source.Read(m_Buffer, sizeof m_Buffer);
        if (m_nBufferEnd == 0)
            return false;
    }
    ch = m_Buffer[m_nBufferAt++];
    return true;
}

// An unfinished last line, with no line feed before the input ends, gives false and is not handed
// on as a header.
bool CMessageReader::ReadLine(std::string& strLine, bool& bTooLong)
{
    strLine.clear();
    bTooLong = false;
    char ch;
    for (;;)
    {
        if (!ReadByte(ch))
            return false;
        if (ch == '\n')
            break;
        strLine.push_back(ch);
        // Only the line's last bytes are kept: after a body shorter than its
        // Content-Length said, the next message's header follows its rest
        // on the same line, and is found there.
        if (strLine.size() > 2 * kMaxHeaderLine)
        {
            // Cutting only at twice the limit keeps the erasing rare: at 2049 bytes the first 1025
            // go and the last 1024 stay, so about a thousand bytes arrive between two cuts.
            strLine.erase(0, strLine.size() - kMaxHeaderLine);
            bTooLong = true;
        }
    }
    // Catches lines that passed the limit without reaching the cut above, those of 1025 to 2048
    // bytes.
    if (strLine.size() > kMaxHeaderLine)
        bTooLong = true;
    if (!strLine.empty() && strLine.back() == '\r')
        strLine.pop_back();
    return true;
}

bool CMessageReader::ReadBody(std::size_t nSize, std::string& strBody)
{
    strBody.clear();
    // The declared size is reserved only once a megabyte of it has come, so
    // that a length alone reserves little; past that, growing by doubling
    // would hold the body twice over while it moves.
    const std::size_t nFirstPart = std::size_t(1) << 20;
    strBody.reserve(std::min(nSize, nFirstPart));
    while (strBody.size() < nSize)
    {
        // True at most once for each body, because the capacity then covers nSize.
        if (strBody.size() >= nFirstPart && strBody.capacity() < nSize)
            strBody.reserve(nSize);
        if (m_nBufferAt == m_nBufferEnd)
        {
            m_nBufferAt = 0;
            m_nBufferEnd = m_Source.Read(m_Buffer, sizeof m_Buffer);
            if (m_nBufferEnd == 0)
                return false;
        }
        // Never takes more than the body still lacks, so the next message's header stays in the
        // buffer.
        const std::size_t nTake = std::min(nSize - strBody.size(), m_nBufferEnd - m_nBufferAt);
        strBody.append(m_Buffer + m_nBufferAt, nTake);
        m_nBufferAt += nTake;
    }
    return true;
}

// Advances through the same window as ReadBody but stores nothing, so a huge declared length costs
// time and no memory. False when the input ends first.
bool CMessageReader::SkipBytes(std::size_t nSize)
{
    while (nSize > 0)
    {
        if (m_nBufferAt == m_nBufferEnd)
        {
            m_nBufferAt = 0;
            m_nBufferEnd = m_Source.Read(m_Buffer, sizeof m_Buffer);
            if (m_nBufferEnd == 0)
                return false;
        }
        const std::size_t nTake = std::min(nSize, m_nBufferEnd - m_nBufferAt);
        m_nBufferAt += nTake;
        nSize -= nTake;
    }
    return true;
}

namespace
{
// Bodies from this size on have their longest string (a document's text)
// taken out before the parse: the parser would hold it twice over, with room
// to grow, which makes a large document cost several times its size.
constexpr std::size_t kLargeBody = 1u << 20;
// Stands for the string taken out while the rest is parsed.
const char kTakenOut[] = "\\u0000quorvel: the text taken out\\u0000";
// What the parser makes of kTakenOut, each escape having become a zero byte; the two must be
// changed together. Its length has to come from sizeof, as a C string function would stop at the
// leading zero.
const char kTakenOutValue[] = "\0quorvel: the text taken out\0";

// Decodes the JSON string's content [nBegin, nEnd) into strText; false for
// anything the parser would refuse (it then parses the whole, and says so).
bool DecodeString(const std::string& strBody, std::size_t nBegin, std::size_t nEnd, std::string& strText)
{
    strText.clear();
    // Decoding never lengthens the text: a six-byte escape gives at most three bytes and a
    // twelve-byte pair gives four. One reservation is therefore enough.
    strText.reserve(nEnd - nBegin);
    // Reads four hexadecimal digits at i, in either case, since setting bit 0x20 folds 'A' to 'a'.
    // False when fewer than four are left before nEnd.
    auto hex4 = [&](std::size_t i, unsigned& nValue) {
        if (i + 4 > nEnd)
            return false;
        nValue = 0;
        for (std::size_t j = i; j < i + 4; ++j)
        {
            const char c = strBody[j];
            nValue <<= 4;
            if (c >= '0' && c <= '9')
                nValue |= static_cast<unsigned>(c - '0');
            else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
                nValue |= static_cast<unsigned>((c | 0x20) - 'a' + 10);
            else
                return false;
        }
        return true;
    };
    for (std::size_t i = nBegin; i < nEnd;)
    {
        // Plain ASCII goes over in runs.
        std::size_t nRun = i;
        while (nRun < nEnd)
        {
            const unsigned char c = static_cast<unsigned char>(strBody[nRun]);
            if (c < 0x20 || c >= 0x80 || c == '\\')
                break;
            ++nRun;
        }
        if (nRun > i)
        {
            strText.append(strBody, i, nRun - i);
            i = nRun;
            continue;
        }
        const unsigned char ch = static_cast<unsigned char>(strBody[i]);
        // JSON allows control characters in a string only as escapes.
        if (ch < 0x20)
            return false;
        if (ch >= 0x80)
        {
            // Well-formed UTF-8 only, as the parser demands.
            std::size_t nBytes = 0;
            // The range allowed for the second byte, narrowed for four lead bytes: after 0xE0 and
            // 0xF0 it shuts out overlong forms, after 0xED the surrogates, and after 0xF4 anything
            // above U+10FFFF. Lead bytes 0xC0 and 0xC1 match no branch, as they could only begin
            // overlong forms.
            unsigned char chLow = 0x80, chHigh = 0xBF;
            if (ch >= 0xC2 && ch <= 0xDF)
                nBytes = 2;
            else if (ch >= 0xE0 && ch <= 0xEF)
            {
                nBytes = 3;
                if (ch == 0xE0)
                    chLow = 0xA0;
                if (ch == 0xED)
                    chHigh = 0x9F;
            }
            else if (ch >= 0xF0 && ch <= 0xF4)
            {
                nBytes = 4;
                if (ch == 0xF0)
                    chLow = 0x90;
                if (ch == 0xF4)
                    chHigh = 0x8F;
            }
            if (nBytes == 0 || i + nBytes > nEnd)
                return false;
            const unsigned char ch1 = static_cast<unsigned char>(strBody[i + 1]);
            if (ch1 < chLow || ch1 > chHigh)
                return false;
            for (std::size_t j = 2; j < nBytes; ++j)
                if ((static_cast<unsigned char>(strBody[i + j]) & 0xC0) != 0x80)
                    return false;
            strText.append(strBody, i, nBytes);
            i += nBytes;
            continue;
        }
        if (ch != '\\')
        {
            strText += static_cast<char>(ch);
            ++i;
            continue;
        }
        if (i + 1 >= nEnd)
            return false;
        const char chEscape = strBody[i + 1];
        i += 2;
        switch (chEscape)
        {
        case '"': strText += '"'; break;
        case '\\': strText += '\\'; break;
        case '/': strText += '/'; break;
        case 'b': strText += '\b'; break;
        case 'f': strText += '\f'; break;
        case 'n': strText += '\n'; break;
        case 'r': strText += '\r'; break;
        case 't': strText += '\t'; break;
        case 'u':
        {
            unsigned nCode = 0;
            if (!hex4(i, nCode))
                return false;
            i += 4;
            // A low surrogate is valid only as the second half of a pair, which the next branch
            // consumes.
            if (nCode >= 0xDC00 && nCode <= 0xDFFF)
                return false;
            if (nCode >= 0xD800 && nCode <= 0xDBFF)
            {
                unsigned nLow = 0;
                if (i + 2 > nEnd || strBody[i] != '\\' || strBody[i + 1] != 'u' || !hex4(i + 2, nLow) ||
                    nLow < 0xDC00 || nLow > 0xDFFF)
                    return false;
                i += 6;
                nCode = 0x10000 + ((nCode - 0xD800) << 10) + (nLow - 0xDC00);
            }
            // Writes the code point as UTF-8 in one to four bytes; 0xE9, for example, becomes 0xC3
            // 0xA9.
            if (nCode < 0x80)
                strText += static_cast<char>(nCode);
            else if (nCode < 0x800)
            {
                strText += static_cast<char>(0xC0 | (nCode >> 6));
                strText += static_cast<char>(0x80 | (nCode & 0x3F));
            }
            else if (nCode < 0x10000)
            {
                strText += static_cast<char>(0xE0 | (nCode >> 12));
                strText += static_cast<char>(0x80 | ((nCode >> 6) & 0x3F));
                strText += static_cast<char>(0x80 | (nCode & 0x3F));
            }
            else
            {
                strText += static_cast<char>(0xF0 | (nCode >> 18));
                strText += static_cast<char>(0x80 | ((nCode >> 12) & 0x3F));
                strText += static_cast<char>(0x80 | ((nCode >> 6) & 0x3F));
                strText += static_cast<char>(0x80 | (nCode & 0x3F));
            }
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// Puts the text back where the stand-in is; false when it is not found.
bool PutBack(nlohmann::json& value, std::string& strText)
{
    // Searches depth first and stops at the first match, moving strText into it. Only values are
    // compared, not the keys of objects.
    if (value.is_string())
    {
        std::string& strValue = value.get_ref<std::string&>();
        // The size is compared first, so long strings are turned down without looking at their
        // bytes.
        if (strValue.size() == sizeof kTakenOutValue - 1 &&
            strValue.compare(0, std::string::npos, kTakenOutValue, sizeof kTakenOutValue - 1) == 0)
        {
            strValue = std::move(strText);
            return true;
        }
        return false;
    }
    if (value.is_object() || value.is_array())
        for (nlohmann::json& item : value)
            if (PutBack(item, strText))
                return true;
    return false;
}
} // namespace

nlohmann::json ParseBody(std::string& strBody)
{
    // Small bodies gain nothing from the detour and go straight to the parser.
    if (strBody.size() < kLargeBody)
        return nlohmann::json::parse(strBody);
    // The longest string: outside strings a quote opens one, and inside
    // one only an unescaped quote ends it.
    std::size_t nBest = 0, nBestEnd = 0;
    for (std::size_t i = strBody.find('"'); i != std::string::npos; i = strBody.find('"', i + 1))
    {
        const std::size_t nBegin = i + 1;
        // The closing quote is the next one after an even number of
        // backslashes.
        std::size_t j = strBody.find('"', nBegin);
        while (j != std::string::npos)
        {
            // An even run of backslashes is made of escaped backslashes, so the quote after it is
            // real; an odd run escapes the quote. The count stops at nBegin, so it never leaves
            // the string.
            std::size_t nSlashes = 0;
            while (j - nSlashes > nBegin && strBody[j - nSlashes - 1] == '\\')
                ++nSlashes;
            if (nSlashes % 2 == 0)
                break;
            j = strBody.find('"', j + 1);
        }
        if (j == std::string::npos)
            break; // unterminated: the parser says so
        if (j - nBegin > nBestEnd - nBest)
            nBest = nBegin, nBestEnd = j;
        i = j;
    }
    std::string strText;
    // The detour is taken only for a string of at least half a megabyte as written. When decoding
    // fails the body is still untouched, so the parser sees it whole and reports the error itself.
    if (nBestEnd - nBest < kLargeBody / 2 || !DecodeString(strBody, nBest, nBestEnd, strText))
        return nlohmann::json::parse(strBody);
    const std::string strStandIn(kTakenOut);
    // Only the content between the quotes is replaced, so the body keeps its JSON structure.
    strBody.replace(nBest, nBestEnd - nBest, strStandIn);
    // Asks for the large block to be given back before the parser builds its tree, while strText
    // holds the decoded copy.
    strBody.shrink_to_fit();
    nlohmann::json message = nlohmann::json::parse(strBody);
    // The exception derives from nlohmann::json::exception, so Next answers it as an error like
    // the other parse failures.
    if (!PutBack(message, strText))
        throw nlohmann::json::other_error::create(501, "the text taken out was not found", nullptr);
    return message;
}

SReadResult CMessageReader::Next()
{
    // Skipping waits until this call so that the error for the refused message could be returned
    // before its body had arrived.
    if (m_nSkipPending > 0)
    {
        const std::size_t nSkip = m_nSkipPending;
        m_nSkipPending = 0;
        if (!SkipBytes(nSkip))
            return SReadResult();
    }

    std::string strLine;
    std::string strProblem;
    bool bHaveLength = false;
    unsigned long long nLength = 0;
    int nLines = 0;
    for (;;)
    {
        bool bTooLong = false;
        if (!ReadLine(strLine, bTooLong))
            return SReadResult();
        if (strLine.empty())
        {
            // Stray empty lines between messages are passed over.
            if (nLines == 0)
                continue;
            break;
        }
        ++nLines;
        const std::string strLower = Lower(strLine);
        // A header after the rest of a broken message starts a new section;
        // what came before it was answered already.
        const std::size_t nFound = strLower.rfind(kContentLength);
        // Example: after a short body the line may read {"a":1}Content-Length: 20, and everything
        // before the header name is cut off. At position 0 it is an ordinary header, and the
        // section's state must be kept.
        if (nFound != std::string::npos && nFound > 0)
        {
            strLine.erase(0, nFound);
            strProblem.clear();
            bHaveLength = false;
            nLines = 1;
            bTooLong = false;
        }
        // A problem is noted and reading goes on to the empty line, so one broken section gets one
        // answer. If several are found, the last one is reported.
        if (bTooLong)
        {
            strProblem = "a header line is too long";
            continue;
        }
        if (nLines > kMaxHeaderLines)
        {
            strProblem = "too many header lines";
            continue;
        }
        const std::size_t nColon = strLine.find(':');
        if (nColon == std::string::npos)
        {
            strProblem = "a header line has no ':'";
            continue;
        }
        const std::string strName = Lower(Trim(strLine.substr(0, nColon)));
        const std::string strValue = Trim(strLine.substr(nColon + 1));
        if (strName != kContentLength)
            continue; // Content-Type and any other header are tolerated
        // Fifteen digits always fit an unsigned long long, so std::stoull cannot throw here. A
        // sign, a space inside or an empty value is refused.
        const bool bDigits = !strValue.empty() && strValue.size() <= 15 &&
                             std::all_of(strValue.begin(), strValue.end(), [](char ch) {
                                 return ch >= '0' && ch <= '9';
                             });
        const unsigned long long nValue = bDigits ? std::stoull(strValue) : 0;
        // A repeated header is accepted when it gives the same length. With two different ones
        // neither can be relied on, so the length is dropped and no body is skipped for it.
        if (!bDigits || (bHaveLength && nValue != nLength))
        {
            strProblem = "the Content-Length is not a number of bytes";
            bHaveLength = false;
            continue;
        }
        bHaveLength = true;
        nLength = nValue;
    }

    if (!strProblem.empty())
    {
        // A body whose length is known is skipped, so that the next message
        // is read from its start.
        if (bHaveLength)
            m_nSkipPending = static_cast<std::size_t>(nLength);
        return Error(kParseError, "Parse error: " + strProblem);
    }
    if (!bHaveLength)
        return Error(kParseError, "Parse error: the message has no Content-Length");
    // Refused before any of the body is read or reserved; the next call skips it.
    if (nLength > kMaxBody)
    {
        m_nSkipPending = static_cast<std::size_t>(nLength);
        return Error(kInvalidRequest, "Invalid request: a message of " + std::to_string(nLength) +
                                          " bytes is longer than the " +
                                          std::to_string(kMaxBody) + " bytes accepted");
    }

    std::string strBody;
    // A body cut short by the end of the input counts as the end, as nobody is left to send the
    // rest.
    if (!ReadBody(static_cast<std::size_t>(nLength), strBody))
        return SReadResult();
    SReadResult result;
    // The handler for parse_error has to come before the one for its base class exception, which
    // would otherwise catch it too and lose the byte position.
    try
    {
        result.m_Message = ParseBody(strBody);
    }
    catch (const nlohmann::json::parse_error& error)
    {
        return Error(kParseError,
                     "Parse error: the body is not valid JSON (at byte " +
                         std::to_string(error.byte) + ")");
    }
    catch (const nlohmann::json::exception&)
    {
        // A number beyond what a double holds (1e999) is refused this way.
        return Error(kParseError, "Parse error: the body holds a number out of range");
    }
    // The message passed here lives inside the result that a failed check overwrites.
    if (!ValidateMessage(result.m_Message, result))
        return result;
    result.eKind = SReadResult::message;
    return result;
}

bool ValidateMessage(const nlohmann::json& message, SReadResult& result)
{
    // Assigning to result may destroy message, which can be a part of it. The id is therefore
    // passed by value, and message must not be touched after a failure.
    auto fail = [&result](const std::string& strText, nlohmann::json id) {
        result = Error(kInvalidRequest, "Invalid request: " + strText, std::move(id));
        return false;
    };
    if (message.is_array())
        return fail("batches are not supported", nullptr);
    if (!message.is_object())
        return fail("a message must be a JSON object", nullptr);
    nlohmann::json id = nullptr;
    const auto itId = message.find("id");
    if (itId != message.end())
    {
        // A null or fractional id is refused, and the answer then carries a null id. A message
        // without an id passes as a notification.
        if (!itId->is_number_integer() && !itId->is_string())
            return fail("the id must be an integer or a string", nullptr);
        // Copied now so that the later failures can name the request they answer.
        id = *itId;
    }
    // Compared as a string, so the number 2.0 does not pass.
    const auto itVersion = message.find("jsonrpc");
    if (itVersion == message.end() || *itVersion != "2.0")
        return fail("\"jsonrpc\" must be \"2.0\"", id);
    const auto itMethod = message.find("method");
    if (itMethod == message.end())
    {
        // A response to a request of the server's.
        if (itId != message.end() && (message.contains("result") || message.contains("error")))
            return true;
        return fail("the message has no method", id);
    }
    if (!itMethod->is_string())
        return fail("the method must be a string", id);
    // Absent and null params both pass.
    const auto itParams = message.find("params");
    if (itParams != message.end() && !itParams->is_object() && !itParams->is_array() &&
        !itParams->is_null())
        return fail("the params must be an object or an array", id);
    return true;
}
