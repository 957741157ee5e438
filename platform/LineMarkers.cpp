#include "LineMarkers.h"

#include "EditView.h"

#include <map>

CLineMarkers::CLineMarkers(CEditView& edit, int nMarker, int nIndicator, const QColor& colour)
    : m_Edit(edit), m_nMarker(nMarker), m_nIndicator(nIndicator)
{
    using Sci = QsciScintillaBase;
    m_Edit.SendScintilla(Sci::SCI_MARKERDEFINE, static_cast<unsigned long>(nMarker),
                         static_cast<long>(Sci::SC_MARK_CIRCLE));
    m_Edit.SendScintilla(Sci::SCI_MARKERSETFORE, static_cast<unsigned long>(nMarker), colour.darker(140));
    m_Edit.SendScintilla(Sci::SCI_MARKERSETBACK, static_cast<unsigned long>(nMarker), colour);
    m_Edit.SendScintilla(Sci::SCI_INDICSETSTYLE, static_cast<unsigned long>(nIndicator),
                         static_cast<long>(Sci::INDIC_SQUIGGLE));
    m_Edit.SendScintilla(Sci::SCI_INDICSETFORE, static_cast<unsigned long>(nIndicator), colour);
}

void CLineMarkers::Set(const std::vector<std::pair<int, std::string>>& messages)
{
    Clear();
    // One marker a line, holding all of that line's messages in order.
    std::map<int, QString> byLine;
    for (const auto& [nLine, strText] : messages)
    {
        if (nLine <= 0)
            continue;
        QString& strMessages = byLine[nLine];
        if (!strMessages.isEmpty())
            strMessages += QLatin1Char('\n');
        strMessages += QString::fromUtf8(strText.data(), static_cast<qsizetype>(strText.size()));
    }
    using Sci = QsciScintillaBase;
    m_Edit.SendScintilla(Sci::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(m_nIndicator));
    for (const auto& [nLine, strMessages] : byLine)
    {
        const long nStart = m_Edit.LineIndex(nLine - 1);
        if (nStart < 0)
            break;    // the text ends before this line: so do the lines after it
        const int nDisplayLine = m_Edit.DisplayLineFromChar(nStart);
        const long nHandle = m_Edit.SendScintilla(Sci::SCI_MARKERADD, static_cast<unsigned long>(nDisplayLine),
                                                  static_cast<long>(m_nMarker));
        if (nHandle >= 0)
            m_Markers.push_back({static_cast<int>(nHandle), strMessages});
        // The squiggle runs under the line's text, from its first non-blank.
        const long nLength = m_Edit.LineLength(nLine - 1);
        long nIndent = 0;
        while (nIndent < nLength)
        {
            const long c = m_Edit.SendScintilla(Sci::SCI_GETCHARAT, static_cast<unsigned long>(nStart + nIndent));
            if (c != ' ' && c != '\t')
                break;
            ++nIndent;
        }
        if (nLength > nIndent)
            m_Edit.SendScintilla(Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(nStart + nIndent),
                                 nLength - nIndent);
    }
}

void CLineMarkers::Clear()
{
    using Sci = QsciScintillaBase;
    if (!m_Markers.empty())
    {
        m_Edit.SendScintilla(Sci::SCI_MARKERDELETEALL, static_cast<unsigned long>(m_nMarker));
        m_Markers.clear();
    }
    m_Edit.SendScintilla(Sci::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(m_nIndicator));
    m_Edit.SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL, m_Edit.GetWindowTextLength());
}

QString CLineMarkers::MessagesOn(int nDisplayLine) const
{
    using Sci = QsciScintillaBase;
    const long nMask = m_Edit.SendScintilla(Sci::SCI_MARKERGET, static_cast<unsigned long>(nDisplayLine));
    if ((nMask & (1L << m_nMarker)) == 0)
        return QString();
    QString strMessages;
    for (const SMarker& marker : m_Markers)
        if (m_Edit.SendScintilla(Sci::SCI_MARKERLINEFROMHANDLE, static_cast<unsigned long>(marker.nHandle)) == nDisplayLine)
        {
            if (!strMessages.isEmpty())
                strMessages += QLatin1Char('\n');
            strMessages += marker.strMessages;
        }
    return strMessages;
}

std::vector<int> CLineMarkers::MarkedLines() const
{
    using Sci = QsciScintillaBase;
    std::vector<int> lines;
    long nLine = -1;
    while ((nLine = m_Edit.SendScintilla(Sci::SCI_MARKERNEXT, static_cast<unsigned long>(nLine + 1),
                                         1L << m_nMarker)) >= 0)
        lines.push_back(static_cast<int>(nLine));
    return lines;
}
