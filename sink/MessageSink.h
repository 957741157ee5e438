#pragma once
// The channel between the translating subsystems and whoever runs a translate
// command: every progress line and error goes through ReportMessage, every
// parsed statement through EmitStatement. Both reach the active translating
// target, which a translate flow sets for the length of one command.

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

// Where a message belongs in the source: the token it is about, given by
// its line and its bytes in that line, or the whole line when the reporter
// knows no token (nStart -1).
struct SSourceSpan
{
    int nLine = 0;
    int nStart = -1;
    int nLength = 0;
};

// One message as its reporter made it: the line it is counted on (0 for a
// progress line), its text without any line number, and its span.
struct SMessage
{
    int nLine = 0;
    std::string strText;
    SSourceSpan span;
};

// The message as the message list and the command line show it: an error's
// text after "Line N: ", a progress line as it is.
std::string ListText(const SMessage& message);

// Where parsed statements go: the running assembler. The reader hands
// statements on through EmitStatement without knowing the assembler.
class CStatementSink
{
public:
    virtual ~CStatementSink() = default;
    // An address of -1 stands for the location counter. The span is the
    // name's, for the messages about it.
    virtual void DefineLabel(std::string_view name, int nLine, int nAddress,
                             const SSourceSpan& span = SSourceSpan()) = 0;
    // Places a statement at the location counter and advances the counter.
    // The span is the text's, for the messages about a label operand.
    // nLine is where the reader saw the statement end (the line it is
    // counted on), nFirstLine where its opcode or directive stands (0: nLine).
    virtual void AddStatement(int nKind, int nOperand1, int nOperand2, int nOperand3, int nOperand4,
                              const char* pText, std::size_t nTextLength, int nLine,
                              const SSourceSpan& textSpan = SSourceSpan(), int nFirstLine = 0) = 0;
};

// What a translate command runs against: the editor's document or the
// command line. It owns the running assembler and keeps the error count.
class CTranslateTarget
{
public:
    virtual ~CTranslateTarget() = default;

    // Appends one finished message and counts it when it belongs to a line.
    void AddMessage(const SMessage& message);
    // Counts an error whose text is not wanted.
    void CountError();
    // Whether the text of an error on the line is wanted: an error that is
    // not is counted without its text being made, which is most of what an
    // error costs.
    virtual bool WantsText(int) const { return true; }

    // Error count of the running or last command, or a status: -1 reading
    // the input failed, -2 writing the output failed.
    int m_nErrors = 0;
    // The assembler of the running Assemble command; the flow that made it
    // owns it while this is set.
    CStatementSink* m_pAssembler = nullptr;
    // Set with the status -1 or -2: the file that could not be read or
    // written, as the flow named it, and why (the system's reason, or the
    // clash that kept it from being written). Empty otherwise; a command
    // empties both when it starts.
    std::string m_strFailedPath;
    std::string m_strFailureReason;

protected:
    // Takes the message in its parts. A target that shows the list form
    // leaves this as it is and gets that form through AppendMessage.
    virtual void AppendMessageParts(const SMessage& message);
    // Shows the message in the list form (see ListText): an item of the
    // message list, a line of output.
    virtual void AppendMessage(int, const std::string&) {}
};

// The active translating target: set while a translate command runs.
CTranslateTarget* ActiveTranslateTarget();

// Makes a target the active one for its own lifetime and then restores the
// one before it. Translate commands never nest; the editor's document makes
// itself active around a flow (which does so again) so that its commands
// count as running from the save-first step to the failure box.
class CActiveTranslation
{
public:
    explicit CActiveTranslation(CTranslateTarget& target);
    ~CActiveTranslation();
    CActiveTranslation(const CActiveTranslation&) = delete;
    CActiveTranslation& operator=(const CActiveTranslation&) = delete;

private:
    CTranslateTarget* m_pPrevious;
};

// printf-style; line 0 makes a progress line, any other line an error of
// that line, counted. User text goes in the arguments only. The error
// belongs to the whole line, or with a span to that span
// (which may lie on an earlier line than the one the error is counted on,
// when the reader had to look ahead).
void ReportMessage(int nLine, const char* pszFormat, ...)
    __attribute__((format(printf, 2, 3)));
void ReportMessage(int nLine, const SSourceSpan& span, const char* pszFormat, ...)
    __attribute__((format(printf, 3, 4)));
void ReportMessageV(int nLine, const SSourceSpan& span, const char* pszFormat, va_list args)
    __attribute__((format(printf, 3, 0)));

// Hands one parsed statement and its optional label (null: none) to the
// running assembler. The text is given with its length because a string
// constant may hold any byte; a null text means the statement has none.
// The spans are the label's and the text's.
void EmitStatement(const char* pszLabel, int nKind, int nOperand1, int nOperand2,
                   int nOperand3, int nOperand4, const char* pText,
                   std::size_t nTextLength, int nLine,
                   const SSourceSpan& labelSpan = SSourceSpan(),
                   const SSourceSpan& textSpan = SSourceSpan(), int nFirstLine = 0);
