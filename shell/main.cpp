// quorvel: the editor window.
//
// SIGTERM, SIGHUP and SIGINT end the program through its event loop: the
// unsaved text goes into its recovery file first (see Recovery.h). A crash
// (SIGSEGV, SIGABRT) cannot run anything of Qt safely, so nothing is done
// then: the recovery file written after each pause in typing is what keeps
// the text.

#include "LCApp.h"
#include "Recovery.h"
#include "platform/CommandLine.h"
#include "platform/Prompts.h"
#include "platform/Signals.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Before the display's connection is opened.
    OpenClosedStandardDescriptors();
    // A file-size limit makes a write fail, which the save reports,
    // instead of ending the program.
    IgnoreFileSizeSignal();
    QApplication application(argc, argv);
    CDialogPrompts prompts;
    CLCApp app(prompts);
    // The arguments Qt left, as the system spells paths: a file name need
    // not be UTF-8 on POSIX.
    const QList<QByteArray> arguments = ProgramArguments(argc, argv);
    return RunApplication(app, [&app, &arguments] { return app.InitInstance(arguments); });
}
