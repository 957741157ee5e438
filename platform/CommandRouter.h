#pragma once
// Commands by id: each has one handler and, optionally, an update handler
// that decides whether it is enabled. The update pass runs every update
// handler and brings the bound actions (menu items, later toolbar buttons
// and status panes) up to date; it runs whenever the state that decides
// them may have changed, coalesced into one pass per turn of the event loop.
// A command with no handler is disabled.

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <vector>

class QAction;

// What an update handler is given: it enables the command (or the pane)
// and may set its text.
class CCmdUI
{
public:
    explicit CCmdUI(int nID) : m_nID(nID) {}
    void Enable(bool bOn = true) { m_bEnabled = bOn; }
    void SetText(const QString& strText) { m_strText = strText; m_bTextSet = true; }

    int m_nID;
    bool m_bEnabled = true;
    QString m_strText;
    bool m_bTextSet = false;
};

class CCommandRouter : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void()>;
    using UpdateHandler = std::function<void(CCmdUI&)>;

    // One handler per id; without an update handler the command is enabled.
    void SetHandler(int nID, Handler onCommand, UpdateHandler onUpdate = {});
    // An update handler alone, for a status pane or a command that must
    // show its state before it has a handler of its own.
    void SetUpdateHandler(int nID, UpdateHandler onUpdate);
    // The action runs the command when triggered and follows its state.
    void BindAction(int nID, QAction* pAction);

    // Runs the update handler of the command; false when it has no handler.
    bool IsEnabled(int nID) const;
    // Runs the command when it is enabled; says whether it ran.
    bool Execute(int nID);
    // The state of one command or pane as its update handler leaves it.
    CCmdUI Query(int nID) const;

    // The update pass, now.
    void UpdateAll();
    // The update pass at the next turn of the event loop.
    void RequestUpdate();

signals:
    // After every update pass: status panes read their state here.
    void updated();

private:
    struct SEntry
    {
        Handler onCommand;
        UpdateHandler onUpdate;
        std::vector<QAction*> actions;
    };
    std::map<int, SEntry> m_Entries;
    bool m_bUpdatePending = false;
};
