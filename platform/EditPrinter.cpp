#include "EditPrinter.h"

#include <Qsci/qsciscintillabase.h>

CEditPrinter::CEditPrinter(PrinterMode eMode)
    : QsciPrinter(eMode)
{
    // Long lines go on in the next line instead of being cut at the edge.
    setWrapMode(QsciScintilla::WrapWord);
}

QRect CEditPrinter::DrawingRect(int nDpiX, int nDpiY, int nHorzRes, int nVertRes)
{
    const int nLeft = nDpiX / 2;
    const int nTop = nDpiY / 2;
    const int nRight = nHorzRes - nDpiX / 2;
    const int nBottom = nVertRes - nDpiY / 2;
    // QRect's right and bottom are inclusive.
    return QRect(QPoint(nLeft, nTop), QPoint(nRight - 1, nBottom - 1));
}

void CEditPrinter::formatPage(QPainter&, bool, QRect& area, int)
{
    area = DrawingRect(logicalDpiX(), logicalDpiY(), width(), height());
}

bool CEditPrinter::PrintText(QsciScintillaBase& editor)
{
    // Black text on white paper, whatever the screen's colours.
    editor.SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE,
                         static_cast<unsigned long>(QsciScintillaBase::SC_PRINT_BLACKONWHITE));
    return printRange(&editor);
}
