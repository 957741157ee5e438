// The framing of the protocol's messages: what each broken input is
// answered with, and that the message after it is still read whole.

#include "lsp/MessageReader.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The length counts bytes, as the protocol asks, and the empty line ends the header: Framed("42")
// gives "Content-Length: 2\r\n\r\n42". No line break follows the body, so the next header starts
// right behind it.
std::string Framed(const std::string& strBody)
{
    return "Content-Length: " + std::to_string(strBody.size()) + "\r\n\r\n" + strBody;
}

const std::string kShutdown = R"({"jsonrpc":"2.0","id":7,"method":"shutdown"})";

struct SBadInputRow
{
    const char* pszName;
    std::string strInput; // followed by a good message
    int nCode;
    const char* pszId; // the id the error answers, as JSON
};

// A frame or JSON text that cannot be read is a parse error, -32700; JSON that parses but is no
// proper message is an invalid request, -32600, and so is a length one byte over 256 MiB. An id is
// echoed only when it is an integer or a string. In the row with length 10 the body read is
// {"jsonrpc" and the 34 bytes after it run into the next header on the same line, so the reader
// has to find that header in mid-line. The rows use kShutdown, which must stay defined above them.
const SBadInputRow g_BadInputRows[] = {
    {"malformed JSON", Framed(R"({"jsonrpc":"2.0",)"), -32700, "null"},
    {"number out of range", Framed(R"({"jsonrpc":"2.0","id":1e999,"method":"x"})"), -32700, "null"},
    {"missing Content-Length", "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n",
     -32700, "null"},
    {"Content-Length that is no number", "Content-Length: 12x\r\n\r\n{}", -32700, "null"},
    {"negative Content-Length", "Content-Length: -2\r\n\r\n{}", -32700, "null"},
    {"two different Content-Lengths", "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}", -32700,
     "null"},
    {"header line without a colon", "Content-Length: 2\r\nnonsense\r\n\r\n{}", -32700, "null"},
    {"header line over the bound",
     "Content-Length: 2\r\nX-Long: " + std::string(5000, 'a') + "\r\n\r\n{}", -32700, "null"},
    {"body shorter than its Content-Length said",
     "Content-Length: 10\r\n\r\n" + kShutdown.substr(0, 10) + kShutdown.substr(10), -32700, "null"},
    {"huge Content-Length",
     "Content-Length: " + std::to_string((256u << 20) + 1) + "\r\n\r\n", -32600, "null"},
    {"JSON that is no object", Framed("42"), -32600, "null"},
    {"batch array", Framed(R"([{"jsonrpc":"2.0","id":1,"method":"shutdown"}])"), -32600, "null"},
    {"no jsonrpc member", Framed(R"({"id":3,"method":"shutdown"})"), -32600, "3"},
    {"method that is no string", Framed(R"({"jsonrpc":"2.0","id":"a","method":5})"), -32600,
     "\"a\""},
    {"id that is no integer or string", Framed(R"({"jsonrpc":"2.0","id":1.5,"method":"x"})"),
     -32600, "null"},
    {"params that are a number", Framed(R"({"jsonrpc":"2.0","id":4,"method":"x","params":1})"),
     -32600, "4"},
    {"neither request nor response", Framed(R"({"jsonrpc":"2.0","id":4})"), -32600, "4"},
};

// Each row gets a fresh reader and, but for the huge length, is read three times: one error, then
// the shutdown message, then the end. A reader that lost its place would give a second error or
// swallow the good message.
TEST(MessageReaderTest, BadInputIsAnsweredAndTheNextMessageRead)
{
    for (const SBadInputRow& row : g_BadInputRows)
    {
        const std::string strInput = row.strInput + Framed(kShutdown);
        // The huge message's body is not there: skipping it ends the input.
        const bool bSkipsToEnd = std::string(row.pszName) == "huge Content-Length";
        CBufferSource source(strInput.data(), strInput.size());
        CMessageReader reader(source);
        const SReadResult error = reader.Next();
        ASSERT_EQ(error.eKind, SReadResult::error) << row.pszName;
        EXPECT_EQ(error.m_nErrorCode, row.nCode) << row.pszName;
        // Comparing JSON text keeps the types apart: the string id "a" must come back with its
        // quotes, and an id that could not be used as null.
        EXPECT_EQ(error.m_Id.dump(), row.pszId) << row.pszName;
        EXPECT_FALSE(error.m_strError.empty()) << row.pszName;
        if (bSkipsToEnd)
        {
            // The skipped length, 268435457 bytes, also covers the shutdown message appended
            // above, so nothing is left to read.
            EXPECT_EQ(reader.Next().eKind, SReadResult::end) << row.pszName;
            continue;
        }
        const SReadResult next = reader.Next();
        ASSERT_EQ(next.eKind, SReadResult::message) << row.pszName;
        EXPECT_EQ(next.m_Message.dump(), nlohmann::json::parse(kShutdown).dump()) << row.pszName;
        EXPECT_EQ(reader.Next().eKind, SReadResult::end) << row.pszName;
    }
}

TEST(MessageReaderTest, HeadersInAnyCaseWithLineFeedsAndContentType)
{
    // The empty first line must not count as a header without a length. The names differ in case,
    // lines end in a bare line feed, and the number has blanks on both sides.
    const std::string strInput = "\r\ncontent-type: application/vscode-jsonrpc; charset=utf-8\n"
                                 "CONTENT-LENGTH:  " + std::to_string(kShutdown.size()) + " \n\n" +
                                 kShutdown + Framed(R"({"jsonrpc":"2.0","id":1,"result":null})");
    CBufferSource source(strInput.data(), strInput.size());
    CMessageReader reader(source);
    const SReadResult request = reader.Next();
    ASSERT_EQ(request.eKind, SReadResult::message);
    EXPECT_EQ(request.m_Message["id"], 7);
    // A response to the server is a message too; the dispatcher passes it over.
    const SReadResult response = reader.Next();
    ASSERT_EQ(response.eKind, SReadResult::message);
    EXPECT_FALSE(response.m_Message.contains("method"));
}

TEST(MessageReaderTest, InputEndingInsideAMessageEndsTheReading)
{
    // The three inputs stop inside a header name, before the empty line, and after 10 of the 40
    // body bytes. Each gives the end, not an error.
    for (const std::string& strInput :
         {std::string("Content-Len"), std::string("Content-Length: 40\r\n"),
          std::string("Content-Length: 40\r\n\r\n{\"jsonrpc\"")})
    {
        CBufferSource source(strInput.data(), strInput.size());
        CMessageReader reader(source);
        EXPECT_EQ(reader.Next().eKind, SReadResult::end) << strInput;
    }
}

TEST(MessageReaderTest, EndlessHeaderKeepsMemoryBounded)
{
    // Megabytes of header without a line end: read to the end in bounded
    // memory, answered once.
    std::string strInput(8 << 20, 'h');
    strInput += "\r\n\r\n";
    CBufferSource source(strInput.data(), strInput.size());
    CMessageReader reader(source);
    // The line of 8388608 bytes is answered like the table's 5000 byte line; the next read shows
    // that its end and the empty line cause no second error.
    EXPECT_EQ(reader.Next().m_nErrorCode, -32700);
    EXPECT_EQ(reader.Next().eKind, SReadResult::end);
}

} // namespace

namespace
{
// A large body's text is decoded apart from the rest: the message must be
// the parser's own, and what the parser refuses stays refused.
TEST(MessageReaderTest, LargeBodiesParseAsTheParserParsesThem)
{
    // At 2 MiB the fill makes the text the large part of the body, and each row but the first puts
    // its special bytes behind it, at the very end of the string.
    const std::string strFill(2u << 20, 'a');
    const struct
    {
        const char* pszName;
        std::string strText; // the JSON text of the large string, without quotes
        bool bValid;
    } rows[] = {
        {"plain", strFill, true},
        {"escapes", strFill + "\\n\\r\\t\\b\\f\\/\\\\\\\"x", true},
        {"unicode escapes", strFill + "\\u00e9\\u20AC\\ud83d\\ude00\\u0000", true},
        {"raw UTF-8", strFill + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {"lone low surrogate", strFill + "\\udc00", false},
        {"lone high surrogate", strFill + "\\ud800x", false},
        {"bad escape", strFill + "\\q", false},
        {"raw control byte", strFill + "\x01", false},
        {"invalid UTF-8", strFill + "\xC0\x80", false},
        {"surrogate as UTF-8", strFill + "\xED\xA0\x80", false},
        {"cut sequence", strFill + "\xE2\x82", false},
    };
    for (const auto& row : rows)
    {
        const std::string strBody = "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/didOpen\",\"params\":"
                                    "{\"textDocument\":{\"uri\":\"file:///a.asm\",\"text\":\"" +
                                    row.strText + "\",\"version\":1}}}";
        // ParseBody gets its own copy, so strBody stays as it was for the library's parse,
        // whatever ParseBody does to its argument.
        std::string strCopy = strBody;
        if (!row.bValid)
        {
            // The library must refuse the row too: this checks the table's bValid before ParseBody
            // is held to it.
            EXPECT_THROW(nlohmann::json::parse(strBody), nlohmann::json::exception) << row.pszName;
            EXPECT_THROW(ParseBody(strCopy), nlohmann::json::exception) << row.pszName;
            continue;
        }
        const nlohmann::json message = ParseBody(strCopy);
        EXPECT_TRUE(message == nlohmann::json::parse(strBody)) << row.pszName;
        // version stands behind the large text, so it is right only if reading went on at the
        // correct place after the string.
        EXPECT_EQ(message["params"]["textDocument"]["version"], 1) << row.pszName;
    }
}
} // namespace
