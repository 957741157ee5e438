#pragma once
// Errors as you type: once the user pauses, the editor's text is checked in
// memory (both passes for assembly source, the row rules for .bin and .hex
// files) and the errors are shown as live markers. No file is read or
// written and the message list is left alone. It runs on the user-interface
// thread, never while a translate command runs, and only for texts small
// enough to check in a few milliseconds.

#include <QObject>
#include <QTimer>

class CLCDoc;
class CVIRuviView;

class CLiveCheck : public QObject
{
    Q_OBJECT
public:
    CLiveCheck(CLCDoc& document, CVIRuviView& edit);

    // The pause after the last edit, and the largest text checked.
    static constexpr int kPauseMilliseconds = 500;
    static constexpr long kLargestText = 256 * 1024;

    // Checks the text now (the timer's work).
    void CheckNow();
    QTimer& Timer() { return m_Timer; }

private:
    CLCDoc& m_Document;
    CVIRuviView& m_Edit;
    QTimer m_Timer;
};
