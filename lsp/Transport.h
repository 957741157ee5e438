#pragma once
// The server's side of the byte streams: the process's standard input and
// output, and the framing of what it writes (a Content-Length header and
// the JSON body), one whole message at a time whichever thread sends it.

#include "MessageReader.h"

#include <cstddef>
#include <mutex>
#include <string>

// Where the server's messages go.
class CByteSink
{
public:
    virtual ~CByteSink() = default;
    // Writes all the bytes; false when they could not be written.
    virtual bool Write(const char* pData, std::size_t nSize) = 0;
};

class CStandardInput : public CByteSource
{
public:
    std::size_t Read(char* pBuffer, std::size_t nSize) override;
};

class CStandardOutput : public CByteSink
{
public:
    // Puts both streams in binary mode where the system has a text mode.
    CStandardOutput();
    bool Write(const char* pData, std::size_t nSize) override;
};

class CLspTransport
{
public:
    explicit CLspTransport(CByteSink& output) : m_Output(output) {}

    // Sends one message, given as its JSON text.
    void Send(const std::string& strBody);
    // A response: the id's JSON text and the result's, or an error.
    void SendResult(const std::string& strId, const struct SJsonText& result);
    void SendError(const std::string& strId, int nCode, const std::string& strMessage);
    void SendNotification(const char* pszMethod, const std::string& strParams);
    // A warning in the client's log.
    void LogWarning(const std::string& strText);

private:
    CByteSink& m_Output;
    std::mutex m_Mutex;
};
