#pragma once
// Messages shown on the lines of an editor: a marker in the symbol margin
// and a squiggle under the line's text, with the messages as a tooltip.
// Scintilla moves both with the text while the user edits; a marker whose
// line is deleted goes with it.

#include <QColor>
#include <QMetaObject>
#include <QString>

#include <string>
#include <utility>
#include <vector>

class CEditView;

class CLineMarkers
{
public:
    // Each message is (assembler line, text).
    using Messages = std::vector<std::pair<int, std::string>>;

    // Lines marked at most: a marker costs the editor memory, and beyond
    // this many nobody reads them one by one (the message list has them all).
    static constexpr int kMaxLines = 10000;
    // A squiggle covers at most the first kMaxSquiggle bytes of its line.
    static constexpr int kMaxSquiggle = 512;

    // nMarker is the Scintilla marker number, nIndicator the indicator
    // number; each kind of message has its own pair and its own colour.
    CLineMarkers(CEditView& edit, int nMarker, int nIndicator, const QColor& colour);
    ~CLineMarkers();
    CLineMarkers(const CLineMarkers&) = delete;
    CLineMarkers& operator=(const CLineMarkers&) = delete;

    // Replaces the markers; messages of line 0 are left out.
    void Set(Messages messages);
    void Clear();
    bool IsEmpty() const { return m_Markers.empty(); }

    // The messages of the markers on a display line, one a line; empty
    // when there are none.
    QString MessagesOn(int nDisplayLine) const;
    // The display lines that hold a marker now, in order.
    std::vector<int> MarkedLines() const;
    // The assembler line (1-based) where the marker of messages of line
    // nLine stands now; nLine itself when no marker of that line is left.
    int LineNow(int nLine) const;

private:
    // Drops the markers of the lines a deletion takes whole.
    void OnBeforeDelete(long nFrom, long nLength);

    struct SMarker
    {
        int nHandle;
        // The line's messages: m_Messages from nFirst while the line is the same.
        std::size_t nFirst;
    };
    CEditView& m_Edit;
    int m_nMarker;
    int m_nIndicator;
    Messages m_Messages;
    std::vector<SMarker> m_Markers;
    QMetaObject::Connection m_Modified;
};
