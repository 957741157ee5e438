// bench-editor: one measured step of the editor, offscreen, with colouring
// and the live check on as a user has them. Prints the step's milliseconds
// (and, for the translate commands, those of the command's own work) to
// the file RESULT, so that the process's peak memory can be measured apart.
//
//     bench-editor MODE FILE RESULT
//
// MODE is one of:
//   floor      read FILE's bytes into memory
//   open       open FILE until its text is in the editor and the window
//              has drawn it and can take a key
//   keystroke  the worst of 50 keystrokes (or $KEYSTROKES) in the middle
//              of FILE, each with the live check that follows it; the
//              second figure is the worst of all but the first
//   livecheck  the worst of 20 live checks, each after a keystroke in the
//              middle of FILE, markers set; the second figure is the worst
//              repaint after one
//   assemble   F7 on FILE until the message list shows every message;
//              the second figure is the assembly alone
//   convert    F5 on FILE, likewise
//   gotoline   after F7, a double-click on the last message
//   soak       10,000 rounds (or $SOAK_ROUNDS) of an edit, F7, a
//              double-click on an error and a save, on a copy of FILE;
//              prints the resident memory every 500 rounds to standard
//              error and, as the result, the growth after the first 500
//              in kilobytes (the undo history is emptied each round, as
//              it grows by design; SOAK_KEEP_UNDO keeps it)

#include "shell/ErrorView.h"
#include "shell/LCApp.h"
#include "shell/LCDoc.h"
#include "shell/LiveCheck.h"
#include "shell/MainFrame.h"
#include "shell/VIRuviView.h"
#include "platform/CommandIds.h"
#include "platform/CommandRouter.h"
#include "platform/Prompts.h"
#include "sink/MessageSink.h"
#include "translate/TranslateFlows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
// Every box is answered at once; a benchmark never waits.
class CSilentPrompts : public CPromptService
{
public:
    EPromptAnswer MessageBox(QWidget*, const SMessageBox& box) override
    {
        std::fprintf(stderr, "box: %s\n", qPrintable(box.strText));
        return EPromptAnswer::Cancel;
    }
    std::optional<QString> FileDialog(QWidget*, const SFileDialog&) override { return std::nullopt; }
    bool PrintDialog(QWidget*, QPrinter&) override { return false; }
    bool PageSetupDialog(QWidget*, QPrinter&) override { return false; }
};

// Counts messages and keeps none: the command's work without the window.
class CCountingTarget : public CTranslateTarget
{
protected:
    void AppendMessage(int, const std::string&) override {}
};

void Settle(QWidget& window)
{
    QCoreApplication::processEvents();
    window.repaint();
    QCoreApplication::processEvents();
}

long ResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

double Elapsed(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 4)
    {
        std::fprintf(stderr, "Usage: bench-editor MODE FILE RESULT\n");
        return 64;
    }
    const QString strMode = QString::fromLocal8Bit(argv[1]);
    const QString strFile = QString::fromLocal8Bit(argv[2]);
    double dFirst = 0;
    double dSecond = -1;
    QElapsedTimer timer;

    if (strMode == QLatin1String("floor"))
    {
        timer.start();
        QFile file(strFile);
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        const QByteArray bytes = file.readAll();
        dFirst = Elapsed(timer);
        std::fprintf(stderr, "%lld bytes\n", static_cast<long long>(bytes.size()));
    }
    else
    {
        CSilentPrompts prompts;
        CLCApp app(prompts);
        if (!app.InitInstance(QStringList(), false))
            return 2;
        CMainFrame& frame = app.MainFrame();
        CLCDoc& document = app.Document();
        CVIRuviView& edit = frame.EditView();
        document.m_nPauseMilliseconds = 0;
        frame.resize(1000, 800);
        frame.show();
        Settle(frame);

        timer.start();
        if (!OpenDocumentFile(document, strFile))
            return 2;
        Settle(frame);
        dFirst = Elapsed(timer);

        if (strMode == QLatin1String("soak"))
        {
            const int nRounds = qEnvironmentVariableIsSet("SOAK_ROUNDS") ? qEnvironmentVariableIntValue("SOAK_ROUNDS") : 10000;
            QListView& list = frame.ErrorView().MessageList();
            long nSettled = 0;
            for (int nRound = 1; nRound <= nRounds; ++nRound)
            {
                // An edit that draws an error on a line, then F7, a
                // double-click on the first error, and the save.
                edit.SendScintilla(QsciScintillaBase::SCI_DOCUMENTSTART);
                const QByteArray line = "\tADD R1, R1, #" + QByteArray::number(16 + nRound % 50) + "\n";
                edit.SendScintilla(QsciScintillaBase::SCI_ADDTEXT, static_cast<uintptr_t>(line.size()), line.constData());
                app.Router().Execute(ID_TRANSLATE_ASSEMBLE);
                for (int nRow = 0; nRow < list.model()->rowCount(); ++nRow)
                    if (frame.ErrorView().GetItemData(nRow) != 0)
                    {
                        list.setCurrentIndex(list.model()->index(nRow, 0));
                        frame.ErrorView().OnDblclkMessageList();
                        break;
                    }
                edit.SendScintilla(QsciScintillaBase::SCI_DOCUMENTSTART);
                edit.SendScintilla(QsciScintillaBase::SCI_LINEDELETE);
                app.Router().Execute(ID_FILE_SAVE);
                // The undo history is the user's and grows by design; what
                // must not grow is everything else.
                if (qEnvironmentVariableIsSet("SOAK_KEEP_UNDO") == false)
                    edit.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
                QCoreApplication::processEvents();
                if (nRound % 500 == 0)
                {
                    const long nResident = ResidentKilobytes();
                    std::fprintf(stderr, "round %d: %ld kB resident\n", nRound, nResident);
                    if (nRound == 500)
                        nSettled = nResident;
                }
            }
            dFirst = static_cast<double>(ResidentKilobytes() - nSettled);
        }
        else if (strMode == QLatin1String("keystroke"))
        {
            frame.SetActiveView(&edit);
            edit.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(edit.GetWindowTextLength() / 2));
            Settle(frame);
            double dWorst = 0;
            double dRest = 0;
            const int nKeystrokes = qEnvironmentVariableIsSet("KEYSTROKES") ? qEnvironmentVariableIntValue("KEYSTROKES") : 50;
            for (int i = 0; i < nKeystrokes; ++i)
            {
                timer.restart();
                QTest::keyClick(edit.viewport(), i % 2 == 0 ? Qt::Key_X : Qt::Key_Backspace);
                Settle(frame);
                frame.LiveCheck().CheckNow();
                dWorst = std::max(dWorst, Elapsed(timer));
                dRest = i == 0 ? 0 : std::max(dRest, Elapsed(timer));
            }
            // The worst of all, and the worst after the first: the first
            // edit far from the last one moves Scintilla's gap and line
            // index there, once.
            dFirst = dWorst;
            dSecond = dRest;
        }
        else if (strMode == QLatin1String("livecheck"))
        {
            frame.SetActiveView(&edit);
            edit.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(edit.GetWindowTextLength() / 2));
            Settle(frame);
            double dCheck = 0;
            double dPaint = 0;
            for (int i = 0; i < 20; ++i)
            {
                QTest::keyClick(edit.viewport(), i % 2 == 0 ? Qt::Key_X : Qt::Key_Backspace);
                Settle(frame);
                timer.restart();
                frame.LiveCheck().CheckNow();
                dCheck = std::max(dCheck, Elapsed(timer));
                std::fprintf(stderr, "check %.2f\n", Elapsed(timer));
                timer.restart();
                Settle(frame);
                dPaint = std::max(dPaint, Elapsed(timer));
            }
            dFirst = dCheck;
            dSecond = dPaint;
        }
        else if (strMode != QLatin1String("open"))
        {
            const bool bConvert = strMode == QLatin1String("convert");
            timer.restart();
            app.Router().Execute(bConvert ? ID_TRANSLATE_CONVERT_BASE2 : ID_TRANSLATE_ASSEMBLE);
            Settle(frame);
            dFirst = Elapsed(timer);
            // The same command's work with no window to show it in.
            CCountingTarget target;
            const std::string strPath = QFile::encodeName(document.GetPathName()).toStdString();
            timer.restart();
            if (bConvert)
                ConvertFile(target, strPath, 2);
            else
                AssembleFile(target, strPath);
            dSecond = Elapsed(timer);
            std::fprintf(stderr, "%d messages\n", frame.ErrorView().GetCount());
            if (strMode == QLatin1String("gotoline"))
            {
                QListView& list = frame.ErrorView().MessageList();
                const QModelIndex last = list.model()->index(list.model()->rowCount() - 2, 0);
                timer.restart();
                list.setCurrentIndex(last);
                frame.ErrorView().OnDblclkMessageList();
                Settle(frame);
                dFirst = Elapsed(timer);
                dSecond = -1;
            }
        }
    }

    QFile result(QString::fromLocal8Bit(argv[3]));
    if (!result.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    result.write(QByteArray::number(dFirst, 'f', 2));
    if (dSecond >= 0)
        result.write(" " + QByteArray::number(dSecond, 'f', 2));
    result.write("\n");
    return 0;
}
