#pragma once
// The channel between the translating subsystems and whoever runs a translate
// command: every progress line and error goes through ReportMessage, every
// parsed statement through EmitStatement. Both reach the active translating
// target, which a translate flow sets for the length of one command.

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

// Where parsed statements go: the running assembler. The reader hands
// statements on through EmitStatement without knowing the assembler.
class CStatementSink
{
public:
    virtual ~CStatementSink() = default;
    // An address of -1 stands for the location counter.
    virtual void DefineLabel(std::string_view name, int nLine, int nAddress) = 0;
    // Places a statement at the location counter and advances the counter.
    virtual void AddStatement(int nKind, int nOperand1, int nOperand2, int nOperand3, int nOperand4,
                              const char* pText, std::size_t nTextLength, int nLine) = 0;
};

// What a translate command runs against: the editor's document or the
// command line. It owns the running assembler and keeps the error count.
class CTranslateTarget
{
public:
    virtual ~CTranslateTarget() = default;

    // Appends one finished message and counts it when it belongs to a line.
    void AddMessage(int nLine, const std::string& strText);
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
    // Shows the message: an item of the message list, a line of output.
    virtual void AppendMessage(int nLine, const std::string& strText) = 0;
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

// printf-style; line 0 makes a progress line, any other line an error shown
// as "Line %d: ..." and counted. User text goes in the arguments only.
void ReportMessage(int nLine, const char* pszFormat, ...)
    __attribute__((format(printf, 2, 3)));
void ReportMessageV(int nLine, const char* pszFormat, va_list args)
    __attribute__((format(printf, 2, 0)));

// Hands one parsed statement and its optional label (null: none) to the
// running assembler. The text is given with its length because a string
// constant may hold any byte; a null text means the statement has none.
void EmitStatement(const char* pszLabel, int nKind, int nOperand1, int nOperand2,
                   int nOperand3, int nOperand4, const char* pText,
                   std::size_t nTextLength, int nLine);
