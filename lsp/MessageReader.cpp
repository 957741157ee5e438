#include "MessageReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{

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

std::size_t CBufferSource::Read(char* pBuffer, std::size_t nSize)
{
    const std::size_t nCount = std::min(nSize, m_nSize - m_nAt);
    if (nCount > 0)
        std::memcpy(pBuffer, m_pData + m_nAt, nCount);
    m_nAt += nCount;
    return nCount;
}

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
            strLine.erase(0, strLine.size() - kMaxHeaderLine);
            bTooLong = true;
        }
    }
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
        if (strBody.size() >= nFirstPart && strBody.capacity() < nSize)
            strBody.reserve(nSize);
        if (m_nBufferAt == m_nBufferEnd)
        {
            m_nBufferAt = 0;
            m_nBufferEnd = m_Source.Read(m_Buffer, sizeof m_Buffer);
            if (m_nBufferEnd == 0)
                return false;
        }
        const std::size_t nTake = std::min(nSize - strBody.size(), m_nBufferEnd - m_nBufferAt);
        strBody.append(m_Buffer + m_nBufferAt, nTake);
        m_nBufferAt += nTake;
    }
    return true;
}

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

SReadResult CMessageReader::Next()
{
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
        if (nFound != std::string::npos && nFound > 0)
        {
            strLine.erase(0, nFound);
            strProblem.clear();
            bHaveLength = false;
            nLines = 1;
            bTooLong = false;
        }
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
        const bool bDigits = !strValue.empty() && strValue.size() <= 15 &&
                             std::all_of(strValue.begin(), strValue.end(), [](char ch) {
                                 return ch >= '0' && ch <= '9';
                             });
        const unsigned long long nValue = bDigits ? std::stoull(strValue) : 0;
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
    if (nLength > kMaxBody)
    {
        m_nSkipPending = static_cast<std::size_t>(nLength);
        return Error(kInvalidRequest, "Invalid request: a message of " + std::to_string(nLength) +
                                          " bytes is longer than the " +
                                          std::to_string(kMaxBody) + " bytes accepted");
    }

    std::string strBody;
    if (!ReadBody(static_cast<std::size_t>(nLength), strBody))
        return SReadResult();
    SReadResult result;
    try
    {
        result.m_Message = nlohmann::json::parse(strBody);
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
    if (!ValidateMessage(result.m_Message, result))
        return result;
    result.eKind = SReadResult::message;
    return result;
}

bool ValidateMessage(const nlohmann::json& message, SReadResult& result)
{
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
        if (!itId->is_number_integer() && !itId->is_string())
            return fail("the id must be an integer or a string", nullptr);
        id = *itId;
    }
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
    const auto itParams = message.find("params");
    if (itParams != message.end() && !itParams->is_object() && !itParams->is_array() &&
        !itParams->is_null())
        return fail("the params must be an object or an array", id);
    return true;
}
