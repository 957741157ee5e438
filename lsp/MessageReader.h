#pragma once
// Reads the framed JSON-RPC messages of the protocol from a byte stream:
// a header section of "Name: value" lines ended by an empty line, then a body
// of exactly Content-Length bytes of JSON. Each call hands back one message,
// or the error to answer for input that is not one, or the end of the input.
// Memory stays bounded whatever the input declares.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

// Where the bytes come from: the server's standard input, or a buffer.
class CByteSource
{
public:
    virtual ~CByteSource() = default;
    // Reads up to nSize bytes; 0 at the end of the input.
    virtual std::size_t Read(char* pBuffer, std::size_t nSize) = 0;
};

// A buffer in memory, for tests and the fuzz target.
class CBufferSource : public CByteSource
{
public:
    CBufferSource(const char* pData, std::size_t nSize) : m_pData(pData), m_nSize(nSize) {}
    std::size_t Read(char* pBuffer, std::size_t nSize) override;

private:
    const char* m_pData;
    std::size_t m_nSize;
    std::size_t m_nAt = 0;
};

// JSON-RPC's error codes the reader and the dispatcher answer with.
enum EJsonRpcError
{
    kParseError = -32700,
    kInvalidRequest = -32600,
    kMethodNotFound = -32601,
    kInvalidParams = -32602,
    kInternalError = -32603,
    kServerNotInitialized = -32002,
    kRequestCancelled = -32800,
    kRequestFailed = -32803,
};

struct SReadResult
{
    enum EKind
    {
        message, // m_Message is a request, a notification or a response
        error,   // answer with m_nErrorCode, m_strError and m_Id
        end,     // the input has ended
    };
    EKind eKind = end;
    nlohmann::json m_Message;
    int m_nErrorCode = 0;
    std::string m_strError;
    // The id the error answers: the request's when it could be read, else null.
    nlohmann::json m_Id;
};

class CMessageReader
{
public:
    // Bounds: the bytes of one header line, the lines of one header section,
    // and the bytes of one body.
    static constexpr std::size_t kMaxHeaderLine = 1024;
    static constexpr int kMaxHeaderLines = 32;
    static constexpr std::size_t kMaxBody = 256u << 20;

    explicit CMessageReader(CByteSource& source) : m_Source(source) {}

    SReadResult Next();

private:
    // Reads one header line without its "\r\n" or "\n"; false at the end of
    // the input. bTooLong is set when the line passed kMaxHeaderLine (its
    // rest is skipped).
    bool ReadLine(std::string& strLine, bool& bTooLong);
    bool ReadByte(char& ch);
    // Reads nSize bytes into strBody; false when the input ends first.
    bool ReadBody(std::size_t nSize, std::string& strBody);
    bool SkipBytes(std::size_t nSize);

    CByteSource& m_Source;
    char m_Buffer[65536];
    std::size_t m_nBufferAt = 0;
    std::size_t m_nBufferEnd = 0;
    // Body bytes of a refused message, skipped before the next one is read.
    std::size_t m_nSkipPending = 0;
};

// Parses a message's body; a large one's longest string (a document's
// text) is decoded on its own, so that it is held once. The body may be
// changed. Throws as nlohmann::json::parse does.
nlohmann::json ParseBody(std::string& strBody);

// The checks of a message's shape after it parsed: an object with
// "jsonrpc": "2.0" and a string method (a request or a notification), or a
// response. Fills the error of the result and returns false otherwise.
bool ValidateMessage(const nlohmann::json& message, SReadResult& result);
