#include "EditPrinter.h"

#include <Qsci/qsciscintillabase.h>

#include <QPainter>

#include <algorithm>
#include <utility>
#include <vector>

CEditPrinter::CEditPrinter(PrinterMode eMode)
    : QsciPrinter(eMode)
{
    // Long lines go on in the next line instead of being cut at the edge.
    setWrapMode(QsciScintilla::WrapWord);
    // The printable area is the paper less what the printer cannot reach:
    // none of Qt's own margins of 10 points, which no dialog would name.
    // The half inch goes inside it.
    QPageLayout layout = PointLayout();
    layout.setMargins(layout.minimumMargins());
    setPageLayout(layout);
}

namespace
{
constexpr double kHalfInchInPoints = 36.0;

QMarginsF Grown(const QMarginsF& margins, double dBy)
{
    return QMarginsF(margins.left() + dBy, margins.top() + dBy, margins.right() + dBy, margins.bottom() + dBy);
}
} // namespace

QPageLayout CEditPrinter::PointLayout() const
{
    QPageLayout layout = pageLayout();
    layout.setUnits(QPageLayout::Point);
    return layout;
}

void CEditPrinter::ShowTextMargins()
{
    QPageLayout layout = PointLayout();
    layout.setMargins(Grown(layout.margins(), kHalfInchInPoints));
    setPageLayout(layout);
}

void CEditPrinter::TakeTextMargins()
{
    QPageLayout layout = PointLayout();
    const QMarginsF least = layout.minimumMargins();
    const QMarginsF margins = Grown(layout.margins(), -kHalfInchInPoints);
    layout.setMargins(QMarginsF(std::max(margins.left(), least.left()), std::max(margins.top(), least.top()),
                                std::max(margins.right(), least.right()), std::max(margins.bottom(), least.bottom())));
    setPageLayout(layout);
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
    // Scintilla prints a line-number margin beside the text: it is hidden
    // for the print, so that the paper holds the text alone.
    std::vector<std::pair<unsigned long, long>> numberMargins;
    const long nMargins = editor.SendScintilla(QsciScintillaBase::SCI_GETMARGINS);
    for (unsigned long nMargin = 0; nMargin < static_cast<unsigned long>(nMargins); ++nMargin)
    {
        if (editor.SendScintilla(QsciScintillaBase::SCI_GETMARGINTYPEN, nMargin) == QsciScintillaBase::SC_MARGIN_NUMBER)
        {
            numberMargins.emplace_back(nMargin, editor.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, nMargin));
            editor.SendScintilla(QsciScintillaBase::SCI_SETMARGINWIDTHN, nMargin, 0L);
        }
    }
    // Indicators (the error underlines) are the screen's: Scintilla would
    // print them under the text, and under every row of a wrapped line.
    // They are hidden for the print; the margins with the markers Scintilla
    // never prints.
    std::vector<std::pair<unsigned long, long>> indicatorStyles;
    for (unsigned long nIndicator = 0; nIndicator <= QsciScintillaBase::INDIC_MAX; ++nIndicator)
    {
        const long nStyle = editor.SendScintilla(QsciScintillaBase::SCI_INDICGETSTYLE, nIndicator);
        if (nStyle == QsciScintillaBase::INDIC_HIDDEN)
            continue;
        indicatorStyles.emplace_back(nIndicator, nStyle);
        editor.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, nIndicator,
                             static_cast<long>(QsciScintillaBase::INDIC_HIDDEN));
    }
    // Scintilla's print says it printed even when the painter never
    // started (no print system, an output file that cannot be made): the
    // painter and the printer's state say whether the pages went anywhere.
    QPainter painter;
    bool bPrinted = painter.begin(this);
    if (bPrinted)
    {
        // An empty text is one blank page, as Scintilla prints none.
        if (editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH) != 0)
            bPrinted = printRange(&editor, painter) != 0;
        bPrinted = painter.end() && bPrinted;
    }
    bPrinted = bPrinted && printerState() != QPrinter::Error && printerState() != QPrinter::Aborted;
    for (const auto& [nMargin, nWidth] : numberMargins)
        editor.SendScintilla(QsciScintillaBase::SCI_SETMARGINWIDTHN, nMargin, nWidth);
    for (const auto& [nIndicator, nStyle] : indicatorStyles)
        editor.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, nIndicator, nStyle);
    return bPrinted;
}
