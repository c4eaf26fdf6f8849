#pragma once
// Editing of the current table: delete the table, delete one marked row
// (Fe/NFe pairs go together), and the pure decisions behind them. The
// questions and messages are handed to the window through UserPrompts.
#include "table/MeasurementTableModel.h"

#include <QString>
#include <functional>

namespace oxel {

struct UserPrompts {
    // Yes/No question; returns true for Yes. Unset: answered Yes.
    std::function<bool(const QString& text)> ask;
    // Information message.
    std::function<void(const QString& text)> inform;
};

// ---- pure decisions ----

enum class RowDeletionCheck {
    NoMark,     // message 34 "Kein Eintrag ausgewählt"
    TooMany,    // message 54 "Bitte nur eine Zeile auswählen"; marks removed by a refill
    Ask,        // question 51, then DecideRowDeletion
};
RowDeletionCheck CheckRowDeletion(int markedCount);

struct RowDeletionPlan {
    // Refused: "Bitte Tabelle löschen" (message 48, Yes/No); nothing deleted.
    bool refused = false;
    // Table rows (0-based, in view order) to remove, ascending.
    QVector<int> gridRows;
};
// markedRow: table row (0-based); typeColumns: the unit/type text of every
// table row in view order.
RowDeletionPlan DecideRowDeletion(int markedRow, const QStringList& typeColumns);

// ---- commands ----

class TableEditor {
public:
    TableEditor(MeasurementTableModel& model, UserPrompts prompts) : m_model(model), m_prompts(std::move(prompts)) {}

    // cmdFlexTabelleloeschen_Click. Returns true when the table was deleted
    // (the window hides the chart button).
    bool cmdFlexTabelleloeschen_Click();

    // cmdFlexZeileLoeschen_Click. Returns the number of store rows removed
    // (DeletedRowCount: 0, 1, or 2 for a pair).
    int cmdFlexZeileLoeschen_Click();

    // cmdSort_Click: toggles the view order; true when now descending.
    bool cmdSort_Click() { return m_model.cmdSort_Click(); }

    // cmdMaterial_Click: switches the material and recounts the statistics.
    void cmdMaterial_Click();

    int DeletedRowCount = 0;

private:
    bool ask(const QString& text) const { return m_prompts.ask ? m_prompts.ask(text) : true; }
    void inform(const QString& text) const
    {
        if (m_prompts.inform)
            m_prompts.inform(text);
    }

    MeasurementTableModel& m_model;
    UserPrompts m_prompts;
};

} // namespace oxel
