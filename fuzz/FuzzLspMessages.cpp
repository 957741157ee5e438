// The language server's message reader on arbitrary bytes, handed over in
// pieces of sizes the input's first byte picks (as a pipe may deliver them).
// Checked whatever the bytes hold:
// - reading ends, with one result at most for each byte and one end;
// - an error is a parse error or an invalid request, with a text;
// - a message is an object with "jsonrpc": "2.0" that can be written out,
//   and framed again it reads back as itself.

#include "FuzzSupport.h"

#include "lsp/MessageReader.h"

#include <algorithm>
#include <cstring>

namespace
{

class CPieceSource : public CByteSource
{
public:
    CPieceSource(const char* pData, std::size_t nSize, std::size_t nPiece)
        : m_pData(pData), m_nSize(nSize), m_nPiece(nPiece)
    {
    }

    std::size_t Read(char* pBuffer, std::size_t nSize) override
    {
        const std::size_t nCount = std::min({nSize, m_nPiece, m_nSize - m_nAt});
        std::memcpy(pBuffer, m_pData + m_nAt, nCount);
        m_nAt += nCount;
        return nCount;
    }

private:
    const char* m_pData;
    std::size_t m_nSize;
    std::size_t m_nPiece;
    std::size_t m_nAt = 0;
};

const std::size_t kPieces[] = {1, 2, 3, 7, 64, 4096, 65536};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize == 0)
        return 0;
    const std::size_t nPiece = kPieces[pData[0] % (sizeof kPieces / sizeof kPieces[0])];
    CPieceSource source(reinterpret_cast<const char*>(pData + 1), nSize - 1, nPiece);
    CMessageReader reader(source);
    std::size_t nResults = 0;
    for (;;)
    {
        const SReadResult result = reader.Next();
        if (result.eKind == SReadResult::end)
            break;
        if (++nResults > nSize)
            FuzzFailure("more results than bytes: the reader does not advance");
        if (result.eKind == SReadResult::error)
        {
            if (result.m_nErrorCode != kParseError && result.m_nErrorCode != kInvalidRequest)
                FuzzFailure("error code %d", result.m_nErrorCode);
            if (result.m_strError.empty())
                FuzzFailure("an error without a text");
            if (!result.m_Id.is_null() && !result.m_Id.is_string() && !result.m_Id.is_number_integer())
                FuzzFailure("an error answers an id that is no id");
            continue;
        }
        if (!result.m_Message.is_object() || result.m_Message.value("jsonrpc", "") != "2.0")
            FuzzFailure("a message that is no JSON-RPC object");
        const std::string strBody =
            result.m_Message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        const std::string strFramed =
            "Content-Length: " + std::to_string(strBody.size()) + "\r\n\r\n" + strBody;
        CBufferSource again(strFramed.data(), strFramed.size());
        CMessageReader rereader(again);
        const SReadResult reread = rereader.Next();
        if (reread.eKind != SReadResult::message ||
            reread.m_Message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) != strBody)
            FuzzFailure("a message written out does not read back as itself");
    }
    return 0;
}
