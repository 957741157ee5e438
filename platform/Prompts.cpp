#include "Prompts.h"
#include "SystemDialogs.h"

#include "EditPrinter.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QScreen>
#include <QSettings>

#include <algorithm>

namespace
{
// The length of the valid UTF-8 sequence at p, or 0 when the byte starts
// none: a stray continuation byte, an overlong form, a surrogate, a code
// point beyond U+10FFFF or a sequence cut short. The editor takes the same
// bytes for invalid.
std::size_t SequenceLength(const unsigned char* p, std::size_t nLeft)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    const std::size_t nLength = c < 0xC2 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 0;
    if (nLength == 0 || nLeft < nLength)
        return 0;
    for (std::size_t i = 1; i < nLength; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0) || (c == 0xF0 && p[1] < 0x90) ||
        (c == 0xF4 && p[1] >= 0x90))
        return 0;
    return nLength;
}
} // namespace

QString DecodeBytes(const char* pBytes, std::size_t nLength, const std::function<QString(unsigned char)>& spellByte)
{
    const auto* p = reinterpret_cast<const unsigned char*>(pBytes);
    QString text;
    std::size_t nRunStart = 0;
    std::size_t i = 0;
    const auto takeRun = [&] {
        if (i > nRunStart)
            text += QString::fromUtf8(pBytes + nRunStart, static_cast<qsizetype>(i - nRunStart));
    };
    while (i < nLength)
    {
        if (const std::size_t nSequence = SequenceLength(p + i, nLength - i))
        {
            i += nSequence;
            continue;
        }
        takeRun();
        text += spellByte(p[i]);
        nRunStart = ++i;
    }
    takeRun();
    return text;
}

QString PlainText(const QByteArray& bytes)
{
    const auto spell = [](unsigned char c) {
        return QStringLiteral("[x%1]").arg(QString::number(c, 16).toUpper().rightJustified(2, QLatin1Char('0')));
    };
    QString strText = DecodeBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()), spell);
    // A control character (a line break in a file's name) would break the
    // line of a box or a title, or draw as a missing glyph: it is spelled
    // the same way.
    if (std::none_of(strText.begin(), strText.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }))
        return strText;
    QString strPlain;
    for (const QChar c : strText)
        strPlain += c.unicode() < 0x20 || c.unicode() == 0x7F ? spell(static_cast<unsigned char>(c.unicode())) : QString(c);
    return strPlain;
}


namespace
{
const char kNoPrinters[] = "No printers are installed.";

QMessageBox::Icon BoxIcon(EPromptIcon eIcon)
{
    switch (eIcon)
    {
    case EPromptIcon::Information: return QMessageBox::Information;
    case EPromptIcon::Question: return QMessageBox::Question;
    case EPromptIcon::Warning: return QMessageBox::Warning;
    case EPromptIcon::Error: return QMessageBox::Critical;
    case EPromptIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons BoxButtons(EPromptButtons eButtons)
{
    switch (eButtons)
    {
    case EPromptButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case EPromptButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case EPromptButtons::Ok: break;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton StandardButton(EPromptAnswer eAnswer)
{
    switch (eAnswer)
    {
    case EPromptAnswer::Yes: return QMessageBox::Yes;
    case EPromptAnswer::No: return QMessageBox::No;
    case EPromptAnswer::Cancel: return QMessageBox::Cancel;
    case EPromptAnswer::Ok: break;
    }
    return QMessageBox::Ok;
}

// Qt's box wraps a text that is wider than about 500 pixels. It is made
// wide enough for its longest line instead, so that the lines stay as
// written, as far as the screen allows: Qt never lets the box grow past a
// limit of its own (the screen's width up to 1024 pixels; on a wider
// screen, 480 pixels less, and at most 1000), and beyond it wraps anywhere.
void KeepLinesAsWritten(QMessageBox& message)
{
    auto* pLabel = message.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (pLabel == nullptr)
        return;
    message.ensurePolished();
    const QFontMetrics metrics(pLabel->font());
    int nWidest = 0;
    for (const QString& strLine : pLabel->text().split(QLatin1Char('\n')))
        nWidest = std::max(nWidest, metrics.horizontalAdvance(strLine));
    const QMargins margins = pLabel->contentsMargins();
    // The label's margins, its indent and a character to spare.
    int nWidth = nWidest + margins.left() + margins.right() + 2 * pLabel->frameWidth() + std::max(0, pLabel->indent()) +
                 metrics.averageCharWidth();
    const QScreen* pScreen = message.screen();
    if (pScreen == nullptr || message.layout() == nullptr)
        return;
    const int nScreen = pScreen->availableGeometry().width();
    const int nLimit = nScreen <= 1024 ? nScreen : std::min(nScreen - 480, 1000);
    pLabel->setMinimumWidth(nWidth);
    const int nBox = message.layout()->totalMinimumSize().width();
    if (nBox > nLimit)
        pLabel->setMinimumWidth(std::max(0, nWidth - (nBox - nLimit)));
}

// Qt reads a filter's patterns from its last parentheses; the text the user
// reads goes before them and the dialog hides the pattern part.
QString FilterString(const SFileFilter& filter)
{
    return filter.strText + QStringLiteral(" (") + filter.patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}
} // namespace

EPromptAnswer AppMessageBox(CPromptService& prompts, QWidget* pOwner, const QString& strText, EPromptIcon eIcon,
                            EPromptButtons eButtons, const QString& strDetail)
{
    SMessageBox box;
    box.strCaption = QApplication::applicationName();
    box.strText = strText;
    box.strDetail = strDetail;
    box.eIcon = eIcon;
    box.eButtons = eButtons;
    return prompts.MessageBox(pOwner, box);
}

CDialogPrompts::CDialogPrompts()
{
    // A path below a device, never a folder: the settings file can be
    // neither made nor found there.
    for (const QSettings::Format eFormat : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(eFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

EPromptAnswer CDialogPrompts::MessageBox(QWidget* pOwner, const SMessageBox& box)
{
    // A box over a window that is not shown (printing from the command
    // line) would stand where that window would be, at the top left: it
    // stands in the middle of the screen instead, as a box of no window.
    if (pOwner != nullptr && !pOwner->window()->isVisible())
        pOwner = nullptr;
    QMessageBox message(BoxIcon(box.eIcon), box.strCaption, box.strText, BoxButtons(box.eButtons), pOwner);
    message.setTextFormat(Qt::PlainText);
    KeepLinesAsWritten(message);
    if (!box.strDetail.isEmpty())
        message.setInformativeText(box.strDetail);
    if (box.eDefault)
        message.setDefaultButton(StandardButton(*box.eDefault));
    switch (message.exec())
    {
    case QMessageBox::Yes: return EPromptAnswer::Yes;
    case QMessageBox::No: return EPromptAnswer::No;
    case QMessageBox::Ok: return EPromptAnswer::Ok;
    default: break;
    }
    // Escape or the close button: Cancel where there is one, else the only way out.
    switch (box.eButtons)
    {
    case EPromptButtons::YesNo: return EPromptAnswer::No;
    case EPromptButtons::YesNoCancel: return EPromptAnswer::Cancel;
    case EPromptButtons::Ok: break;
    }
    return EPromptAnswer::Ok;
}

std::optional<QString> CDialogPrompts::FileDialog(QWidget* pOwner, const SFileDialog& dialog)
{
    std::optional<QString> chosen;
    if (SystemFileDialog(pOwner, dialog, chosen))
        return chosen;
    QFileDialog fileDialog(pOwner, dialog.strTitle);
    // Qt's own dialog: it honours hidden filter details and hands back the
    // whole path without changing the current folder.
    fileDialog.setOption(QFileDialog::DontUseNativeDialog);
    fileDialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList filters;
    for (const SFileFilter& filter : dialog.filters)
        filters << FilterString(filter);
    fileDialog.setNameFilters(filters);
    if (!dialog.strFolder.isEmpty())
        fileDialog.setDirectory(dialog.strFolder);
    if (dialog.bSave)
    {
        fileDialog.setAcceptMode(QFileDialog::AcceptSave);
        fileDialog.setFileMode(QFileDialog::AnyFile);
    }
    else
    {
        fileDialog.setAcceptMode(QFileDialog::AcceptOpen);
        fileDialog.setFileMode(QFileDialog::ExistingFile);
    }
    // The detail view's columns take the width of what they show once a
    // folder is read, so that names and sizes are not cut ("pla...ent").
    fileDialog.setViewMode(QFileDialog::Detail);
    fileDialog.resize(fileDialog.sizeHint().expandedTo(QSize(760, 460)));
    auto* pTree = fileDialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* pModel = fileDialog.findChild<QFileSystemModel*>();
    if (pTree != nullptr && pModel != nullptr)
        QObject::connect(pModel, &QFileSystemModel::directoryLoaded, pTree, [pTree] {
            for (int nColumn = 0; nColumn < pTree->header()->count(); ++nColumn)
                pTree->resizeColumnToContents(nColumn);
        });
    if (fileDialog.exec() != QDialog::Accepted || fileDialog.selectedFiles().isEmpty())
        return std::nullopt;
    return fileDialog.selectedFiles().first();
}

bool CDialogPrompts::PrintDialog(QWidget* pOwner, QPrinter& printer)
{
    QPrintDialog dialog(&printer, pOwner);
    return dialog.exec() == QDialog::Accepted;
}

bool CDialogPrompts::PageSetupDialog(QWidget* pOwner, QPrinter& printer)
{
    // On Windows the page setup dialog is the system's, which knows only
    // the system's printers: with none installed the printer is a PDF file
    // and the dialog would close at once, unseen. The user is told instead.
    if (QGuiApplication::platformName() == QLatin1String("windows") &&
        printer.outputFormat() != QPrinter::NativeFormat)
    {
        AppMessageBox(*this, pOwner, QString::fromLatin1(kNoPrinters));
        return false;
    }
    // Qt's dialog warns on standard error that it "cannot be used on
    // non-native printers" whenever the printer is a PDF file, which it is
    // where no print system runs; it works all the same. That one warning is
    // held back while the dialog is made.
    static QtMessageHandler s_previous = nullptr;
    s_previous = qInstallMessageHandler([](QtMsgType eType, const QMessageLogContext& context, const QString& strMessage) {
        if (!strMessage.startsWith(QLatin1String("QPageSetupDialog: Cannot be used on non-native printers")) && s_previous)
            s_previous(eType, context, strMessage);
    });
    // The margins the dialog shows are where the text starts: those of the
    // printable area plus what the printer adds inside it.
    auto* pEditPrinter = dynamic_cast<CEditPrinter*>(&printer);
    const QPageLayout before = printer.pageLayout();
    if (pEditPrinter != nullptr)
        pEditPrinter->ShowTextMargins();
    QPageSetupDialog dialog(&printer, pOwner);
    qInstallMessageHandler(s_previous);
    const bool bAccepted = dialog.exec() == QDialog::Accepted;
    if (pEditPrinter != nullptr)
    {
        if (bAccepted)
            pEditPrinter->TakeTextMargins();
        else
            printer.setPageLayout(before);
    }
    return bAccepted;
}
