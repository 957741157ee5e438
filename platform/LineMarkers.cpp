/*
 * Ties messages to editor lines through Scintilla's markers and indicators. Set sorts the messages
 * and adds one marker for each line it marks; an entry of m_Markers pairs the handle Scintilla
 * returned with the index of that line's first message in m_Messages. Lookups ask Scintilla where
 * a handle stands now, so they follow the user's edits. The indexes hold only for the m_Messages
 * they were made from, so both lists are replaced and cleared together. Messages count lines from
 * 1, Scintilla from 0, and CEditView converts between its lines and the display lines.
 */
#include "LineMarkers.h"

#include "EditView.h"

#include <algorithm>

// The marker and indicator numbers must belong to this object alone within the editor, as Clear
// removes whatever carries them.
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
    m_Modified = QObject::connect(&m_Edit, &QsciScintillaBase::SCN_MODIFIED, &m_Edit,
                                  [this](int nPosition, int nType, const char*, int nLength, int, int, int, int, int, int) {
                                      // The notice before the deletion is the one to use: the
                                      // positions and markers still describe the old text.
                                      if (nType & QsciScintillaBase::SC_MOD_BEFOREDELETE)
                                          OnBeforeDelete(nPosition, nLength);
                                  });
}

CLineMarkers::~CLineMarkers()
{
    // The connection's context is the editor, not this object, so it would outlive the object and
    // call the lambda with a dangling this.
    QObject::disconnect(m_Modified);
}

void CLineMarkers::OnBeforeDelete(long nFrom, long nLength)
{
    // This runs on each deletion in the editor, so an object without markers leaves at once.
    if (m_Markers.empty() || nLength <= 0)
        return;
    using Sci = QsciScintillaBase;
    const long nTo = nFrom + nLength;
    const long nTextLength = m_Edit.GetWindowTextLength();
    const long nLineCount = m_Edit.SendScintilla(Sci::SCI_GETLINECOUNT);
    const long nLastLine = m_Edit.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(nTo));
    // Scintilla would fold the markers of a deleted line into the line
    // before it, where they name the wrong text. A line is deleted when its
    // text goes with its line end; the last line, which has none, when its
    // text goes with the line end before it. Only the lines the deletion
    // reaches are looked at: the work is that of the deletion itself.
    const long nFirstLine = m_Edit.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(nFrom));
    for (long nLine = nFirstLine; nLine <= nLastLine; ++nLine)
    {
        // SCI_MARKERGET gives one bit for each marker number: marker 3 is tested with 1 << 3 = 8.
        if ((m_Edit.SendScintilla(Sci::SCI_MARKERGET, static_cast<unsigned long>(nLine)) & (1L << m_nMarker)) == 0)
            continue;
        const long nStart = m_Edit.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(nLine));
        const bool bGone =
            nLine + 1 < nLineCount
                ? nFrom <= nStart &&
                      m_Edit.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(nLine + 1)) <= nTo
                : (nFrom < nStart || nLine == 0) && nTo >= nTextLength;
        // Joined lines can hold the same marker several times, and each SCI_MARKERDELETE removes
        // one copy. The entries in m_Markers stay; their handles are then no longer found.
        if (bGone)
            while (m_Edit.SendScintilla(Sci::SCI_MARKERGET, static_cast<unsigned long>(nLine)) & (1L << m_nMarker))
                m_Edit.SendScintilla(Sci::SCI_MARKERDELETE, static_cast<unsigned long>(nLine), static_cast<long>(m_nMarker));
    }
}

void CLineMarkers::Set(Messages messages)
{
    Clear();
    // By line, each line's messages in the order reported.
    messages.erase(std::remove_if(messages.begin(), messages.end(),
                                  [](const auto& message) { return message.first <= 0; }),
                   messages.end());
    // Compares lines only, so the stable sort keeps the reported order within a line: (5,a),
    // (2,b), (5,c) becomes (2,b), (5,a), (5,c).
    const auto byLine = [](const auto& first, const auto& second) { return first.first < second.first; };
    if (!std::is_sorted(messages.begin(), messages.end(), byLine))
        std::stable_sort(messages.begin(), messages.end(), byLine);
    m_Messages = std::move(messages);

    using Sci = QsciScintillaBase;
    // The fill calls below act on the editor's current indicator, so it has to be chosen first.
    m_Edit.SendScintilla(Sci::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(m_nIndicator));
    for (std::size_t i = 0; i < m_Messages.size() && m_Markers.size() < static_cast<std::size_t>(kMaxLines); ++i)
    {
        const int nLine = m_Messages[i].first;
        if (i > 0 && m_Messages[i - 1].first == nLine)
            continue;
        const long nStart = m_Edit.LineIndex(nLine - 1);
        if (nStart < 0)
            break;    // the text ends before this line: so do the lines after it
        const int nDisplayLine = m_Edit.DisplayLineFromChar(nStart);
        const long nHandle = m_Edit.SendScintilla(Sci::SCI_MARKERADD, static_cast<unsigned long>(nDisplayLine),
                                                  static_cast<long>(m_nMarker));
        // A negative handle means that Scintilla added no marker, so there is nothing to look up
        // later.
        if (nHandle >= 0)
            m_Markers.push_back({static_cast<int>(nHandle), i});
        // The squiggle runs under the line's text, from its first non-blank,
        // for at most kMaxSquiggle bytes: Scintilla draws an indicator along
        // its whole length, off screen too, so a long line would be slow to
        // paint.
        const long nLength = std::min(m_Edit.LineLength(nLine - 1), static_cast<long>(kMaxSquiggle));
        long nIndent = 0;
        while (nIndent < nLength)
        {
            const long c = m_Edit.SendScintilla(Sci::SCI_GETCHARAT, static_cast<unsigned long>(nStart + nIndent));
            if (c != ' ' && c != '\t')
                break;
            ++nIndent;
        }
        // For "\tnop" nIndent is 1 and the squiggle covers 3 bytes. A blank line keeps its marker
        // but gets no squiggle.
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
    m_Messages.clear();
    // clear alone would keep the capacity of a long message list.
    m_Messages.shrink_to_fit();
    // Chosen again here because other code may have changed the current indicator since Set.
    m_Edit.SendScintilla(Sci::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(m_nIndicator));
    m_Edit.SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL, m_Edit.GetWindowTextLength());
}

QString CLineMarkers::MessagesOn(int nDisplayLine) const
{
    using Sci = QsciScintillaBase;
    const long nMask = m_Edit.SendScintilla(Sci::SCI_MARKERGET, static_cast<unsigned long>(nDisplayLine));
    // Spares unmarked lines the walk over all the handles below.
    if ((nMask & (1L << m_nMarker)) == 0)
        return QString();
    QString strMessages;
    for (const SMarker& marker : m_Markers)
    {
        // The walk goes on after a match, as joined lines bring several markers onto one display
        // line.
        if (m_Edit.SendScintilla(Sci::SCI_MARKERLINEFROMHANDLE, static_cast<unsigned long>(marker.nHandle)) != nDisplayLine)
            continue;
        const int nLine = m_Messages[marker.nFirst].first;
        for (std::size_t i = marker.nFirst; i < m_Messages.size() && m_Messages[i].first == nLine; ++i)
        {
            if (!strMessages.isEmpty())
                strMessages += QLatin1Char('\n');
            const std::string& strText = m_Messages[i].second;
            strMessages += QString::fromUtf8(strText.data(), static_cast<qsizetype>(strText.size()));
        }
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

int CLineMarkers::LineNow(int nLine) const
{
    using Sci = QsciScintillaBase;
    // The markers stand in the order of their lines.
    const auto marker = std::lower_bound(m_Markers.begin(), m_Markers.end(), nLine, [this](const SMarker& m, int n) {
        // Compares the lines as reported, not where the markers stand now, so edits do not disturb
        // the order the search needs.
        return m_Messages[m.nFirst].first < n;
    });
    // lower_bound may stop at a later line: with markers for 2 and 5, asking for 3 finds 5, and 3
    // is returned.
    if (marker == m_Markers.end() || m_Messages[marker->nFirst].first != nLine)
        return nLine;
    const long nDisplayLine =
        m_Edit.SendScintilla(Sci::SCI_MARKERLINEFROMHANDLE, static_cast<unsigned long>(marker->nHandle));
    // The marker went with its deleted line.
    if (nDisplayLine < 0)
        return nLine;
    const long nStart = m_Edit.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(nDisplayLine));
    return m_Edit.LineFromChar(nStart) + 1;
}
