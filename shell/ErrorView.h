#pragma once
// The message view: the bottom pane, one list of messages, and go-to-line
// on a double-click.

#include <QWidget>

#include <string>

class CLCDoc;
class CMessageListModel;
class CVIRuviView;
class QListView;

class CErrorView : public QWidget
{
    Q_OBJECT
public:
    // Go-to-line moves the caret of editView.
    CErrorView(CLCDoc& document, CVIRuviView& editView, QWidget* pParent = nullptr);

    // What the document does with the message list.
    void AddMessage(int nLine, const std::string& strText);
    void FlushMessages();
    void ResetContent();

    int GetCount() const;
    int GetCurSel() const;
    int GetItemData(int nIndex) const;
    QString GetText(int nIndex) const;

    QListView& MessageList() const { return *m_pMessageList; }

    // Go-to-line: the selected message's line (where its marker stands now,
    // the text having moved), scrolled into view, selected, and the editor
    // given the keys.
    void OnDblclkMessageList();
    // F4 and Shift+F4: selects the next (or previous) message that names a
    // line, after (before) the selected one, going round at the end, and
    // goes to its line. Nothing when no message names a line.
    void OnNextError(bool bForward);

protected:
    // Enter on a selected message goes to its line, as a double-click does.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

signals:
    // Go-to-line asks the frame to make the edit view the active view.
    void activateEditView();

private:
    CLCDoc& m_Document;
    CVIRuviView& m_EditView;
    CMessageListModel* m_pModel;
    QListView* m_pMessageList;
};
