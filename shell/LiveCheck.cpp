#include "LiveCheck.h"

#include "LCDoc.h"
#include "VIRuviView.h"
#include "sink/MessageSink.h"
#include "translate/FileKind.h"
#include "translate/TranslateFlows.h"

#include <QFileInfo>

#include <cstdlib>

namespace
{
// Keeps the errors of a check on the lines near the caret's; progress lines
// are not wanted here.
class CLiveTarget : public CTranslateTarget
{
public:
    explicit CLiveTarget(int nCaretLine) : m_nCaretLine(nCaretLine) {}

    CVIRuviView::Messages m_Errors;

    // The text of an error far from the caret is never made: with an error
    // every few bytes, making the texts is most of a check's cost.
    bool WantsText(int nLine) const override
    {
        return std::abs(static_cast<long>(nLine) - m_nCaretLine) <= CLiveCheck::kMarkedLinesAround;
    }

protected:
    void AppendMessage(int nLine, const std::string& strText) override
    {
        if (nLine != 0 && WantsText(nLine))
            m_Errors.emplace_back(nLine, strText);
    }

private:
    long m_nCaretLine;
};
} // namespace

CLiveCheck::CLiveCheck(CLCDoc& document, CVIRuviView& edit)
    : QObject(&edit), m_Document(document), m_Edit(edit)
{
    m_Timer.setSingleShot(true);
    m_Timer.setInterval(kPauseMilliseconds);
    connect(&m_Timer, &QTimer::timeout, this, &CLiveCheck::CheckNow);
    connect(&m_Edit, &CEditView::contentsEdited, &m_Timer, qOverload<>(&QTimer::start));
    // A new text has no live errors until the user edits it.
    connect(&m_Document, &CDocument::titleChanged, this, [this] {
        if (!m_Document.IsModified())
        {
            m_Timer.stop();
            m_Edit.LiveMarkers().Clear();
        }
    });
}

void CLiveCheck::CheckNow()
{
    if (ActiveTranslateTarget() != nullptr)
    {
        // A command is running: try again after it.
        m_Timer.start();
        return;
    }
    const long nLength = m_Edit.GetWindowTextLength();
    if (nLength > kLargestText)
    {
        m_Edit.LiveMarkers().Clear();
        return;
    }
    const QByteArray text = m_Edit.GetTextBytes();
    const std::string strName = QFileInfo(m_Document.GetPathName()).fileName().toStdString();
    const EFileKind eKind = FileKindOf(m_Document.GetPathName().toStdString());
    CLiveTarget target(m_Edit.LineFromChar() + 1);
    if (eKind != EFileKind::source)
        CheckRows(target, strName, text.constData(), static_cast<std::size_t>(text.size()), RowBaseOf(eKind));
    else
        CheckSource(target, strName, text.constData(), static_cast<std::size_t>(text.size()));
    m_Edit.SetLiveErrors(std::move(target.m_Errors));
}
