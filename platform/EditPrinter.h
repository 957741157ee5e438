#pragma once
// Printing of the edit view's text: paginated by Scintilla within a
// drawing rectangle that leaves half an inch on every side of the
// printer's printable area.

#include <Qsci/qsciprinter.h>

class QsciScintillaBase;

class CEditPrinter : public QsciPrinter
{
public:
    explicit CEditPrinter(PrinterMode eMode = ScreenResolution);

    // The drawing rectangle in device units for a printable area of
    // nHorzRes x nVertRes at nDpiX x nDpiY: half the resolution in from
    // each side, the halves rounding toward zero.
    static QRect DrawingRect(int nDpiX, int nDpiY, int nHorzRes, int nVertRes);

    // Prints the whole text, alone: no line numbers, markers or error
    // underlines; false when the printer could not be started or reported
    // an error.
    bool PrintText(QsciScintillaBase& editor);

    void formatPage(QPainter& painter, bool bDrawing, QRect& area, int nPage) override;

    // The Page Setup dialog's margins are where the text starts: before it
    // opens, the page's margins take the half inch added inside the
    // printable area; once it is accepted, the half inch is taken off again
    // (never below the printer's least margins).
    void ShowTextMargins();
    void TakeTextMargins();

private:
    // The page layout with its margins in points.
    QPageLayout PointLayout() const;
};
