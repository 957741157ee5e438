#pragma once
// The application: one document, one main frame with its two views, the
// command line, and the application's own commands (New, Open).

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class CCommandRouter;
class CEditPrinter;
class CLCDoc;
class CMainFrame;
class CPromptService;
class CRecoveryKeeper;

// What the command line asks for: a new document, a file to open, or a
// file to print (on the default printer, or on the one named) and end.
// The file is the argument's bytes as the system gave them: a name need
// not be UTF-8.
struct SCommandLineInfo
{
    enum EShellCommand { fileNew, fileOpen, filePrint, filePrintTo };
    EShellCommand eShellCommand = fileNew;
    QByteArray fileName;
    QString strFileName;    // the file's name as it reads
    QString strPrinterName;
    // Set when the arguments ask for something that cannot be done: a
    // print switch without its file or printer, an empty file name.
    QString strUsageError;
};
// Switches are "-p" and "-pt"; with bSlashSwitches (Windows) also "/p" and
// "/pt", in either case, and "/pt FILE PRINTER DRIVER PORT" as Windows
// passes it (the driver and port are not needed to find the printer).
SCommandLineInfo ParseCommandLine(const QList<QByteArray>& arguments, bool bSlashSwitches);
SCommandLineInfo ParseCommandLine(const QList<QByteArray>& arguments);
// The same from decoded arguments; a name that reads with U+FFFD is looked
// up in its folder (see NativePathOf).
SCommandLineInfo ParseCommandLine(const QStringList& arguments);

class CLCApp : public QObject
{
    Q_OBJECT
public:
    // The prompts answer every box and dialog; tests pass scripted ones.
    explicit CLCApp(CPromptService& prompts);
    ~CLCApp() override;

    // Builds the document and the frame, processes the command line (the
    // arguments after the program's name) and shows the window; false when
    // the program should end at once, with ExitCode() as its status.
    // The arguments are the bytes of argv (after QApplication took its own).
    bool InitInstance(const QList<QByteArray>& arguments, bool bShow = true);
    // The same from decoded arguments; a name that reads with U+FFFD is
    // looked up in its folder (see NativePathOf).
    bool InitInstance(const QStringList& arguments, bool bShow = true);
    int ExitCode() const { return m_nExitCode; }

    void OnFileNew();
    virtual void OnFileOpen();
    void OnAppAbout();
    void OnFilePrintSetup();

    // The About box's text.
    static QString AboutText();

    CEditPrinter& Printer() const { return *m_pPrinter; }
    CLCDoc& Document() const { return *m_pDocument; }
    CMainFrame& MainFrame() const { return *m_pMainFrame; }
    CCommandRouter& Router() const { return *m_pRouter; }
    // Null before InitInstance.
    CRecoveryKeeper* Recovery() const { return m_pRecovery.get(); }

private:
    CPromptService& m_Prompts;
    std::unique_ptr<CCommandRouter> m_pRouter;
    std::unique_ptr<CEditPrinter> m_pPrinter;
    int m_nExitCode = 1;
    std::unique_ptr<CLCDoc> m_pDocument;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::unique_ptr<CRecoveryKeeper> m_pRecovery;
    // The folder of the file last chosen in the Open dialog; empty until then.
    QString m_strOpenFolder;
};
