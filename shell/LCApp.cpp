/*
 * Starts the program, carries out its command line and answers the application's own commands. The
 * arguments are parsed into an SCommandLineInfo, while InitInstance builds the document, the frame
 * and the recovery keeper that act on it. A document is then created or opened, and the program
 * either prints it and ends or shows the window. A false return from InitInstance means the
 * program ends at once, with m_nExitCode telling success from failure. The router and the printer
 * are made in the constructor and outlive the document and the frame, which use them.
 */
#include "LCApp.h"

#include "CommandTable.h"
#include "LCDoc.h"
#include "MainFrame.h"
#include "Recovery.h"
#include "VIRuviView.h"
#include "platform/CommandIds.h"
#include "platform/CommandLine.h"
#include "platform/CommandRouter.h"
#include "platform/EditPrinter.h"
#include "platform/NativeFile.h"
#include "platform/Prompts.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrinterInfo>

#ifndef QUORVEL_VERSION
// Used when the build defines no version. Both macros must be string literals, because AboutText
// hands them to QStringLiteral.
#define QUORVEL_VERSION "0"
#endif
#ifndef QUORVEL_RELEASE_DATE
#define QUORVEL_RELEASE_DATE "unreleased"
#endif

namespace
{
const char kAboutCaption[] = "About Quorvel";
const char kPrinterMissing[] = "The printer %1 is not available.";
const char kPrintFileMissing[] = "The name of the file to print is missing.";
const char kPrinterNameMissing[] = "The printer name is missing.";
const char kFileNameEmpty[] = "The file name is empty.";
const char kUsage[] = "Usage:\n"
                      "quorvel [FILE]\n"
                      "quorvel -p FILE\n"
                      "quorvel -pt FILE PRINTER";
const char kSlashUsage[] = "Usage:\n"
                           "quorvel [FILE]\n"
                           "quorvel /p FILE\n"
                           "quorvel /pt FILE PRINTER [DRIVER PORT]";
} // namespace

// Arguments as the system gave them, from their decoded form.
static QList<QByteArray> NativeArguments(const QStringList& arguments)
{
    // Where NativePathOf gives no path, the argument's own bytes are used, so the result has one
    // entry for each argument, in the same order, and positions still tell the file from the
    // printer.
    QList<QByteArray> nativeArguments;
    for (const QString& strArgument : arguments)
        nativeArguments << NativePathOf(strArgument).value_or(NativePathBytes(strArgument));
    return nativeArguments;
}

SCommandLineInfo ParseCommandLine(const QList<QByteArray>& arguments)
{
    return ParseCommandLine(arguments, SlashSwitches());
}

SCommandLineInfo ParseCommandLine(const QList<QByteArray>& arguments, bool bSlashSwitches)
{
    // Sorts the arguments into switches and parameters first and gives the parameters their
    // meaning afterwards, so a switch may stand before or after its file. If both print switches
    // are given, the later one wins.
    SCommandLineInfo info;
    QList<QByteArray> parameters;
    bool bSwitchesEnded = false;
    for (const QByteArray& argument : arguments)
    {
        // "--" ends the switches, so that a file may be called -x.asm.
        if (!bSwitchesEnded && argument == "--")
        {
            bSwitchesEnded = true;
            continue;
        }
        // Without slash switches a leading "/" is a path; switches start
        // with "-".
        const bool bSwitch = !bSwitchesEnded && argument.size() > 1 &&
                             (argument[0] == '-' || (bSlashSwitches && argument[0] == '/'));
        // Case is folded only with slash switches: there "/PT" gives "pt", while without them
        // "-PT" gives "PT", matches neither name and is skipped.
        const QByteArray name = !bSwitch ? QByteArray() : bSlashSwitches ? argument.mid(1).toLower() : argument.mid(1);
        if (bSwitch && name == "p")
            info.eShellCommand = SCommandLineInfo::filePrint;
        else if (bSwitch && name == "pt")
            info.eShellCommand = SCommandLineInfo::filePrintTo;
        else if (bSwitch)
            continue;    // a switch of no meaning here
        else
            parameters << argument;
    }
    // The first parameter is the file. A print switch keeps its command; only the default,
    // fileNew, turns into fileOpen.
    if (!parameters.isEmpty())
    {
        info.fileName = parameters[0];
        info.strFileName = PathFromNative(info.fileName);
        if (info.eShellCommand == SCommandLineInfo::fileNew)
            info.eShellCommand = SCommandLineInfo::fileOpen;
    }
    const bool bPrint =
        info.eShellCommand == SCommandLineInfo::filePrint || info.eShellCommand == SCommandLineInfo::filePrintTo;
    // Parameters past the second are ignored: "/pt a.asm Laser drv port" prints a.asm on Laser,
    // and drv and port go unused.
    if (info.eShellCommand == SCommandLineInfo::filePrintTo && parameters.size() > 1)
        info.strPrinterName = QString::fromLocal8Bit(parameters[1]);
    // Only the first problem found is reported, so "-pt" alone complains of the missing file and
    // not of the printer. An argument that is present but empty is told apart from one that is
    // absent.
    if (bPrint && parameters.isEmpty())
        info.strUsageError = QString::fromLatin1(kPrintFileMissing);
    else if (!parameters.isEmpty() && info.fileName.isEmpty())
        info.strUsageError = QString::fromLatin1(kFileNameEmpty);
    else if (info.eShellCommand == SCommandLineInfo::filePrintTo && info.strPrinterName.isEmpty())
        info.strUsageError = QString::fromLatin1(kPrinterNameMissing);
    return info;
}

SCommandLineInfo ParseCommandLine(const QStringList& arguments)
{
    return ParseCommandLine(NativeArguments(arguments));
}

// The images and the help page live in the shell's library, whose
// resources are only there once registered.
static void InitResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands outside the
    // unnamed one above.
    Q_INIT_RESOURCE(quorvel);
}

// The resources are registered here, before InitInstance builds the frame that may need them.
CLCApp::CLCApp(CPromptService& prompts)
    : m_Prompts(prompts), m_pRouter(new CCommandRouter), m_pPrinter(new CEditPrinter(QPrinter::HighResolution))
{
    InitResources();
    QApplication::setApplicationName(QString::fromLatin1(kAppName));
}

// The recovery keeper was built on the document and the edit view, so it goes before both. Each
// reset does nothing on a null pointer, which covers an application that never ran InitInstance.
CLCApp::~CLCApp()
{
    // The frame's views refer to the document: the frame goes first.
    m_pRecovery.reset();
    m_pMainFrame.reset();
    m_pDocument.reset();
}

bool CLCApp::InitInstance(const QStringList& arguments, bool bShow)
{
    return InitInstance(NativeArguments(arguments), bShow);
}

bool CLCApp::InitInstance(const QList<QByteArray>& arguments, bool bShow)
{
    // The order follows the references: the frame takes the document, and the keeper further down
    // takes the document and the frame's edit view.
    m_pDocument.reset(new CLCDoc(m_Prompts));
    m_pMainFrame.reset(new CMainFrame(*m_pDocument, *m_pRouter));
    m_pDocument->RegisterCommands(*m_pRouter);
    m_pRouter->SetHandler(ID_FILE_NEW, [this] { OnFileNew(); });
    m_pRouter->SetHandler(ID_FILE_OPEN, [this] { OnFileOpen(); });
    m_pRouter->SetHandler(ID_APP_ABOUT, [this] { OnAppAbout(); });
    m_pRouter->SetHandler(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    // The keeper does not exist yet when this is set. The lambda reads m_pRecovery when it is
    // called, so it must not be called before the keeper is made below.
    m_pMainFrame->m_canClose = [this] {
        if (!m_pDocument->SaveModified())
            return false;
        // Edits the user chose not to save are not offered again.
        m_pRecovery->Forget();
        return true;
    };
    // The view gets a pointer to the shared printer, so a printer name set later, by the command
    // line or by Print Setup, applies to it too.
    m_pMainFrame->EditView().SetPrinter(m_pPrinter.get());
    m_pRecovery.reset(new CRecoveryKeeper(*m_pDocument, m_pMainFrame->EditView()));

    // Failure is assumed until something succeeds, so each early return below ends the program
    // with status 1 unless a print job has set it to 0.
    m_nExitCode = 1;
    const SCommandLineInfo info = ParseCommandLine(arguments);
    if (!info.strUsageError.isEmpty())
    {
        AppMessageBox(m_Prompts, nullptr, info.strUsageError, EPromptIcon::Warning, EPromptButtons::Ok,
                      QString::fromLatin1(SlashSwitches() ? kSlashUsage : kUsage));
        return false;
    }
    // Both print commands take the opening branch as well, since they need the file's text in the
    // edit view.
    if (info.eShellCommand == SCommandLineInfo::fileNew)
    {
        if (!m_pDocument->OnNewDocument())
            return false;
    }
    else if (!OpenDocumentFile(*m_pDocument, info.fileName))
    {
        return false;
    }
    if (info.eShellCommand == SCommandLineInfo::filePrint || info.eShellCommand == SCommandLineInfo::filePrintTo)
    {
        // Printed without a dialog and without showing the window; then
        // the program ends.
        if (info.eShellCommand == SCommandLineInfo::filePrintTo)
        {
            // Qt returns a null QPrinterInfo for a name it does not know. Checking it first gives
            // the user a message before any printing is tried.
            if (QPrinterInfo::printerInfo(info.strPrinterName).isNull())
            {
                AppMessageBox(m_Prompts, nullptr, QString::fromLatin1(kPrinterMissing).arg(info.strPrinterName));
                return false;
            }
            m_pPrinter->setPrinterName(info.strPrinterName);
        }
        // The result is false even after a good print, because the program is to end; only the
        // exit code tells the two outcomes apart.
        if (m_pMainFrame->EditView().PrintDirect())
            m_nExitCode = 0;
        return false;
    }
    m_nExitCode = 0;
    // The commands' states are brought up to date before the window appears, now that the document
    // is in place.
    m_pRouter->UpdateAll();
    if (bShow)
    {
        m_pMainFrame->show();
        m_pMainFrame->SetActiveView(&m_pMainFrame->EditView());
    }
    // Comes last, once the document is loaded and, when asked for, the window is up.
    m_pRecovery->OfferRestore();
    return true;
}

void CLCApp::OnFileNew()
{
    // When FileNew reports false no new document took over, so there is nothing to offer.
    if (FileNew(*m_pDocument))
        m_pRecovery->OfferRestore();
}

void CLCApp::OnFileOpen()
{
    // A cancelled dialog returns no value and leaves both the document and the remembered folder
    // as they were. The folder is remembered even when the chosen file then fails to open.
    SFileDialog dialog;
    dialog.strTitle = QStringLiteral("Open");
    dialog.filters = SourceFileFilters();
    dialog.strFolder = m_strOpenFolder;
    const std::optional<QString> chosen = m_Prompts.FileDialog(m_pMainFrame.get(), dialog);
    if (!chosen)
        return;
    // The next Open starts where this one ended, for the rest of the run.
    m_strOpenFolder = QFileInfo(*chosen).absolutePath();
    // The whole path is handed on: Qt's dialog does not change the folder.
    if (OpenDocumentFile(*m_pDocument, *chosen))
        m_pRecovery->OfferRestore();
}

QString CLCApp::AboutText()
{
    // The two-argument form of arg fills %1 and %2 in one pass, so a percent sign in the version
    // text is not taken for a place marker.
    return QStringLiteral(
               "Quorvel, an editor and assembler for LC-3 programs\n"
               "\n"
               "Copyright (C) 2026 the Quorvel developers\n"
               "Report problems to whoever gave you Quorvel, with the message and the file\n"
               "\n"
               "v%1 -- %2\n"
               "\n"
               "This program is free software: you can redistribute it and/or modify\n"
               "it under the terms of the GNU General Public License as published by\n"
               "the Free Software Foundation, either version 3 of the License, or\n"
               "(at your option) any later version.  It is distributed in the hope\n"
               "that it will be useful, but WITHOUT ANY WARRANTY; without even the\n"
               "implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.\n")
        .arg(QStringLiteral(QUORVEL_VERSION), QStringLiteral(QUORVEL_RELEASE_DATE));
}

void CLCApp::OnAppAbout()
{
    SMessageBox box;
    box.strCaption = QString::fromLatin1(kAboutCaption);
    box.strText = AboutText();
    box.eIcon = EPromptIcon::Information;
    m_Prompts.MessageBox(m_pMainFrame.get(), box);
}

void CLCApp::OnFilePrintSetup()
{
    m_Prompts.PageSetupDialog(m_pMainFrame.get(), *m_pPrinter);
}
