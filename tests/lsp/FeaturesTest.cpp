// The language server's requests about a source, called directly on open
// documents: labels (definition, references, rename), the outline, hovers,
// completion and the colouring, and the instruction table against the help
// page it is written from.

#include "lsp/FeatureSupport.h"
#include "lsp/Features.h"
#include "lsp/InstructionTable.h"
#include "lsp/Protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using nlohmann::json;

namespace
{
// Line numbers of the protocol (from 0) in the comments on the right.
const char* const kProgram =
    ".ORIG x3000\n"                   // 0
    "        LEA R0, Msg\n"           // 1
    "Loop    ADD R1, R1, #-1\n"       // 2  x3001
    "        BRp Loop\n"              // 3
    "        BRz LOOP   ; not Loop\n" // 4
    "        JSR Sub\n"               // 5
    "        HALT\n"                  // 6
    "Sub\n"                           // 7  x3006, on its own line
    "        RET\n"                   // 8
    "LOOP:   .FILL x8000\n"           // 9  x3007
    "Msg     .STRINGZ \"Hi\"\n"       // 10 x3008
    ".END\n";                         // 11

// Each request on its own analysis of the document, answered as the
// server writes it.
std::shared_ptr<const CDocumentAnalysis> Analysed(const CLspDocument& document)
{
    // The analysis gets its own shared copy of the document, so a caller may pass a temporary such
    // as Source(...) and need not keep it alive.
    return CDocumentAnalysis::Analyse(std::make_shared<const CLspDocument>(document));
}

// Answers null when HoverAt finds nothing: HoverResult is then given a null pointer instead of the
// unfilled SHover, and its text parses to a JSON null that the tests check with is_null().
json Hover(const CLspDocument& document, const SLspPosition& position, bool bMarkdown = true)
{
    SHover hover;
    // The shared pointer returned by Analysed is a temporary that lives to the end of the full
    // expression, so the analysis still exists while HoverResult writes the answer. The address of
    // hover is passed only once HoverAt has returned true.
    return json::parse(HoverResult(HoverAt(*Analysed(document), position, bMarkdown, hover) ? &hover : nullptr));
}

// Follows the same pattern as Hover: a position without a definition yields a JSON null, otherwise
// a location whose "uri" is the document's own and whose "range" is the defining label.
json Definition(const CLspDocument& document, const SLspPosition& position)
{
    SLspRange range;
    return json::parse(LocationResult(document.Uri(), DefinitionAt(*Analysed(document), position, range) ? &range : nullptr));
}

// A list request has no null form here: when nothing is found the parsed answer is an empty array,
// which the tests check with empty(). The answer is written in pieces, so they are joined before
// parsing.
json References(const CLspDocument& document, const SLspPosition& position, bool bIncludeDeclaration)
{
    return json::parse(LocationsResult(document.Uri(), ReferencesAt(*Analysed(document), position, bIncludeDeclaration)).Joined());
}

json PrepareRename(const CLspDocument& document, const SLspPosition& position)
{
    SLspRange range;
    return json::parse(RangeResult(PrepareRenameAt(*Analysed(document), position, range) ? &range : nullptr));
}

// On refusal the result is a JSON null and strError holds the reason; on success it is the parsed
// workspace edit. Callers must therefore test for null before they index into "changes".
json Rename(const CLspDocument& document, const SLspPosition& position, const std::string& strNewName,
            std::string& strError)
{
    std::vector<SLspRange> ranges;
    if (!RenameAt(*Analysed(document), position, strNewName, ranges, strError))
        return nullptr;
    // One new name serves for all the ranges, because RenameAt returns only the places to replace.
    return json::parse(WorkspaceEditResult(document.Uri(), ranges, strNewName).Joined());
}

json DocumentSymbols(const CLspDocument& document)
{
    return json::parse(SymbolsResult(*Analysed(document)).Joined());
}

// Keeps the "items" array alone. A test that needs "isIncomplete" has to parse CompletionResult
// itself, as ManyLabelsGiveAnIncompleteListTheWordNarrows does.
json Completion(const CLspDocument& document, const SLspPosition& position)
{
    return json::parse(CompletionResult(CompletionAt(*Analysed(document), position)).Joined())["items"];
}

json SemanticTokensFull(const CLspDocument& document)
{
    return json::parse(SemanticTokensResult(*Analysed(document)).Joined());
}

// The URI is fixed because tests repeat it as a literal: it is the expected "uri" of a definition
// and the key under "changes" in a rename. Changing it here means changing it there too.
CLspDocument Source(const std::string& strText)
{
    return CLspDocument("file:///work/prog.asm", EDocumentKind::source, strText, 1);
}

// Line and character both count from 0, the character in UTF-16 units, as the protocol counts
// them.
SLspPosition At(int nLine, int nCharacter)
{
    SLspPosition position;
    position.nLine = nLine;
    position.nCharacter = nCharacter;
    return position;
}

// Builds a range within one line whose end is exclusive: Range(2, 0, 4) covers the four characters
// of "Loop" on the third line of kProgram.
json Range(int nLine, int nStart, int nEnd)
{
    return {{"start", {{"line", nLine}, {"character", nStart}}},
            {"end", {{"line", nLine}, {"character", nEnd}}}};
}

// A missing hover becomes an empty string, so a search for expected text fails with npos instead
// of indexing into a null value. A test that expects text to be absent also passes when there is
// no hover at all.
std::string HoverText(const CLspDocument& document, const SLspPosition& position)
{
    const json hover = Hover(document, position);
    return hover.is_null() ? std::string() : hover["contents"]["value"].get<std::string>();
}

// The start lines of a list of locations or edits.
std::vector<int> Lines(const json& places)
{
    // Keeps the order of the answer, so comparing the result with a literal vector also checks
    // that the places come in text order.
    std::vector<int> lines;
    for (const json& place : places)
        lines.push_back(place["range"]["start"]["line"].get<int>());
    return lines;
}

// A definition is found from a use, from the caret just behind a use and from the definition
// itself, but not from other tokens or from comment text. Loop and LOOP are both defined in
// kProgram, so a lookup that ignored letter case would land on the wrong line.
TEST(FeaturesDefinition, FindsTheDefiningLabelOfEachUse)
{
    const CLspDocument document = Source(kProgram);
    struct SCase
    {
        const char* pszName;
        SLspPosition position;
        json expected; // the range of the definition, or null
    };
    const SCase cases[] = {
        {"use of Loop", At(3, 13), Range(2, 0, 4)},
        {"caret just after the use", At(3, 16), Range(2, 0, 4)},
        {"LOOP is another label than Loop", At(4, 12), Range(9, 0, 4)},
        {"label used before its definition, on its own line", At(5, 13), Range(7, 0, 3)},
        {"the definition itself, colon left out", At(9, 2), Range(9, 0, 4)},
        {"an opcode", At(2, 9), nullptr},
        {"a register", At(2, 13), nullptr},
        {"a comment naming the label", At(4, 25), nullptr},
        {"past the end of the document", At(40, 0), nullptr},
    };
    for (const SCase& c : cases)
    {
        const json location = Definition(document, c.position);
        if (c.expected.is_null())
            EXPECT_TRUE(location.is_null()) << c.pszName;
        else
        {
            // The assertion stops the test here, as indexing a null location by "uri" in the next
            // lines would not be a valid comparison.
            ASSERT_FALSE(location.is_null()) << c.pszName;
            EXPECT_EQ(location["uri"], "file:///work/prog.asm") << c.pszName;
            EXPECT_EQ(location["range"], c.expected) << c.pszName;
        }
    }
    // A label that is used but defined nowhere gives null, not the place of its use.
    EXPECT_TRUE(Definition(Source(".ORIG x3000\nBR Nowhere\n.END\n"), At(1, 4)).is_null());
}

TEST(FeaturesDefinition, CountsLinesAndColumnsAsTheProtocolDoes)
{
    // A lone carriage return ends a line for the protocol only: the use
    // after it is on the protocol's next line, the assembler's same line.
    const CLspDocument document = Source(".ORIG x3000\r\nA .FILL \r A\n.END");
    EXPECT_EQ(Definition(document, At(2, 1))["range"], Range(1, 0, 1));
    EXPECT_EQ(Lines(References(document, At(1, 0), true)), (std::vector<int>{1, 2}));
    // A character of two UTF-16 units before the label on its line.
    const CLspDocument wide = Source(".ORIG x3000\n.STRINGZ \"\xC3\xA9\xF0\x9F\x98\x80\" ; A\nA .FILL A\n.END\n");
    EXPECT_EQ(Definition(wide, At(2, 8))["range"], Range(2, 0, 1));
    const CLspDocument after = Source(".ORIG x3000\n\"\xF0\x9F\x98\x80\" BR A\nA .FILL A\n.END\n");
    EXPECT_EQ(References(after, At(2, 0), false)[0]["range"], Range(1, 8, 9));
}

TEST(FeaturesReferences, ListsEveryPlaceOfTheLabelWithOrWithoutItsDefinition)
{
    const CLspDocument document = Source(kProgram);
    EXPECT_EQ(Lines(References(document, At(3, 13), true)), (std::vector<int>{2, 3}));
    EXPECT_EQ(Lines(References(document, At(3, 13), false)), (std::vector<int>{3}));
    EXPECT_EQ(Lines(References(document, At(9, 1), true)), (std::vector<int>{4, 9}));
    EXPECT_EQ(Lines(References(document, At(7, 0), false)), (std::vector<int>{5}));
    EXPECT_EQ(References(document, At(4, 12), true)[0]["range"], Range(4, 12, 16));
    EXPECT_TRUE(References(document, At(2, 9), true).empty());
}

TEST(FeaturesRename, EditsEveryPlaceOfTheLabel)
{
    const CLspDocument document = Source(kProgram);
    std::string strError;
    const json edit = Rename(document, At(2, 1), "Again", strError);
    ASSERT_FALSE(edit.is_null()) << strError;
    const json& edits = edit["changes"]["file:///work/prog.asm"];
    // Asserted before indexing, since the checks below read edits[0] and edits[1].
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0]["range"], Range(2, 0, 4));
    EXPECT_EQ(edits[1]["range"], Range(3, 12, 16));
    EXPECT_EQ(edits[1]["newText"], "Again");
    // Letter case makes another label, so the lower-case name is free.
    EXPECT_FALSE(Rename(document, At(2, 1), "loop", strError).is_null()) << strError;
    EXPECT_EQ(Rename(document, At(9, 1), "Last", strError)["changes"]["file:///work/prog.asm"].size(), 2u);
}

// A rename is refused for three kinds of reason: the new name cannot be read as a label, it is
// already defined or used, or the position holds no label. Accepting a name in use would merge two
// labels and change what the program means.
TEST(FeaturesRename, RefusesNamesThatAreNoFreeLabel)
{
    const CLspDocument document = Source(std::string(kProgram) + "; after the end\n");
    // B2 is used here but has no definition. Renaming A to B2 would give that dangling use a
    // target, so a look at the definitions alone is not enough.
    const CLspDocument withUse = Source(".ORIG x3000\nA BR B2\nBR A\n.END\n");
    struct SCase
    {
        const char* pszName;
        const CLspDocument* pDocument;
        SLspPosition position;
        std::string strNewName;
        const char* pszReason;
    };
    const SCase cases[] = {
        {"an opcode", &document, At(2, 1), "ADD", "not a valid label"},
        {"an opcode in lower case", &document, At(2, 1), "brnz", "not a valid label"},
        {"a trap alias", &document, At(2, 1), "putc", "not a valid label"},
        {"a directive", &document, At(2, 1), ".FILL", "not a valid label"},
        {"a register", &document, At(2, 1), "R1", "not a valid label"},
        {"a hexadecimal number", &document, At(2, 1), "x1F", "not a valid label"},
        {"a base-2 number", &document, At(2, 1), "b101", "not a valid label"},
        {"a leading digit", &document, At(2, 1), "1abc", "not a valid label"},
        {"two words", &document, At(2, 1), "Lo op", "not a valid label"},
        {"a colon", &document, At(2, 1), "Loop2:", "not a valid label"},
        {"empty", &document, At(2, 1), "", "not a valid label"},
        {"longer than the reader takes", &document, At(2, 1), std::string(256, 'a'), "not a valid label"},
        {"another label", &document, At(2, 1), "Msg", "already a label"},
        {"another label that differs in case only", &document, At(2, 1), "LOOP", "already a label"},
        {"a name used but not defined", &withUse, At(1, 0), "B2", "already used"},
        {"no label at the position", &document, At(2, 9), "Fresh", "no label"},
        {"a comment", &document, At(12, 4), "Fresh", "no label"},
    };
    for (const SCase& c : cases)
    {
        // A fresh string for each case, so that a reason left by an earlier refusal cannot satisfy
        // the search below.
        std::string strError;
        EXPECT_TRUE(Rename(*c.pDocument, c.position, c.strNewName, strError).is_null()) << c.pszName;
        EXPECT_NE(strError.find(c.pszReason), std::string::npos) << c.pszName << ": " << strError;
    }
    std::string strError;
    // 255 characters is the longest name accepted. Together with the 256 characters refused above,
    // this fixes the limit from both sides.
    EXPECT_FALSE(Rename(document, At(2, 1), std::string(255, 'a'), strError).is_null()) << strError;
}

// The client learns from this which text it will replace. The range leaves out the colon of
// "LOOP:", so the colon survives a rename. A trap alias (HALT) and a number (x3000) give null.
TEST(FeaturesRename, PrepareGivesTheLabelsRangeOrNull)
{
    const CLspDocument document = Source(kProgram);
    EXPECT_EQ(PrepareRename(document, At(9, 3)), Range(9, 0, 4));
    EXPECT_EQ(PrepareRename(document, At(5, 14)), Range(5, 12, 15));
    EXPECT_TRUE(PrepareRename(document, At(6, 9)).is_null());
    EXPECT_TRUE(PrepareRename(document, At(0, 7)).is_null());
}

// Addresses follow from one word per statement before the string: LEA is at x3000, so Loop is
// x3001, and Sub, alone on its line, takes the address of the RET below it, x3006.
TEST(FeaturesSymbols, ListEveryLabelWithItsAddressAndKind)
{
    const json symbols = DocumentSymbols(Source(kProgram));
    struct SRow
    {
        const char* pszName;
        const char* pszAddress;
        int nKind;
        int nLine;
        int nLineLength;
    };
    // The kind comes from the statement the label names: 12 for an instruction, 13 for .FILL and
    // 15 for .STRINGZ. Sub gets 12 from the RET on the next line, yet its range is its own line,
    // three characters long. The line lengths leave out the line break.
    const SRow rows[] = {
        {"Loop", "x3001", 12, 2, 23}, // Function
        {"Sub", "x3006", 12, 7, 3},
        {"LOOP", "x3007", 13, 9, 19}, // Variable (.FILL)
        {"Msg", "x3008", 15, 10, 21}, // String
    };
    // The sizes must agree before the loop, which uses one index for the answer and for rows.
    ASSERT_EQ(symbols.size(), sizeof rows / sizeof rows[0]);
    for (std::size_t i = 0; i < symbols.size(); ++i)
    {
        EXPECT_EQ(symbols[i]["name"], rows[i].pszName);
        EXPECT_EQ(symbols[i]["detail"], rows[i].pszAddress) << rows[i].pszName;
        EXPECT_EQ(symbols[i]["kind"], rows[i].nKind) << rows[i].pszName;
        EXPECT_EQ(symbols[i]["range"], Range(rows[i].nLine, 0, rows[i].nLineLength)) << rows[i].pszName;
        EXPECT_EQ(symbols[i]["selectionRange"]["start"]["line"], rows[i].nLine);
    }
}

TEST(FeaturesSymbols, FindLabelsWhereverTheScannerSeesThemBeginALine)
{
    // Only the first words of a line are scanned for symbols: each row's
    // first token is what the whole line's scan makes of it.
    const json symbols = DocumentSymbols(Source(".ORIG x3000\n"
                                                "\t Data: .FILL 1\n"      // indented, with its colon
                                                "\r X .FILL 2\n"          // a lone carriage return is a blank
                                                "\rY .FILL 3\n"           // ...but not before a word: a bad word
                                                "Q\"x\" .FILL 4\n"        // a bad word
                                                "Z//note\n"               // a comment right after the label
                                                ".STRINGZ \"a b\" W\n"     // after a statement: a use
                                                ".END\n"));
    std::vector<std::string> names;
    for (const json& symbol : symbols)
        names.push_back(symbol["name"].get<std::string>());
    // In text order. Y and Q fail because each is part of a bad word, and W because it stands
    // after a statement on its line and so counts as a use.
    EXPECT_EQ(names, (std::vector<std::string>{"Data", "X", "Z"}));
    EXPECT_EQ(symbols[2]["kind"], 15); // named by the STRINGZ on the next line
}

// The requests that read only the text are answered from the text's
// labels alone while the check is not made: the same answers.
TEST(FeaturesDefinition, TheTextAloneAnswersAsTheCheckedAnalysis)
{
    // Both analyses are made from the same shared document, so a difference in an answer can come
    // only from the missing check and not from the text.
    const CLspDocument document = Source(kProgram);
    const auto pDocument = std::make_shared<const CLspDocument>(document);
    const auto pChecked = CDocumentAnalysis::Analyse(pDocument);
    const auto pText = CDocumentAnalysis::AnalyseText(pDocument);
    EXPECT_TRUE(pChecked->Checked());
    EXPECT_FALSE(pText->Checked());
    // The positions mix labels with other tokens: (3, 12), (5, 13) and (2, 1) are on labels, (1,
    // 13) is on the register R0 and (4, 10) is inside BRz. The two analyses must also agree where
    // there is nothing to find.
    for (const SLspPosition& position : {At(3, 12), At(5, 13), At(1, 13), At(2, 1), At(4, 10)})
    {
        SLspRange checked, text;
        EXPECT_EQ(DefinitionAt(*pChecked, position, checked), DefinitionAt(*pText, position, text));
        EXPECT_EQ(json::parse(LocationResult(document.Uri(), &checked)), json::parse(LocationResult(document.Uri(), &text)));
        EXPECT_EQ(json::parse(LocationsResult(document.Uri(), ReferencesAt(*pChecked, position, true)).Joined()),
                  json::parse(LocationsResult(document.Uri(), ReferencesAt(*pText, position, true)).Joined()));
        // Compared as raw text and not as parsed JSON, so the order and the writing of the items
        // must match as well.
        EXPECT_EQ(CompletionResult(CompletionAt(*pChecked, position)).Joined(),
                  CompletionResult(CompletionAt(*pText, position)).Joined());
    }
    EXPECT_EQ(SemanticTokensResult(*pChecked).Joined(), SemanticTokensResult(*pText).Joined());
}

// The text's labels alone are found in parts on several threads: the same
// definitions, lines and kinds as one pass, a statement's kind reaching
// back over the parts to the labels that wait for it.
TEST(FeaturesSymbols, LabelsFoundInPartsAreThoseOfOnePass)
{
    std::string strText = ".ORIG x3000\n";
    for (int i = 0; i < 20000; ++i)
    {
        // Each of these labels stands alone on its line and takes its kind from a statement
        // further down. If the text is cut between the two, the kind is known only in a later
        // part.
        strText += "A" + std::to_string(i) + "\n"; // waits for the statement below
        if (i == 10000) // parts of a megabyte: one holds no statement at all
            for (int j = 0; j < 3; ++j)
                strText += std::string(1200000, ';') + "\n";
        // The remainder picks the statement: A0 gets .FILL, A1 the .STRINGZ of S1, A2 an ADD. Each
        // i with remainder 1 adds a second label, so the text defines 20000 A labels and 6667 S
        // labels, 26667 in all.
        strText += i % 3 == 0 ? "  .FILL 1\n" : i % 3 == 1 ? "S" + std::to_string(i) + " .STRINGZ \"x\"\n" : "  ADD R1, R1, #1\n";
    }
    strText += ".END\n";
    const auto pDocument = std::make_shared<const CLspDocument>(Source(strText));
    const auto pChecked = CDocumentAnalysis::Analyse(pDocument);
    const auto pText = CDocumentAnalysis::AnalyseText(pDocument);
    // The checked analysis is the reference. The counts are asserted first because the loop reads
    // both lists with one index.
    ASSERT_EQ(pText->Definitions().size(), pChecked->Definitions().size());
    for (std::size_t i = 0; i < pText->Definitions().size(); ++i)
    {
        const SLabelDefinition& text = pText->Definitions()[i];
        const SLabelDefinition& checked = pChecked->Definitions()[i];
        // Offset, line and kind are compared entry by entry, so a label that is lost, doubled or
        // out of order where two parts meet shows up at its index. The assertion stops at the
        // first difference instead of reporting thousands.
        ASSERT_EQ(text.nOffset, checked.nOffset) << i;
        ASSERT_EQ(text.nLine, checked.nLine) << i;
        ASSERT_EQ(text.nSymbolKind, checked.nSymbolKind) << i;
    }
    // Compares addresses: DefinitionOf has to return the element inside Definitions() and not a
    // copy. The list begins A0, A1, S1, which puts S1 at index 2.
    EXPECT_EQ(pText->DefinitionOf("S1"), &pText->Definitions()[2]);
    EXPECT_EQ(pText->Definitions()[1].nSymbolKind, kSymbolString); // A1 waits for S1's .STRINGZ
    // 10000 leaves remainder 1, so A10000 is followed by the three long comment lines and only
    // then by "S10000 .STRINGZ". Its kind has to be carried back over all of that text.
    const SLabelDefinition* pAcross = pText->DefinitionOf("A10000");
    ASSERT_NE(pAcross, nullptr);
    EXPECT_EQ(pAcross->nSymbolKind, kSymbolString); // the statement three parts on
}

// A large outline and a label's places are written in parts on several
// threads: joined, they are the list one pass would write, in order, with
// parts that hold no place between those that do.
TEST(FeaturesSymbols, LargeAnswersWrittenInPartsJoinAsOne)
{
    std::string strText = ".ORIG x3000\nFar BR Far\n";
    const int nLabels = 20000; // several parts of the outline and of the text
    for (int i = 0; i < nLabels; ++i)
        strText += "L" + std::to_string(i) + " ADD R1, R1, #1 ; a line long enough to make the text large\n";
    // This use lies 20001 words behind Far, out of reach of a 9 bit offset. Outline and references
    // are still expected in full, as they do not depend on the branch being encodable.
    strText += "BR Far\n.END\n";
    const CLspDocument document = Source(strText);
    const auto pAnalysis = Analysed(document);

    const json symbols = json::parse(SymbolsResult(*pAnalysis).Joined());
    // Far comes first in the outline, so label Li is entry i + 1. It stands on line i + 2, behind
    // the .ORIG line and the line of Far.
    ASSERT_EQ(symbols.size(), static_cast<std::size_t>(nLabels + 1));
    for (int i = 0; i < nLabels; ++i)
    {
        ASSERT_EQ(symbols[i + 1]["name"], "L" + std::to_string(i));
        ASSERT_EQ(symbols[i + 1]["selectionRange"]["start"]["line"], i + 2);
    }

    // Far is written in the first part of the text and the last alone.
    const std::vector<STextPart> parts = ReferenceParts(*pAnalysis);
    // Guards the purpose of the test: with at least four parts there are at least two in the
    // middle without a place of Far. If parts grow larger, nLabels has to grow too.
    ASSERT_GT(parts.size(), 3u);
    // Pairs the number of parts with a callback that visits the places of one part by its index.
    // The lambda captures by reference, so pAnalysis and parts must outlive the call of
    // LocationsResult that uses ranges.
    const SRangeParts ranges{parts.size(), [&](std::size_t nPart, const RangeVisit& visit) {
                                 ForEachReference(*pAnalysis, At(1, 0), true, visit, CStopToken(), parts[nPart]);
                             }};
    const json places = json::parse(LocationsResult(document.Uri(), ranges).Joined());
    // The list put together from explicit parts must equal what ReferencesAt gives for the same
    // position, including the order.
    EXPECT_EQ(places, References(document, At(1, 0), true));
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[2]["range"]["start"]["line"], nLabels + 2);
}

// Each fragment has to occur somewhere in the hover, so the layout around it may change freely.
// ADD must show both its register form and its immediate form, since the hover does not choose by
// the operands written.
TEST(FeaturesHover, InstructionsDirectivesAndTrapAliasesShowTheirHelp)
{
    const CLspDocument document = Source(kProgram);
    struct SCase
    {
        const char* pszName;
        SLspPosition position;
        std::vector<const char*> parts;
    };
    const SCase cases[] = {
        {"ADD has two forms", At(2, 9),
         {"DR, SR1, SR2", "0001 DR[3] SR1[3] 0 00 SR2[3]", "DR, SR1, imm5", "0001 DR[3] SR1[3] 1 imm5[5]",
          "DR = SR1 + imm5; sets N Z P"}},
        {"a branch with its conditions", At(3, 9), {"BRP label or PCoffset9", "0000 n z p PCoffset9[9]"}},
        {"a directive", At(9, 9), {".FILL value or label", "or the address of the label"}},
        {"the origin", At(0, 2), {".ORIG address (a number)"}},
        {"a trap alias", At(6, 10), {"TRAP x25", "xF025", "stop the program"}},
    };
    for (const SCase& c : cases)
    {
        const std::string strText = HoverText(document, c.position);
        for (const char* pszPart : c.parts)
            EXPECT_NE(strText.find(pszPart), std::string::npos) << c.pszName << ": " << strText;
    }
    // The range is the whole word HALT, columns 8 to 12, and not just the position asked about.
    EXPECT_EQ(Hover(document, At(6, 10))["range"], Range(6, 8, 12));
}

TEST(FeaturesHover, LabelsShowTheirAddressAndLine)
{
    const CLspDocument document = Source(kProgram);
    EXPECT_NE(HoverText(document, At(3, 13)).find("**Loop**: label at x3001, defined on line 3"), std::string::npos);
    EXPECT_NE(HoverText(document, At(5, 13)).find("at x3006, defined on line 8"), std::string::npos);
    EXPECT_EQ(Hover(document, At(9, 1))["range"], Range(9, 0, 4));
    // A label without a definition still gets a hover that says so, where the definition request
    // answers null.
    EXPECT_NE(HoverText(Source(".ORIG x3000\nBR Gone\n.END\n"), At(1, 4)).find("not defined"), std::string::npos);
}

// Words are shown for a position anywhere on the statement's line, even in its leading blanks as
// at (3, 2), and only while the whole program has no error.
TEST(FeaturesHover, StatementsOfACleanProgramShowTheirWordsAsTheListingDoes)
{
    const CLspDocument document = Source(kProgram);
    struct SCase
    {
        const char* pszName;
        SLspPosition position;
        const char* pszWords;
    };
    // The branch shows how a word comes about: BRp stands at x3002, the offset counts from x3003,
    // and Loop is x3001, so the offset is -2, nine bits 111111110. Behind 0000 and the condition
    // bits 001 that makes x03FE.
    const SCase cases[] = {
        {"the origin shows address 0000", At(0, 0), "(0000) 3000  0011000000000000\n"},
        {"a register of an instruction", At(2, 13), "(3001) 127F  0001001001111111\n"},
        {"a branch to a label", At(3, 2), "(3002) 03FE  0000001111111110\n"},
        {"the label on its own line has no statement there", At(8, 9), "(3006) C1C0  1100000111000000\n"},
        {"a string, one word per character and the zero", At(10, 20),
         "(3008) 0048  0000000001001000\n(3009) 0069  0000000001101001\n(300A) 0000  0000000000000000\n"},
    };
    for (const SCase& c : cases)
        EXPECT_NE(HoverText(document, c.position).find(c.pszWords), std::string::npos)
            << c.pszName << ": " << HoverText(document, c.position);
    // The fence marks the block of words. Sub is alone on its line, so its hover describes the
    // label but shows no words; those belong to the RET one line down.
    EXPECT_EQ(HoverText(document, At(7, 1)).find("```"), std::string::npos);

    // One error anywhere and no statement shows words.
    const CLspDocument broken = Source(".ORIG x3000\nADD R1, R1, #1\nBR Missing\n.END\n");
    // The ADD is correct in itself, but the undefined label on the next line withholds its words
    // too.
    EXPECT_EQ(HoverText(broken, At(1, 5)).find("(3000)"), std::string::npos);
    // The reader numbers a statement by the line where it found its end,
    // which is the next line's when it had to look ahead: each line still
    // shows its own statement.
    const CLspDocument lookahead = Source(".ORIG x3000\nA .BLKW #2\n\nB ADD R1, R1, #1\n.BLKW 0\nRET\n.END\n");
    // .BLKW #2 takes x3000 and x3001, which puts B at x3002. The .BLKW 0 takes no address, so the
    // RET behind it follows directly at x3003.
    EXPECT_NE(HoverText(lookahead, At(1, 4)).find("(3000) 0000  0000000000000000\n(3001) 0000"), std::string::npos);
    EXPECT_NE(HoverText(lookahead, At(3, 3)).find("(3002) 1261"), std::string::npos);
    EXPECT_NE(HoverText(lookahead, At(4, 1)).find("A block of no words"), std::string::npos);
    EXPECT_NE(HoverText(lookahead, At(5, 1)).find("(3003) C1C0"), std::string::npos);
    const CLspDocument big = Source(".ORIG x3000\n.BLKW #40, x41\n.END\n");
    // A long block is cut after 16 words: of the 40 words the last one shown is x300F, and the
    // remaining 24 are only counted.
    EXPECT_NE(HoverText(big, At(1, 1)).find("(300F) 0041"), std::string::npos);
    EXPECT_NE(HoverText(big, At(1, 1)).find("and 24 more words"), std::string::npos);
}

// Each line shows the statement the reader says begins on it: a trap alias
// alone on its line, a second statement on a line, a statement after a
// block of no words, and one whose operands go on to the next line.
TEST(FeaturesHover, StatementsAreTheOnesTheReaderBeganOnTheLine)
{
    const CLspDocument document =
        Source(".ORIG x3000\r\n\t\tPUTS\r\nA .BLKW 0 ADD R1,R1,R1\r\nC ADD R1,R1,R2 .BLKW 0\r\n"
               "  ADD R1, R1,\r\n R3\r\n\tOUT\r\nHALT\r\n.END\r\n");
    struct SCase
    {
        int nLine;
        const char* pszWords;
    };
    const SCase cases[] = {
        {1, "(3000) F022"}, {2, "A block of no words"}, {3, "(3002) 1242"},
        {4, "(3003) 1243"}, {6, "(3004) F021"}, {7, "(3005) F025"},
    };
    for (const SCase& c : cases)
        EXPECT_NE(HoverText(document, At(c.nLine, 0)).find(c.pszWords), std::string::npos)
            << "line " << c.nLine << ": " << HoverText(document, At(c.nLine, 0));
    // A line inside a statement begins none.
    EXPECT_EQ(HoverText(document, At(5, 3)).find("```"), std::string::npos);
}

// Hexadecimal and binary numbers are folded to 16 bits with sign, decimal ones are not: xFFFF is
// -1, but #65535 stays 65535 and mentions -1 as its signed reading. A minus sign applies after the
// fold, so x-FFFF is 1.
TEST(FeaturesHover, NumbersShowTheirValueInEachBase)
{
    struct SCase
    {
        const char* pszNumber;
        const char* pszValue;
    };
    const SCase cases[] = {
        {"10", "**10**\n\ndecimal 10 · hexadecimal x000A · binary 0000000000001010"},
        {"#-1", "**-1**\n\ndecimal -1 (unsigned 65535) · hexadecimal xFFFF · binary 1111111111111111"},
        {"#+7", "**7**"},
        {"x1f", "**31**\n\ndecimal 31 · hexadecimal x001F"},
        {"0X1F", "**31**"},
        {"$10", "**16**"},
        {"x-1", "**-1**"},
        {"xFFFF", "**-1**"},                  // folded at bit 15
        {"x8000", "**-32768**\n\ndecimal -32768 (unsigned 32768) · hexadecimal x8000 · binary 1000000000000000"},
        {"x-FFFF", "**1**"},
        {"b101", "**5**\n\ndecimal 5 · hexadecimal x0005 · binary 0000000000000101"},
        {"%-11", "**-3**"},
        {"B1000000000000000", "**-32768**"},
        {"#65535", "**65535**\n\ndecimal 65535 (signed -1) · hexadecimal xFFFF"},
        {"#70000", "**70000**\n\ndecimal 70000 · hexadecimal x00011170 · binary 00000000000000010001000101110000 (more than 16 bits)"},
    };
    for (const SCase& c : cases)
    {
        // The operand of a branch holds only 9 bits, so values such as #70000 do not fit there.
        // The hover explains the number as written, whether or not the statement accepts it. The
        // number starts at column 6, so column 7 lies inside it or just behind it.
        const std::string strText = ".ORIG x3000\nBRnzp " + std::string(c.pszNumber) + "\n.END\n";
        const std::string strHover = HoverText(Source(strText), At(1, 7));
        EXPECT_NE(strHover.find(c.pszValue), std::string::npos) << c.pszNumber << ": " << strHover;
    }
}

// Keeps the number explanation and the assembler in step. The hover of a .FILL operand holds both
// the value and the statement's word, so the two are read from one text.
TEST(FeaturesHover, NumberValuesAreTheWordsTheAssemblerMakes)
{
    // The value shown and the .FILL word built from the same text agree.
    for (const char* pszNumber : {"#-32768", "x7FFF", "x8000", "xFFFF", "x-8000", "0x-7", "b-1", "%1111111111111111", "65535"})
    {
        const CLspDocument document = Source(".ORIG x3000\n.FILL " + std::string(pszNumber) + "\n.END\n");
        const std::string strHover = HoverText(document, At(1, 7));
        const std::size_t nHex = strHover.find("hexadecimal x");
        const std::size_t nWord = strHover.find("(3000) ");
        // Both marks must be found before the digits are cut out: adding to npos would wrap round
        // and compare some other piece of the text.
        ASSERT_NE(nHex, std::string::npos) << pszNumber;
        ASSERT_NE(nWord, std::string::npos) << pszNumber << ": " << strHover;
        // 13 is the length of "hexadecimal x" and 7 that of "(3000) ", so each side is the four
        // hex digits behind its mark, for example 8000 and 8000 for #-32768.
        EXPECT_EQ(strHover.substr(nHex + 13, 4), strHover.substr(nWord + 7, 4)) << pszNumber;
    }
}

// The caret stands before HALT, so no word has been typed and nothing narrows the list; the text
// behind the caret plays no part.
TEST(FeaturesCompletion, OffersEachGroupAndTheDocumentsLabels)
{
    const CLspDocument document = Source(kProgram);
    const json items = Completion(document, At(6, 8));
    // Returns 0 for a label that is not offered, which is no kind of the protocol, as those start
    // at 1. The kinds expected are 14 keyword, 3 function, 12 value and 6 variable.
    auto kindOf = [&](const char* pszLabel) {
        for (const json& item : items)
            if (item["label"] == pszLabel)
                return item["kind"].get<int>();
        return 0;
    };
    EXPECT_EQ(kindOf("ADD"), 14);
    EXPECT_EQ(kindOf("BRnzp"), 14);
    EXPECT_EQ(kindOf("JSRR"), 14);
    EXPECT_EQ(kindOf(".STRINGZ"), 14);
    EXPECT_EQ(kindOf("PUTC"), 3);
    EXPECT_EQ(kindOf("HALT"), 3);
    EXPECT_EQ(kindOf("R0"), 12);
    EXPECT_EQ(kindOf("R7"), 12);
    // There is no register 8, so the list has to end with R7.
    EXPECT_EQ(kindOf("R8"), 0);
    for (const char* pszLabel : {"Loop", "LOOP", "Sub", "Msg"})
        EXPECT_EQ(kindOf(pszLabel), 6) << pszLabel;
}

// A directive begins with a dot, which an editor may not count as part of the word. Without an
// explicit range to replace, accepting .FILL behind a typed dot could leave two dots.
TEST(FeaturesCompletion, AfterADotOffersTheDirectivesInPlaceOfTheDot)
{
    const CLspDocument document = Source(".ORIG x3000\n  .\n  .ST\n  LD R1, Lo ; Lo\n.END\n");
    const json directives = Completion(document, At(1, 3));
    ASSERT_EQ(directives.size(), 5u);
    for (const json& item : directives)
    {
        EXPECT_EQ(item["label"].get<std::string>()[0], '.');
        // The range covers the dot already typed, column 2 up to the caret at 3, and the new text
        // brings its own dot.
        EXPECT_EQ(item["textEdit"]["range"], Range(1, 2, 3));
        EXPECT_EQ(item["textEdit"]["newText"], item["label"]);
    }
    // The word typed so far narrows the list, in any letter case.
    const json stringz = Completion(document, At(2, 5));
    ASSERT_EQ(stringz.size(), 1u);
    EXPECT_EQ(stringz[0]["label"], ".STRINGZ");
    // The range grows with the word: all of ".ST" is replaced, from 2 to 5.
    EXPECT_EQ(stringz[0]["textEdit"]["range"], Range(2, 2, 5));
    // The caret is between the letters of "Lo", so the word so far is "L". Nothing defines Lo in
    // this document, so no label joins the four opcodes.
    const json items = Completion(document, At(3, 10));
    std::vector<std::string> labels;
    for (const json& item : items)
    {
        labels.push_back(item["label"]);
        // Words without a dot carry no edit and leave it to the client to replace the word.
        EXPECT_FALSE(item.contains("textEdit")) << item["label"];
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"LD", "LDI", "LDR", "LEA"}));
    EXPECT_TRUE(Completion(document, At(3, 16)).empty()); // in the comment
}

// A document of many labels answers with the first of them and says the
// list is incomplete; the client asks again as the word grows.
TEST(FeaturesCompletion, ManyLabelsGiveAnIncompleteListTheWordNarrows)
{
    std::string strText = ".ORIG x3000\n";
    for (int i = 0; i < 5000; ++i)
        strText += "Label" + std::to_string(i) + " ADD R1, R1, #1\n";
    strText += "  BR \n.END\n";
    const CLspDocument document = Source(strText);
    // The caret is behind the blank after BR, so the word is empty and all 5000 labels are
    // candidates.
    const SLspPosition afterBr = At(5001, 5);
    const json all = json::parse(CompletionResult(CompletionAt(*Analysed(document), afterBr)).Joined());
    EXPECT_TRUE(all["isIncomplete"].get<bool>());
    EXPECT_EQ(all["items"].size(), kMaxCompletionItems);
    // Turns the line into "  BR Label4999" by inserting before the last line break and .END. The
    // nine characters move the caret from 5 to 14.
    strText.insert(strText.rfind("\n.END"), "Label4999");
    const CLspDocument typed = Source(strText);
    const json one = json::parse(CompletionResult(CompletionAt(*Analysed(typed), At(5001, 14))).Joined());
    EXPECT_FALSE(one["isIncomplete"].get<bool>());
    ASSERT_EQ(one["items"].size(), 1u);
    EXPECT_EQ(one["items"][0]["label"], "Label4999");
    EXPECT_EQ(one["items"][0]["detail"], "label, line 5001");
}

// A semantic token decoded from the relative form.
struct SToken
{
    // Line and start are absolute here, so two tokens can be compared without knowing the tokens
    // before them.
    int nLine;
    int nStart;
    int nLength;
    // The type is held by its name in the legend, so expectations stay readable and do not depend
    // on the order of the legend.
    std::string strType;
    // A bit set. In these tests a label has 1 where it is defined and 0 where it is used.
    int nModifiers;
    bool operator==(const SToken& other) const
    {
        return nLine == other.nLine && nStart == other.nStart && nLength == other.nLength &&
               strType == other.strType && nModifiers == other.nModifiers;
    }
};

// Lets the test framework print a token when a comparison fails. It stands in the namespace of
// SToken because it is found through the type of its argument.
std::ostream& operator<<(std::ostream& stream, const SToken& token)
{
    return stream << "(" << token.nLine << ", " << token.nStart << ", " << token.nLength << ", "
                  << token.strType << ", " << token.nModifiers << ")";
}

// Five numbers describe a token: lines since the previous token, start, length, index of the type
// and modifiers. The two running sums turn the relative places into absolute ones.
std::vector<SToken> Decode(const CLspDocument& document)
{
    // The names come from the legend the server announces to a client, so an index that does not
    // fit that legend is noticed here.
    const json legend = InitializeResult(SClientChoices(), "")["capabilities"]["semanticTokensProvider"]["legend"]["tokenTypes"];
    const json data = SemanticTokensFull(document)["data"];
    std::vector<SToken> tokens;
    int nLine = 0, nStart = 0;
    for (std::size_t i = 0; i + 5 <= data.size(); i += 5)
    {
        const int nDeltaLine = data[i].get<int>();
        nLine += nDeltaLine;
        // The start is relative only within a line. After a token at (0, 0), the pair 0, 5 means
        // (0, 5); after one at (0, 21), the pair 2, 2 means (2, 2), as a new line starts from 0
        // again.
        nStart = nDeltaLine == 0 ? nStart + data[i + 1].get<int>() : data[i + 1].get<int>();
        tokens.push_back({nLine, nStart, data[i + 2].get<int>(), legend[data[i + 3].get<std::size_t>()].get<std::string>(),
                          data[i + 4].get<int>()});
    }
    return tokens;
}

// A large text is coloured in parts on several threads: the parts join
// up as if it had been coloured in one pass.
TEST(FeaturesSemanticTokens, ALargeTextColouredInPartsIsColouredAsAWhole)
{
    // The block holds what is easily miscounted where the text is cut: characters of several
    // bytes, a lone carriage return inside a comment, a semicolon inside a string and a line
    // without tokens.
    const std::string strBlock = "Loop: ADD R1, R1, #-1 ; \xC3\xA9t\xC3\xA9\n"
                                 "  BRp Loop ; a comment\rwith a lone carriage return\n"
                                 "  .STRINGZ \"a;b\" // \xF0\x9F\x98\x80\n"
                                 "\n";
    // A single block is small, so its tokens serve as the pattern for every copy.
    const std::vector<SToken> block = Decode(Source(strBlock));
    const int nBlockLines = 5; // the lone carriage return ends a line too
    std::string strText;
    const int nCopies = 40000; // about 3 MB
    for (int i = 0; i < nCopies; ++i)
        strText += strBlock;
    const std::vector<SToken> tokens = Decode(Source(strText));
    ASSERT_EQ(tokens.size(), block.size() * nCopies);
    for (int i = 0; i < nCopies; ++i)
        for (std::size_t j = 0; j < block.size(); ++j)
        {
            SToken expected = block[j];
            expected.nLine += i * nBlockLines;
            ASSERT_EQ(tokens[i * block.size() + j], expected) << "copy " << i;
        }
}

// The colon belongs to the coloured token, so "Top:" has length 4 where it is defined, while its
// use has length 3. Widths are in UTF-16 units: the string is two quotes, one unit and a pair, 5
// in all.
TEST(FeaturesSemanticTokens, ColourEachTokenOfTheScanner)
{
    const CLspDocument document = Source("Top: ADD R1, R1, x1F ; note\n\n  .STRINGZ \"\xC3\xA9\xF0\x9F\x98\x80\" //c\r\nBR Top ;a\rb\n");
    const std::vector<SToken> expected = {
        {0, 0, 4, "variable", 1},  {0, 5, 3, "keyword", 0},   {0, 9, 2, "parameter", 0},
        {0, 11, 1, "operator", 0}, {0, 13, 2, "parameter", 0}, {0, 15, 1, "operator", 0},
        {0, 17, 3, "number", 0},   {0, 21, 6, "comment", 0},   {2, 2, 8, "macro", 0},
        {2, 11, 5, "string", 0},   {2, 17, 3, "comment", 0},   {3, 0, 2, "keyword", 0},
        {3, 3, 3, "variable", 0},  {3, 7, 2, "comment", 0},    {4, 0, 1, "comment", 0},
    };
    EXPECT_EQ(Decode(document), expected);
}

// A blank splits the digits of a row into tokens of their own, so "30 00" gives two numbers.
// Semantic tokens are the one request of these tests that answers for a rows document.
TEST(FeaturesSemanticTokens, RowsDocumentsColourDigitsAndComments)
{
    const CLspDocument document("file:///work/p.hex", EDocumentKind::rows16, "30 00 ; origin\nf025\n", 1);
    const std::vector<SToken> expected = {
        {0, 0, 2, "number", 0}, {0, 3, 2, "number", 0}, {0, 6, 8, "comment", 0}, {1, 0, 4, "number", 0}};
    EXPECT_EQ(Decode(document), expected);
}

// The first line reads like a labelled statement, but the kind of the document decides and not its
// text. Single answers are null and lists are empty, the same forms as for a source with nothing
// to find.
TEST(FeaturesRows, OtherRequestsHaveNoAnswer)
{
    const CLspDocument document("file:///work/p.bin", EDocumentKind::rows2, "Loop ADD\n0011000000000000\n", 1);
    std::string strError;
    EXPECT_TRUE(Hover(document, At(1, 2)).is_null());
    EXPECT_TRUE(Definition(document, At(0, 1)).is_null());
    EXPECT_TRUE(References(document, At(0, 1), true).empty());
    EXPECT_TRUE(PrepareRename(document, At(0, 1)).is_null());
    EXPECT_TRUE(Rename(document, At(0, 1), "B", strError).is_null());
    EXPECT_TRUE(DocumentSymbols(document).empty());
    EXPECT_TRUE(Completion(document, At(0, 1)).empty());
}

// The help page's table cells as plain text, one row per table row with
// data cells, from the table after the anchor.
std::vector<std::vector<std::string>> HelpTable(const std::string& strHtml, const std::string& strAnchor)
{
    std::vector<std::vector<std::string>> rows;
    // A search that starts from npos finds nothing, so a missing anchor carries through the next
    // two searches and one test after them is enough. The result is then empty and the comparison
    // with the expected rows fails.
    const std::size_t nAnchor = strHtml.find("<a name=\"" + strAnchor + "\">");
    const std::size_t nTable = strHtml.find("<table", nAnchor);
    const std::size_t nEnd = strHtml.find("</table>", nTable);
    if (nAnchor == std::string::npos || nTable == std::string::npos || nEnd == std::string::npos)
        return rows;
    const std::string strTable = strHtml.substr(nTable, nEnd - nTable);
    for (std::size_t nRow = strTable.find("<tr"); nRow != std::string::npos; nRow = strTable.find("<tr", nRow + 3))
    {
        // Without a closing tag the row reaches to the end of the table. Limiting the value to the
        // size also ends the loop over the cells, as npos is then not less than nRowEnd.
        const std::size_t nRowEnd = std::min(strTable.find("</tr>", nRow), strTable.size());
        std::vector<std::string> cells;
        // The search itself does not stop at the end of the row, so the bound keeps cells of the
        // next row out of this one.
        for (std::size_t nCell = strTable.find("<td", nRow); nCell < nRowEnd; nCell = strTable.find("<td", nCell + 3))
        {
            // Starts behind the closing bracket of the opening tag, so attributes of the cell are
            // skipped.
            const std::size_t nOpen = strTable.find('>', nCell) + 1;
            const std::string strCell = strTable.substr(nOpen, strTable.find("</td>", nOpen) - nOpen);
            std::string strPlain;
            bool bInTag = false;
            for (const char c : strCell)
            {
                if (c == '<')
                    bInTag = true;
                else if (c == '>')
                    bInTag = false;
                else if (!bInTag)
                    strPlain += c;
            }
            // The ampersand comes last: "&amp;lt;" stands for the text "&lt;" and would turn into
            // "<" if it were replaced first.
            for (const auto& entity : {std::pair<const char*, const char*>{"&lt;", "<"}, {"&gt;", ">"},
                                       {"&quot;", "\""}, {"&nbsp;", " "}, {"&amp;", "&"}})
                for (std::size_t n = strPlain.find(entity.first); n != std::string::npos; n = strPlain.find(entity.first, n))
                    strPlain.replace(n, std::strlen(entity.first), entity.second);
            // Runs of blanks and line breaks become one blank and the ends are trimmed, so the
            // layout of the HTML does not matter. Non-breaking spaces are plain blanks by now and
            // are folded as well.
            std::string strWords;
            std::istringstream words(strPlain);
            for (std::string strWord; words >> strWord;)
                strWords += (strWords.empty() ? "" : " ") + strWord;
            cells.push_back(strWords);
        }
        // A heading row made of th cells has no td and is left out, so the rows that remain are
        // data.
        if (!cells.empty())
            rows.push_back(cells);
    }
    return rows;
}

// The table behind the hovers and the help page must say the same, so a change to one needs the
// same change in the other. Texts are compared word for word after HelpTable has removed the
// markup.
TEST(FeaturesInstructionTable, StatesWhatTheHelpPageStates)
{
    std::ifstream file(std::string(QUORVEL_EXAMPLES) + "/../shell/resources/help/index.html");
    ASSERT_TRUE(file) << "the help page";
    std::stringstream html;
    html << file.rdbuf();
    struct STable
    {
        EHelpTable eTable;
        const char* pszAnchor;
    };
    std::size_t nRows = 0;
    // The function returns the first row and writes the number of rows to nRows. The rows of all
    // three tables are in this one array, told apart by eTable.
    const SInstructionHelp* pRows = InstructionHelpRows(nRows);
    for (const STable& table : {STable{EHelpTable::instructions, "encoding"}, STable{EHelpTable::directives, "directives"},
                                STable{EHelpTable::trapAliases, "traps"}})
    {
        std::vector<std::vector<std::string>> expected;
        for (std::size_t i = 0; i < nRows; ++i)
        {
            const SInstructionHelp& row = pRows[i];
            if (row.eTable != table.eTable)
                continue;
            // Each table of the page has its own columns: instructions show all five fields,
            // directives have no encoding or example, and trap aliases have no example. The order
            // of the fields is the order of the columns.
            if (table.eTable == EHelpTable::instructions)
                expected.push_back({row.pszNames, row.pszOperands, row.pszEncoding, row.pszExample, row.pszMeaning});
            else if (table.eTable == EHelpTable::directives)
                expected.push_back({row.pszNames, row.pszOperands, row.pszMeaning});
            else
                expected.push_back({row.pszNames, row.pszOperands, row.pszEncoding, row.pszMeaning});
        }
        // Whole tables are compared, so the rows also have to be in the order of the page.
        EXPECT_EQ(HelpTable(html.str(), table.pszAnchor), expected) << table.pszAnchor;
    }
}

// Lookup ignores letter case, as the mixed spellings show. A word the scanner accepts but the
// table lacks would have no help to show in a hover.
TEST(FeaturesInstructionTable, EveryMnemonicOfTheScannerHasARow)
{
    for (const char* pszWord : {"add", "AND", "br", "BRn", "brzp", "brnzp", "nop", "jmp", "ret", "jsr", "jsrr", "ld",
                                "ldi", "ldr", "lea", "not", "rti", "st", "sti", "str", "trap", "getc", "out", "putc",
                                "puts", "in", "putsp", "halt", ".orig", ".end", ".fill", ".blkw", ".stringz"})
        EXPECT_FALSE(FindInstructionHelp(pszWord).empty()) << pszWord;
    // One row for the register form and one for the immediate form.
    EXPECT_EQ(FindInstructionHelp("ADD").size(), 2u);
    // The conditions of a branch have a fixed order, so brpz is no mnemonic although brzp is.
    EXPECT_TRUE(FindInstructionHelp("brpz").empty());
    EXPECT_TRUE(FindInstructionHelp("or").empty());
}
} // namespace

namespace
{
// A large answer is written in pieces: joined, they are the whole text, and
// a piece may end anywhere, inside a string or a number.
TEST(ProtocolWriter, LargeTextsComeInPiecesThatJoinToTheWhole)
{
    CJsonWriter out;
    out.Raw("[");
    std::string strExpected = "[";
    for (int i = 0; i < 200000; ++i)
    {
        // The comma goes before each entry but the first. String adds the quotes and the escapes,
        // so i = 5 writes ,"label \"5\"\n",-5 with the line break as a backslash and an n.
        out.Raw(i ? "," : "").String("label \"" + std::to_string(i) + "\"\n").Raw(",").Number(-i);
        strExpected += (i ? "," : "") + std::string("\"label \\\"") + std::to_string(i) + "\\\"\\n\"," + std::to_string(-i);
    }
    out.Raw("]");
    strExpected += "]";
    const SJsonText text = out.Take();
    // Proves that the text was really split; in a single piece the comparisons below would say
    // nothing about joining.
    EXPECT_GT(text.pieces.size(), 2u);
    EXPECT_EQ(text.Size(), strExpected.size());
    EXPECT_EQ(text.Joined(), strExpected);
    // Each round writes a string and a number, so 200000 rounds make 400000 elements. Parsing also
    // shows that no cut damaged the JSON.
    EXPECT_EQ(json::parse(text.Joined()).size(), 400000u);
}
} // namespace
