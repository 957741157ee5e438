// quorvel-cli lsp driven by a scripted client through pipes: the lifecycle,
// diagnostics against the command line's own messages, document sync, the
// answers to bad input, and one answer to each feature request.

#include "LspClient.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace
{

using nlohmann::json;

// Six things are wrong: 99 does not fit 5 bits, R9 does not exist, FOO is defined twice, "x" is no
// label, abc is no string, and .END is missing. BAR has no definition either, but no message for
// it is among the six that the tests count. The ranges in the tests are columns of this text, so
// an edit here moves them.
const char kErrors[] = ".ORIG x3000\n"
                       "ADD R1, R2, #99\n"
                       "FOO ADD R1, R1, R9\n"
                       "FOO BRz BAR\n"
                       "LD R1, \"x\"\n"
                       " .STRINGZ abc\n"
                       "HALT\n";

const char kClean[] = ".ORIG x3000\nLOOP ADD R1, R1, #1\nBRnzp LOOP\nHALT\n.END\n";

std::string Framed(const std::string& strBody)
{
    return "Content-Length: " + std::to_string(strBody.size()) + "\r\n\r\n" + strBody;
}

json Position(int nLine, int nCharacter)
{
    return {{"line", nLine}, {"character", nCharacter}};
}

// The end is exclusive: Range(1, 18, 1, 19) covers one character, and equal start and end mark a
// place to insert at.
json Range(int nLine1, int nCharacter1, int nLine2, int nCharacter2)
{
    return {{"start", Position(nLine1, nCharacter1)}, {"end", Position(nLine2, nCharacter2)}};
}

json At(const std::string& strUri, int nLine, int nCharacter)
{
    return {{"textDocument", {{"uri", strUri}}}, {"position", Position(nLine, nCharacter)}};
}

// "N: MESSAGE" for each error line quorvel-cli prints for the file.
std::vector<std::string> CommandLineMessages(const std::string& strCommand, const std::string& strName,
                                             const std::string& strText)
{
    CTempDir folder;
    WriteFileBytes(folder.File(strName), strText);
    std::string strOutput;
    // The quotes keep the path one word for the shell. Only the output is used; a run that prints
    // no error line gives an empty list, which the caller rejects.
    RunCommand(std::string(QUORVEL_CLI) + " " + strCommand + " '" + folder.File(strName) + "'",
               strOutput);
    std::vector<std::string> messages;
    std::istringstream lines(strOutput);
    // Group 1 is the line number and group 2 the message; output lines of another form are passed
    // over.
    const std::regex error("^Line ([0-9]+): (.*)$");
    std::smatch match;
    for (std::string strLine; std::getline(lines, strLine);)
        if (std::regex_match(strLine, match, error))
            messages.push_back(match[1].str() + ": " + match[2].str());
    return messages;
}

// The same from the published diagnostics: the line is 1-based again.
std::vector<std::string> DiagnosticMessages(const json& params)
{
    std::vector<std::string> messages;
    for (const json& diagnostic : params["diagnostics"])
    {
        // Severity 1 is an error. The check runs for every diagnostic, so this function suits only
        // lists without notices, which have severity 3.
        EXPECT_EQ(diagnostic["severity"], 1);
        EXPECT_EQ(diagnostic["source"], "quorvel");
        messages.push_back(std::to_string(diagnostic["range"]["start"]["line"].get<int>() + 1) +
                           ": " + diagnostic["message"].get<std::string>());
    }
    return messages;
}

TEST(ServerTest, InitializeAdvertisesIncrementalSync)
{
    CLspClient client;
    const json response = client.Initialize();
    const json& capabilities = response["result"]["capabilities"];
    // 2 is the protocol's number for incremental sync: didChange may send ranges as well as whole
    // texts.
    EXPECT_EQ(capabilities["textDocumentSync"]["change"], 2);
    EXPECT_EQ(capabilities["textDocumentSync"]["openClose"], true);
    EXPECT_EQ(capabilities["positionEncoding"], "utf-16");
    EXPECT_EQ(response["result"]["serverInfo"]["name"], "quorvel");
    // initialize is answered once only.
    EXPECT_EQ(client.Request("initialize", json::object())["error"]["code"], -32600);
}

// What the client says it takes decides the hovers' format and how
// positions count; a change past the end is applied at the end and logged.
TEST(ServerTest, ClientsChoicesOfFormatAndEncodingAreTaken)
{
    const char kText[] = ".ORIG x3000\n; \xC3\xA9\xE2\x82\xAC\nLOOP AND R1, R1, #0\nBRnzp LOOP\n.END\n";
    // Both choices are settled by initialize, which is answered once, so each run needs its own
    // client.
    for (const bool bPlain : {true, false})
    {
        CLspClient client;
        // Where the client offers two values, the one expected back stands first. json{"utf-16"}
        // is an array of one element, as the capability needs, not a string.
        const json capabilities = {
            {"general", {{"positionEncodings", bPlain ? json{"utf-8", "utf-16"} : json{"utf-16"}}}},
            {"textDocument", {{"hover", {{"contentFormat", bPlain ? json{"plaintext", "markdown"} : json{"markdown"}}}}}}};
        const json response =
            client.Request("initialize", {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", capabilities}});
        client.Notify("initialized", json::object());
        EXPECT_EQ(response["result"]["capabilities"]["positionEncoding"], bPlain ? "utf-8" : "utf-16");
        client.Open("file:///p.asm", kText);
        const json hover = client.Request("textDocument/hover", At("file:///p.asm", 2, 6))["result"];
        const std::string strValue = hover["contents"]["value"];
        EXPECT_EQ(hover["contents"]["kind"], bPlain ? "plaintext" : "markdown");
        EXPECT_EQ(strValue.find_first_of("`*") == std::string::npos, bPlain) << strValue;
        EXPECT_NE(strValue.find("AND DR, SR1, SR2"), std::string::npos) << strValue;
        // Line 1 holds two characters of two and three bytes: its end is
        // at 7 bytes, or 4 UTF-16 units.
        json change = {{"textDocument", {{"uri", "file:///p.asm"}, {"version", 2}}},
                       {"contentChanges", json::array({{{"range", Range(1, bPlain ? 7 : 4, 1, bPlain ? 7 : 4)}, {"text", "x"}}})}};
        client.Notify("textDocument/didChange", change);
        const json symbols = client.Request("textDocument/documentSymbol", {{"textDocument", {{"uri", "file:///p.asm"}}}});
        ASSERT_EQ(symbols["result"].size(), 1u);
        change["textDocument"]["version"] = 3;
        change["contentChanges"][0]["range"] = Range(40, 0, 41, 0);
        change["contentChanges"][0]["text"] = "HALT\n";
        client.Notify("textDocument/didChange", change);
        bool bLogged = false;
        // Reads until the diagnostics for version 3 arrive or a null message ends the loop. The
        // log message has to come before them to be seen; value() gives a default for messages
        // that lack the member.
        for (json message = client.Receive(); !message.is_null(); message = client.Receive())
        {
            if (message.value("method", "") == "window/logMessage" &&
                message["params"]["message"].get<std::string>().find("past the end") != std::string::npos)
                bLogged = true;
            if (message.value("method", "") == "textDocument/publishDiagnostics" &&
                message["params"].value("version", 0) == 3)
                break;
        }
        EXPECT_TRUE(bLogged);
        // The comment of line 1 is "; \xC3\xA9\xE2\x82\xACx" now: its length counts bytes or UTF-16 units.
        const json tokens = client.Request("textDocument/semanticTokens/full", {{"textDocument", {{"uri", "file:///p.asm"}}}});
        // Semantic tokens are groups of five numbers: line step, start step, length, type and
        // modifiers. .ORIG and x3000 are the first two tokens, so index 10 is the comment's line
        // step and index 12 its length.
        ASSERT_GT(tokens["result"]["data"].size(), 12u);
        EXPECT_EQ(tokens["result"]["data"][10], 1);
        // The comment is "; ", the two characters and the inserted x: 2 + 2 + 3 + 1 = 8 bytes, or
        // 2 + 1 + 1 + 1 = 5 UTF-16 units.
        EXPECT_EQ(tokens["result"]["data"][12], bPlain ? 8 : 5);
    }
}

struct SMessagesRow
{
    const char* pszName;
    const char* pszCommand;
    const char* pszFile;
    const char* pszLanguageId;
    std::string strText;
};

TEST(ServerTest, DiagnosticsAreTheCommandLinesMessages)
{
    const SMessagesRow rows[] = {
        {"source", "assemble", "p.asm", "lc3", kErrors},
        {"source with CR LF", "assemble", "p.asm", "lc3", ".ORIG x3000\r\nADD R1, R9, #1\r\nFOO\r\n"},
        {"rows of binary digits", "convert2", "p.bin", "", "0001000100010001\n00010\n000100010001000x\n"},
        {"rows of hexadecimal digits", "convert16", "p.hex", "", "12AB\nXYZ1\n123\n"},
    };
    CLspClient client;
    client.Initialize();
    for (const SMessagesRow& row : rows)
    {
        // One server takes all rows, so the row's name goes into the URI to keep the documents
        // apart; without it both p.asm rows would share one.
        const std::string strUri = std::string("file:///work/") + row.pszName + "/" + row.pszFile;
        client.Open(strUri, row.strText, 1, row.pszLanguageId);
        const json params = client.Diagnostics(strUri);
        ASSERT_FALSE(params.is_null()) << row.pszName;
        EXPECT_EQ(params["version"], 1) << row.pszName;
        const std::vector<std::string> expected =
            CommandLineMessages(row.pszCommand, row.pszFile, row.strText);
        // Two empty lists would be equal too, so the command line must have reported something.
        EXPECT_FALSE(expected.empty()) << row.pszName;
        EXPECT_EQ(DiagnosticMessages(params), expected) << row.pszName;
    }
}

TEST(ServerTest, DiagnosticRangesCoverTheirTokenElseTheLine)
{
    CLspClient client;
    client.Initialize();
    client.Open("file:///p.asm", kErrors);
    const json params = client.Diagnostics("file:///p.asm");
    ASSERT_EQ(params["diagnostics"].size(), 6u);
    // In the order of the messages, which here is the order of the lines. The missing .END has no
    // token, so its range is empty and stands on the line after the last line feed.
    const json ranges[] = {
        Range(1, 12, 1, 15), // the number
        Range(2, 16, 2, 18), // the register
        Range(3, 0, 3, 3),   // 'FOO'
        Range(4, 7, 4, 10),  // '"x"'
        Range(5, 10, 5, 13), // 'abc'
        Range(7, 0, 7, 0),   // the end of the file
    };
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(params["diagnostics"][i]["range"], ranges[i]) << i;

    // A lone CR ends a line for the client but not for the assembler; the
    // characters count UTF-16 units.
    client.Open("file:///q.asm",
                ".ORIG x3000\r\nLD R1, \"\xF0\x9F\x98\x80\"\r; x\nFOO HALT\nFOO HALT\n.END\n");
    const json lone = client.Diagnostics("file:///q.asm");
    ASSERT_EQ(lone["diagnostics"].size(), 2u);
    // The token takes the lone CR in: it ends where the client's next line starts.
    EXPECT_EQ(lone["diagnostics"][0]["message"], "Invalid label '\"\xF0\x9F\x98\x80\"\r'");
    EXPECT_EQ(lone["diagnostics"][0]["range"], Range(1, 7, 2, 0));
    EXPECT_EQ(lone["diagnostics"][1]["message"], "Duplicate label 'FOO' found with label on line 3");
    EXPECT_EQ(lone["diagnostics"][1]["range"], Range(4, 0, 4, 3));
}

TEST(ServerTest, ChangesFullAndIncrementalAreChecked)
{
    CLspClient client;
    client.Initialize();
    client.Open("file:///p.asm", kClean);
    // A document without errors still gets its diagnostics, as an empty list.
    EXPECT_EQ(client.Diagnostics("file:///p.asm")["diagnostics"], json::array());

    // "#1" becomes "#99" on line 1.
    client.Notify("textDocument/didChange",
                  {{"textDocument", {{"uri", "file:///p.asm"}, {"version", 2}}},
                   {"contentChanges", {{{"range", Range(1, 18, 1, 19)}, {"text", "99"}}}}});
    json params = client.Diagnostics("file:///p.asm");
    EXPECT_EQ(params["version"], 2);
    EXPECT_EQ(DiagnosticMessages(params),
              std::vector<std::string>{"2: 99 can not be represented as a signed number in 5 bits"});

    // Several changes in one notification apply in order; a burst of
    // notifications is checked once, at its last version.
    for (int nVersion = 3; nVersion <= 6; ++nVersion)
        client.Notify("textDocument/didChange",
                      {{"textDocument", {{"uri", "file:///p.asm"}, {"version", nVersion}}},
                       {"contentChanges",
                        {{{"text", kErrors}}, {{"range", Range(0, 0, 0, 0)}, {"text", ";\n"}}}}});
    params = client.Diagnostics("file:///p.asm");
    EXPECT_EQ(params["version"], 6);
    EXPECT_EQ(params["diagnostics"].size(), 6u);
    EXPECT_EQ(params["diagnostics"][0]["range"]["start"]["line"], 2);

    client.Notify("textDocument/didChange",
                  {{"textDocument", {{"uri", "file:///p.asm"}, {"version", 7}}},
                   {"contentChanges", {{{"text", kClean}}}}});
    params = client.Diagnostics("file:///p.asm");
    EXPECT_EQ(params["version"], 7);
    EXPECT_EQ(params["diagnostics"], json::array());
}

TEST(ServerTest, CloseClearsTheDiagnosticsAndForgetsTheDocument)
{
    CLspClient client;
    client.Initialize();
    client.Open("file:///p.asm", kErrors);
    EXPECT_EQ(client.Diagnostics("file:///p.asm")["diagnostics"].size(), 6u);
    client.Notify("textDocument/didSave", {{"textDocument", {{"uri", "file:///p.asm"}}}});
    client.Notify("textDocument/didClose", {{"textDocument", {{"uri", "file:///p.asm"}}}});
    // The empty list takes the six messages away from the client. After that the server treats the
    // URI as one that was never opened and answers -32602, invalid params.
    EXPECT_EQ(client.Diagnostics("file:///p.asm")["diagnostics"], json::array());
    EXPECT_EQ(client.Request("textDocument/documentSymbol", {{"textDocument", {{"uri", "file:///p.asm"}}}})
                  ["error"]["code"],
              -32602);
}

// Each block starts its own client, because the server ends in it. The status is 0 once shutdown
// was answered and 1 otherwise, whether exit or the end of the input stops the server.
TEST(ServerTest, ExitStatusSaysWhetherShutdownCameFirst)
{
    {
        CLspClient client;
        client.Initialize();
        EXPECT_TRUE(client.Request("shutdown").contains("result"));
        // After shutdown only exit is served.
        EXPECT_EQ(client.Request("textDocument/hover", At("file:///p.asm", 0, 0))["error"]["code"], -32600);
        client.Notify("exit", nullptr);
        EXPECT_EQ(client.Wait(), 0) << "shutdown, exit";
    }
    {
        CLspClient client;
        client.Initialize();
        client.Notify("exit", nullptr);
        EXPECT_EQ(client.Wait(), 1) << "exit alone";
    }
    {
        CLspClient client;
        client.Initialize();
        client.Open("file:///p.asm", kErrors);
        EXPECT_EQ(client.CloseInputAndWait(), 1) << "input closed";
    }
    {
        CLspClient client;
        client.Initialize();
        client.Request("shutdown");
        EXPECT_EQ(client.CloseInputAndWait(), 0) << "shutdown, input closed";
    }
    {
        CLspClient client;
        EXPECT_EQ(client.CloseInputAndWait(), 1) << "input closed at once";
    }
}

// MessageReaderTest.cpp has a struct of this name with other members; the unnamed namespaces keep
// the two apart, so neither may move out of its own.
struct SBadInputRow
{
    const char* pszName;
    std::string strBytes;
    int nCode;
    json id;
};

TEST(ServerTest, BadInputGetsAnErrorAndTheServerGoesOn)
{
    const std::string strShutdown = R"({"jsonrpc":"2.0","id":90,"method":"shutdown"})";
    // The codes are the protocol's: -32700 parse error, -32600 invalid request, -32601 method not
    // found, -32602 invalid params. The id is null where the input gave none that could be read,
    // otherwise the same value and type. The row with length 9 leaves 15 bytes behind its broken
    // body, which must be passed over without a second error.
    const SBadInputRow rows[] = {
        {"malformed JSON", Framed("{\"jsonrpc\": \"2.0\", \"id\": 5, "), -32700, nullptr},
        {"missing Content-Length", "Content-Type: application/vscode-jsonrpc\r\n\r\n", -32700, nullptr},
        {"wrong Content-Length", "Content-Length: 9\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":6}", -32700, nullptr},
        {"batch", Framed("[]"), -32600, nullptr},
        {"unknown method", Framed(R"({"jsonrpc":"2.0","id":11,"method":"textDocument/frobnicate"})"),
         -32601, 11},
        {"line outside the document",
         Framed(json({{"jsonrpc", "2.0"}, {"id", 12}, {"method", "textDocument/hover"},
                      {"params", At("file:///p.asm", 99, 0)}}).dump()),
         -32602, 12},
        {"negative character",
         Framed(json({{"jsonrpc", "2.0"}, {"id", 13}, {"method", "textDocument/definition"},
                      {"params", At("file:///p.asm", 1, -1)}}).dump()),
         -32602, 13},
        {"document never opened",
         Framed(json({{"jsonrpc", "2.0"}, {"id", 14}, {"method", "textDocument/completion"},
                      {"params", At("file:///never.asm", 0, 0)}}).dump()),
         -32602, 14},
        {"params of the wrong type",
         Framed(json({{"jsonrpc", "2.0"}, {"id", "s"}, {"method", "textDocument/references"},
                      {"params", {{"textDocument", 5}}}}).dump()),
         -32602, "s"},
    };
    CLspClient client;
    client.Initialize();
    client.Open("file:///p.asm", kClean);
    // The diagnostics are taken out first, so that the next message received is the answer to the
    // first row.
    EXPECT_EQ(client.Diagnostics("file:///p.asm")["diagnostics"], json::array());
    for (const SBadInputRow& row : rows)
    {
        client.SendRaw(row.strBytes);
        // Receive takes whatever comes next. One message too many or too few would shift the
        // answers of the later rows.
        const json error = client.Receive();
        ASSERT_TRUE(error.contains("error")) << row.pszName << ": " << error.dump();
        EXPECT_EQ(error["error"]["code"], row.nCode) << row.pszName;
        EXPECT_EQ(error["id"], row.id) << row.pszName;
        EXPECT_TRUE(error["error"]["message"].is_string()) << row.pszName;
    }
    // Notifications with bad params are not answered but logged; unknown
    // ones are passed over; the server still serves what follows.
    client.Notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///never.asm"}}}});
    json log = client.Receive();
    EXPECT_EQ(log["method"], "window/logMessage");
    EXPECT_EQ(log["params"]["type"], 2);
    // A change whose range ends before it starts is left out; the others apply.
    client.Notify("textDocument/didChange",
                  {{"textDocument", {{"uri", "file:///p.asm"}, {"version", 2}}},
                   {"contentChanges",
                    {{{"range", Range(1, 4, 0, 0)}, {"text", "x"}},
                     {{"range", Range(1, 18, 1, 19)}, {"text", "99"}}}}});
    log = client.Receive();
    EXPECT_EQ(log["method"], "window/logMessage");
    // Only the second change took effect: #1 became #99 and nothing else moved.
    EXPECT_EQ(DiagnosticMessages(client.Diagnostics("file:///p.asm")),
              std::vector<std::string>{"2: 99 can not be represented as a signed number in 5 bits"});
    client.Notify("$/setTrace", {{"value", "off"}});
    client.SendRaw(Framed(strShutdown));
    // The answer to id 90 shows the server still at work after all the rows; $/setTrace is a
    // notification and gets no answer.
    EXPECT_TRUE(client.ResponseTo(90).contains("result"));
}

TEST(ServerTest, RequestBeforeInitializeIsRefused)
{
    CLspClient client;
    EXPECT_EQ(client.Request("textDocument/hover", At("file:///p.asm", 0, 0))["error"]["code"], -32002);
    // Even shutdown is refused with -32002, server not initialized, and the refusals leave
    // initialize itself still open.
    EXPECT_EQ(client.Request("shutdown")["error"]["code"], -32002);
    EXPECT_TRUE(client.Initialize().contains("result"));
}

TEST(ServerTest, RequestsAreAnsweredWhileALargeDocumentIsChecked)
{
    // Megabytes of errors: a check that takes a while.
    std::string strText = ".ORIG x3000\n";
    // Each line is 50 bytes with one error, so 24 MiB hold about 500,000 errors, far over the
    // 10,000 shown, and stay below the size at which a document is not checked.
    while (strText.size() < (24u << 20))
        strText += "ADD R1, R2, #99 ; a long comment to fill the line\n";
    CLspClient client;
    client.Initialize();
    client.Open("file:///big.asm", strText);
    client.Send({{"jsonrpc", "2.0"}, {"id", 50}, {"method", "textDocument/frobnicate"}});
    // The answer comes before the diagnostics.
    const json response = client.Receive();
    // The message was taken with Receive, not ResponseTo, so the order is tested: diagnostics
    // arriving first would have no id 50.
    EXPECT_EQ(response["id"], 50);
    EXPECT_EQ(response["error"]["code"], -32601);
    // A request that needs the core waits for the check; one cancelled
    // while it waits behind it is answered as cancelled.
    const json symbols = {{"jsonrpc", "2.0"}, {"id", 51}, {"method", "textDocument/documentSymbol"},
                          {"params", {{"textDocument", {{"uri", "file:///big.asm"}}}}}};
    const json hover = {{"jsonrpc", "2.0"}, {"id", 52}, {"method", "textDocument/hover"},
                        {"params", At("file:///big.asm", 1, 1)}};
    const json cancel = {{"jsonrpc", "2.0"}, {"method", "$/cancelRequest"}, {"params", {{"id", 52}}}};
    // All three go out in one call, so that the cancel reaches the server while hover still waits
    // behind the symbols and the check. Were hover's answer awaited before the cancel was sent,
    // there would be nothing left to cancel.
    client.SendRaw(Framed(symbols.dump()) + Framed(hover.dump()) + Framed(cancel.dump()));
    EXPECT_TRUE(client.ResponseTo(51).contains("result"));
    EXPECT_EQ(client.ResponseTo(52)["error"]["code"], -32800);
    const json params = client.Diagnostics("file:///big.asm");
    ASSERT_FALSE(params.is_null());
    // The rest of the messages are counted in one notice.
    ASSERT_EQ(params["diagnostics"].size(), 10001u);
    // 10,000 errors fill indexes 0 to 9999; the notice comes last, with severity 3, information.
    EXPECT_EQ(params["diagnostics"][10000]["severity"], 3);
    EXPECT_NE(params["diagnostics"][10000]["message"].get<std::string>().find("more messages are not shown"),
              std::string::npos);
}

// A long request stops when the client cancels it, or when an edit of its
// document makes its answer stale; the server goes on.
TEST(ServerTest, ARunningRequestStopsWhenCancelledOrItsDocumentChanges)
{
    std::string strText = ".ORIG x3000\n";
    // Each line has several tokens, so 24 MiB make the token request long enough to be stopped by
    // the message sent behind it.
    while (strText.size() < (24u << 20))
        strText += "LOOP ADD R1, R2, #9 ; a long comment to fill the line, with words\n";
    CLspClient client;
    client.Initialize();
    client.Open("file:///big.asm", strText);
    // Waits for the check to finish, so the token request below meets its cancel while it runs,
    // not while it queues behind the check.
    ASSERT_FALSE(client.Diagnostics("file:///big.asm").is_null());
    const json tokens = {{"jsonrpc", "2.0"}, {"id", 60}, {"method", "textDocument/semanticTokens/full"},
                         {"params", {{"textDocument", {{"uri", "file:///big.asm"}}}}}};
    const json cancel = {{"jsonrpc", "2.0"}, {"method", "$/cancelRequest"}, {"params", {{"id", 60}}}};
    client.SendRaw(Framed(tokens.dump()) + Framed(cancel.dump()));
    EXPECT_EQ(client.ResponseTo(60)["error"]["code"], -32800);
    json again = tokens;
    again["id"] = 61;
    const json change = {{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                         {"params", {{"textDocument", {{"uri", "file:///big.asm"}, {"version", 2}}},
                                     {"contentChanges", json::array({{{"range", Range(1, 0, 1, 0)}, {"text", ";"}}})}}}};
    client.SendRaw(Framed(again.dump()) + Framed(change.dump()));
    // -32801 is the protocol's code for modified content; -32800, above, is the one for a
    // cancelled request.
    EXPECT_EQ(client.ResponseTo(61)["error"]["code"], -32801);
    const json hover = client.Request("textDocument/hover", At("file:///big.asm", 2, 6));
    EXPECT_NE(hover["result"]["contents"]["value"].get<std::string>().find("ADD"), std::string::npos);
}

TEST(ServerTest, DocumentOverTheBoundGetsANotice)
{
    // 65 MiB, one over the bound. A checked text of comments alone would give an error for the
    // missing .ORIG, so a single message of severity 3 shows that no check ran.
    const std::string strText(65u << 20, ';');
    CLspClient client;
    client.Initialize();
    client.Open("file:///huge.asm", strText);
    const json params = client.Diagnostics("file:///huge.asm");
    ASSERT_EQ(params["diagnostics"].size(), 1u);
    EXPECT_EQ(params["diagnostics"][0]["severity"], 3);
    EXPECT_EQ(params["diagnostics"][0]["message"], "The document is not checked: it is longer than 64 MB");
    // No feature at all on it, not even the colouring.
    const json doc = {{"textDocument", {{"uri", "file:///huge.asm"}}}};
    EXPECT_TRUE(client.Request("textDocument/semanticTokens/full", doc)["result"]["data"].empty());
    EXPECT_TRUE(client.Request("textDocument/documentSymbol", doc)["result"].empty());
    EXPECT_TRUE(client.Request("textDocument/hover", At("file:///huge.asm", 0, 0))["result"].is_null());
    EXPECT_TRUE(client.Request("textDocument/completion", At("file:///huge.asm", 0, 1))["result"]["items"].empty());
}

TEST(ServerTest, EachFeatureRequestIsAnswered)
{
    CLspClient client;
    client.Initialize();
    client.Open("file:///p.asm", kClean);
    const struct
    {
        const char* pszMethod;
        json params;
    } rows[] = {
        {"textDocument/hover", At("file:///p.asm", 1, 6)},
        {"textDocument/definition", At("file:///p.asm", 2, 7)},
        {"textDocument/references",
         {{"textDocument", {{"uri", "file:///p.asm"}}}, {"position", Position(1, 1)},
          {"context", {{"includeDeclaration", true}}}}},
        {"textDocument/prepareRename", At("file:///p.asm", 1, 1)},
        {"textDocument/documentSymbol", {{"textDocument", {{"uri", "file:///p.asm"}}}}},
        {"textDocument/completion", At("file:///p.asm", 2, 0)},
        {"textDocument/semanticTokens/full", {{"textDocument", {{"uri", "file:///p.asm"}}}}},
    };
    for (const auto& row : rows)
    {
        const json response = client.Request(row.pszMethod, row.params);
        EXPECT_TRUE(response.contains("result")) << row.pszMethod << ": " << response.dump();
    }
    json rename = At("file:///p.asm", 1, 1);
    rename["newName"] = "AGAIN";
    EXPECT_TRUE(client.Request("textDocument/rename", rename).contains("result"));
}

} // namespace
