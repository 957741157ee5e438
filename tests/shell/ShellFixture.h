#pragma once
// The whole program in one object for a GUI test: application, document,
// frame and views, built as at start-up, with scripted prompts, no pause,
// and a temporary folder for files.

#include "ScriptedPrompts.h"
#include "shell/ErrorView.h"
#include "shell/LCApp.h"
#include "shell/LCDoc.h"
#include "shell/MainFrame.h"
#include "shell/VIRuviView.h"
#include "platform/CommandRouter.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class CShellFixture
{
public:
    // Unless the test chose a state folder itself, recovery copies and
    // backups go to a folder of the fixture's own, never into the home.
    CShellFixture();
    ~CShellFixture();
    CShellFixture(const CShellFixture&) = delete;
    CShellFixture& operator=(const CShellFixture&) = delete;

    // Starts the program with the arguments; false when start-up failed.
    bool Start(const QStringList& arguments = {});
    // The same with the arguments' bytes, as the system gives them.
    bool StartNative(const QList<QByteArray>& arguments);

    CScriptedPrompts m_Prompts;
    std::unique_ptr<CLCApp> m_pApp;
    QTemporaryDir m_Folder;

    CLCDoc& Doc() const { return m_pApp->Document(); }
    CMainFrame& Frame() const { return m_pApp->MainFrame(); }
    CVIRuviView& Edit() const { return Frame().EditView(); }
    CErrorView& Errors() const { return Frame().ErrorView(); }
    CCommandRouter& Router() const { return m_pApp->Router(); }

    QString File(const QString& strName) const { return m_Folder.filePath(strName); }
    QString Write(const QString& strName, const QByteArray& bytes) const;
    static QByteArray Read(const QString& strPath);

    // The message list's texts, in order.
    QStringList Messages() const;
    // Types text into the editor as the user does.
    void Type(const QString& strText) const;
    // Clicks, then double-clicks, a row of the message list.
    void DoubleClickMessage(int nRow) const;

private:
    QTemporaryDir m_StateFolder;
    bool m_bOwnsStateFolder = false;
    QByteArray m_PreviousStateHome;

    // Shows the window of a program that started, as start-up does.
    bool ShowStarted(bool bStarted);
};
