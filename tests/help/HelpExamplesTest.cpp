// Every example the help page marks as fine or as refused is assembled by
// quorvel-cli and must get the verdict the page gives it.
//
// The page marks an example as <code data-verdict="ok"> or "error" (or the
// same on a <pre>), optionally with data-message, a message the assembly must
// report, and data-word, the first word it must place (four hexadecimal
// digits, as in the .hex file). An example without .ORIG is a statement:
// it goes between ".ORIG x3000" and ".END".

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace
{
struct SExample
{
    std::string strTag;       // code or pre
    std::string strVerdict;   // ok or error
    std::string strMessage;   // empty when the page names none
    std::string strWord;      // empty when the page shows none
    std::string strText;      // the example as a reader sees it
    std::string strProblem;   // why the example could not be read
};

std::string Attribute(const std::string& strTag, const std::string& strName)
{
    const std::string strKey = " " + strName + "=\"";
    std::size_t nAt = strTag.find(strKey);
    if (nAt == std::string::npos)
    {
        // An attribute may also start a line of its own.
        nAt = strTag.find("\n" + strName + "=\"");
        if (nAt == std::string::npos)
            return std::string();
    }
    nAt += strKey.size();
    return strTag.substr(nAt, strTag.find('"', nAt) - nAt);
}

// The characters the entities stand for; the page uses these five.
std::string DecodeEntities(const std::string& strText, std::string& strProblem)
{
    static const struct { const char* pszEntity; char c; } kEntities[] = {
        {"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&nbsp;", ' '},
    };
    std::string strDecoded;
    for (std::size_t i = 0; i < strText.size();)
    {
        if (strText[i] != '&')
        {
            strDecoded += strText[i++];
            continue;
        }
        bool bKnown = false;
        for (const auto& entity : kEntities)
        {
            if (strText.compare(i, std::char_traits<char>::length(entity.pszEntity), entity.pszEntity) == 0)
            {
                strDecoded += entity.c;
                i += std::char_traits<char>::length(entity.pszEntity);
                bKnown = true;
                break;
            }
        }
        if (!bKnown)
        {
            strProblem = "an entity this test does not know: " + strText.substr(i, 8);
            return strDecoded;
        }
    }
    return strDecoded;
}

// Outside <pre>, line ends and runs of blanks are one blank, as a browser
// shows them.
std::string CollapseBlanks(const std::string& strText)
{
    std::string strCollapsed;
    for (char c : strText)
    {
        if (std::isspace(static_cast<unsigned char>(c)))
        {
            if (!strCollapsed.empty() && strCollapsed.back() != ' ')
                strCollapsed += ' ';
        }
        else
            strCollapsed += c;
    }
    if (!strCollapsed.empty() && strCollapsed.back() == ' ')
        strCollapsed.pop_back();
    return strCollapsed;
}

std::vector<SExample> MarkedExamples(const std::string& strPage)
{
    std::vector<SExample> examples;
    for (std::size_t nMark = strPage.find("data-verdict=\""); nMark != std::string::npos;
         nMark = strPage.find("data-verdict=\"", nMark + 1))
    {
        SExample example;
        const std::size_t nOpen = strPage.rfind('<', nMark);
        const std::size_t nClose = strPage.find('>', nMark);
        const std::string strTag = strPage.substr(nOpen, nClose + 1 - nOpen);
        std::size_t nNameEnd = 1;
        while (nNameEnd < strTag.size() && std::isalpha(static_cast<unsigned char>(strTag[nNameEnd])))
            ++nNameEnd;
        example.strTag = strTag.substr(1, nNameEnd - 1);
        example.strVerdict = Attribute(strTag, "data-verdict");
        example.strMessage = Attribute(strTag, "data-message");
        example.strWord = Attribute(strTag, "data-word");
        const std::size_t nEnd = strPage.find("</" + example.strTag + ">", nClose);
        const std::string strInner =
            nEnd == std::string::npos ? std::string() : strPage.substr(nClose + 1, nEnd - nClose - 1);
        if (example.strTag != "code" && example.strTag != "pre")
            example.strProblem = "a verdict on <" + example.strTag + ">, not on <code> or <pre>";
        else if (example.strVerdict != "ok" && example.strVerdict != "error")
            example.strProblem = "the verdict is '" + example.strVerdict + "', not ok or error";
        else if (nEnd == std::string::npos || strInner.find('<') != std::string::npos)
            example.strProblem = "the example is not plain text up to its </" + example.strTag + ">";
        std::string strText = DecodeEntities(strInner, example.strProblem);
        example.strText = example.strTag == "pre" ? strText : CollapseBlanks(strText);
        if (example.strText.empty() && example.strProblem.empty())
            example.strProblem = "the example is empty";
        examples.push_back(example);
    }
    return examples;
}

bool ContainsWord(const std::string& strText, const std::string& strWord)
{
    std::string strUpper;
    for (char c : strText)
        strUpper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return strUpper.find(strWord) != std::string::npos;
}

std::string ProgramOf(const std::string& strExample)
{
    std::string strProgram;
    if (!ContainsWord(strExample, ".ORIG"))
        strProgram += "        .ORIG x3000\n";
    strProgram += strExample + "\n";
    if (!ContainsWord(strExample, ".END"))
        strProgram += "        .END\n";
    return strProgram;
}

class HelpExamples : public testing::Test
{
protected:
    std::vector<SExample> m_Examples = MarkedExamples(ReadFileBytes(QUORVEL_HELP_PAGE));
};

TEST_F(HelpExamples, PageMarksFineAndRefusedExamplesReadably)
{
    bool bFine = false;
    bool bRefused = false;
    for (const SExample& example : m_Examples)
    {
        EXPECT_EQ(example.strProblem, "") << "in the example '" << example.strText << "'";
        bFine = bFine || example.strVerdict == "ok";
        bRefused = bRefused || example.strVerdict == "error";
    }
    EXPECT_TRUE(bFine) << "the help page marks no example as fine: " QUORVEL_HELP_PAGE;
    EXPECT_TRUE(bRefused) << "the help page marks no example as refused: " QUORVEL_HELP_PAGE;
}

TEST_F(HelpExamples, EachGetsTheVerdictThePageGives)
{
    for (const SExample& example : m_Examples)
    {
        if (!example.strProblem.empty())
            continue;
        SCOPED_TRACE("the help page's example '" + example.strText + "'");
        CTempDir dir;
        WriteFileBytes(dir.File("example.asm"), ProgramOf(example.strText));
        std::string strOutput;
        const int nStatus =
            RunCommand("cd '" + dir.Path() + "' && '" QUORVEL_CLI "' assemble example.asm 2>&1", strOutput);
        EXPECT_EQ(nStatus, example.strVerdict == "ok" ? 0 : 1) << strOutput;
        if (!example.strMessage.empty())
        {
            EXPECT_NE(strOutput.find(": " + example.strMessage + "\n"), std::string::npos)
                << "expected the message '" << example.strMessage << "' in:\n" << strOutput;
        }
        if (!example.strWord.empty())
        {
            // The .hex file's second line is the first word after the origin.
            const std::string strHex = ReadFileBytes(dir.File("example.hex"));
            const std::size_t nFirstEnd = strHex.find('\n');
            EXPECT_EQ(nFirstEnd == std::string::npos ? std::string() : strHex.substr(nFirstEnd + 1, 4), example.strWord);
        }
    }
}
} // namespace
