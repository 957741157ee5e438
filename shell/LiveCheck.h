#pragma once
// Errors as you type: once the user pauses, the editor's text is checked in
// memory (both passes for assembly source, the row rules for .bin and .hex
// files) and the errors are shown as live markers. No file is read or
// written and the message list is left alone. It runs on the user-interface
// thread, never while a translate command runs, and only for texts small
// enough to check in a few milliseconds whatever they hold (a line of
// errors every few bytes costs the most); only the errors of the lines
// around the caret's are marked, so that marking costs little too.

#include <QObject>
#include <QTimer>

class CLCDoc;
class CVIRuviView;

class CLiveCheck : public QObject
{
    Q_OBJECT
public:
    CLiveCheck(CLCDoc& document, CVIRuviView& edit);

    // The pause after the last edit, the largest text checked, and how many
    // lines before and after the caret's have their errors marked.
    static constexpr int kPauseMilliseconds = 500;
    static constexpr long kLargestText = 64 * 1024;
    static constexpr long kMarkedLinesAround = 250;

    // Checks the text now (the timer's work).
    void CheckNow();
    QTimer& Timer() { return m_Timer; }

private:
    CLCDoc& m_Document;
    CVIRuviView& m_Edit;
    QTimer m_Timer;
};
