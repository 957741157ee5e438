// quorvel: the editor window.

#include "LCApp.h"
#include "platform/Prompts.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    CDialogPrompts prompts;
    CLCApp app(prompts);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    if (!app.InitInstance(arguments))
        return app.ExitCode();
    return QApplication::exec();
}
