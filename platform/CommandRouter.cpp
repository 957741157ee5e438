/*
 * Keeps one table from command ids to handlers and bound actions. A triggered action goes through
 * Execute, which asks for the command's state, runs its handler and requests an update pass; that
 * pass enables or disables the actions and emits updated().
 */
#include "CommandRouter.h"

#include <QAction>
#include <QTimer>

// An empty onUpdate leaves in place one that SetUpdateHandler gave earlier.
void CCommandRouter::SetHandler(int nID, Handler onCommand, UpdateHandler onUpdate)
{
    SEntry& entry = m_Entries[nID];
    entry.onCommand = std::move(onCommand);
    if (onUpdate)
        entry.onUpdate = std::move(onUpdate);
}

void CCommandRouter::SetUpdateHandler(int nID, UpdateHandler onUpdate)
{
    m_Entries[nID].onUpdate = std::move(onUpdate);
}

void CCommandRouter::BindAction(int nID, QAction* pAction)
{
    m_Entries[nID].actions.push_back(pAction);
    connect(pAction, &QAction::triggered, this, [this, nID] { Execute(nID); });
}

CCmdUI CCommandRouter::Query(int nID) const
{
    CCmdUI state(nID);
    const auto it = m_Entries.find(nID);
    if (it == m_Entries.end() || (!it->second.onCommand && !it->second.onUpdate))
    {
        state.Enable(false);
        return state;
    }
    if (it->second.onUpdate)
        it->second.onUpdate(state);
    return state;
}

bool CCommandRouter::IsEnabled(int nID) const
{
    // Stricter than Query: an id with only an update handler, such as a status pane, may be
    // enabled there but is false here, as there is nothing to run.
    const auto it = m_Entries.find(nID);
    if (it == m_Entries.end() || !it->second.onCommand)
        return false;
    return Query(nID).m_bEnabled;
}

bool CCommandRouter::Execute(int nID)
{
    // A disabled command does nothing, whether it comes from a key, a menu
    // item or a button: the state is asked again, not taken from the last pass.
    if (!IsEnabled(nID))
        return false;
    // Copied: a handler may replace handlers.
    const Handler onCommand = m_Entries[nID].onCommand;
    onCommand();
    RequestUpdate();
    return true;
}

void CCommandRouter::UpdateAll()
{
    // Cleared first, so a request made during the pass queues another. A timer already waiting
    // finds the flag clear and skips its pass.
    m_bUpdatePending = false;
    for (auto& [nID, entry] : m_Entries)
    {
        if (entry.actions.empty())
            continue;
        const bool bEnabled = entry.onCommand && Query(nID).m_bEnabled;
        for (QAction* pAction : entry.actions)
            pAction->setEnabled(bEnabled);
    }
    emit updated();
}

void CCommandRouter::RequestUpdate()
{
    if (m_bUpdatePending)
        return;
    m_bUpdatePending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_bUpdatePending)
            UpdateAll();
    });
}
