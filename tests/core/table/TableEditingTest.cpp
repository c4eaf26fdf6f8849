/*
 * Tests row and table deletion through TableEditor on top of the TableContext fixture. The
 * editor's prompts record every question and message in shown, in order, and answer each question
 * with the current value of answer. Each test can therefore check the exact texts and the outcome
 * of a click. One test checks the pure decision functions CheckRowDeletion and DecideRowDeletion
 * directly. The fixture tests fill the store, rebuild the grid with refill(), mark rows through
 * the model, click, then inspect the store, its counters and the statistics. texts.setLanguage(1)
 * switches the expected texts from German to English.
 */
#include "TableFixture.h"

#include "table/TableEditing.h"

using namespace oxel;
using oxel::test::TableContext;

namespace {

// The base TableContext is built before these members, so the model handed to the editor already
// exists. The prompt lambdas capture this and read answer when called, so a test may change answer
// before any click.
struct EditingTest : TableContext {
    QStringList shown; // messages and questions, in order
    bool answer = true;
    // The first callback answers a question with answer. The second only records a message and
    // returns nothing.
    TableEditor editor{model, UserPrompts{[this](const QString& q) {
                                              shown << q;
                                              return answer;
                                          },
                                          [this](const QString& m) { shown << m; }}};
};

} // namespace

TEST(RowDeletionDecisionTest, Pairs)
{
    // Only the number of marked rows decides here: 0 gives NoMark, 1 gives Ask, 2 or more gives
    // TooMany.
    EXPECT_EQ(CheckRowDeletion(0), RowDeletionCheck::NoMark);
    EXPECT_EQ(CheckRowDeletion(1), RowDeletionCheck::Ask);
    EXPECT_EQ(CheckRowDeletion(2), RowDeletionCheck::TooMany);

    // marked is the 0-based grid row that is marked, types holds the type text of each grid row,
    // refused and rows are the expected plan.
    struct Case {
        int marked;
        QStringList types;
        bool refused;
        QVector<int> rows;
    };
    // fe carries two spaces, so all three type strings have the same length.
    const QString fe = QStringLiteral("µm  FE"), dnf = QStringLiteral("µm DNF"), dfe = QStringLiteral("µm DFE");
    // Worked case: with types FE, DNF, DFE, FE and row 1 marked (DNF, first of a pair), the plan
    // deletes grid rows 1 and 2. Marking row 2 (DFE) gives the same pair. A DNF in the last row
    // has no partner, so only row 3 goes.
    const Case cases[] = {
        {0, {fe}, true, {}},                  // the only row
        {0, {dnf, dfe}, true, {}},            // a pair that is the whole table
        {1, {dnf, dfe}, true, {}},
        {1, {fe, fe}, false, {1}},
        {1, {fe, dnf, dfe, fe}, false, {1, 2}}, // first of a pair takes the next row
        {2, {fe, dnf, dfe, fe}, false, {1, 2}}, // second of a pair takes the row before
        {3, {fe, fe, fe, dnf}, false, {3}},   // a pair cut off at the end
    };
    for (const Case& c : cases) {
        const RowDeletionPlan p = DecideRowDeletion(c.marked, c.types);
        // Streaming c.marked into the failure output tells which case failed.
        EXPECT_EQ(p.refused, c.refused) << c.marked;
        EXPECT_EQ(p.gridRows, c.rows) << c.marked;
    }
}

TEST_F(EditingTest, NoMarkAndTwoMarks)
{
    fill({10, 12, 14});
    refill();
    // The click returns the number of rows it deleted, so a refusal returns 0.
    EXPECT_EQ(editor.cmdFlexZeileLoeschen_Click(), 0);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Kein Eintrag ausgewählt")});

    shown.clear();
    model.ToggleRowHighlight(0);
    model.ToggleRowHighlight(2);
    texts.setLanguage(1);
    EXPECT_EQ(editor.cmdFlexZeileLoeschen_Click(), 0);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Please choose only one row")});
    EXPECT_TRUE(model.markedRows().isEmpty());
    EXPECT_EQ(model.rowCount(), 3);
}

TEST_F(EditingTest, DeleteRowThreeOfFiveKeepsNumbersAndValues)
{
    fill({10.123, 12, 14, 16, 18});
    refill();
    // Grid row 2 holds number 3.
    model.ToggleRowHighlight(2);
    EXPECT_EQ(editor.cmdFlexZeileLoeschen_Click(), 1);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Wollen Sie die markierte Zeile wirklich löschen?")});
    EXPECT_EQ(model.rowCount(), 4);
    // Numbers are not renumbered after a deletion: the survivors keep 1, 2, 4 and 5 in store rows
    // 1 to 4.
    const int numbers[] = {1, 2, 4, 5};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(store.row(i + 1).Number, numbers[i]);
    EXPECT_DOUBLE_EQ(store.row(1).Value, 10.123); // rows are kept whole, not re-read from texts
    // The freed last store row reads Number 0, while RowCounter is expected to stay at 5.
    EXPECT_EQ(store.row(5).Number, 0);
    EXPECT_EQ(store.RowCounter, 5);
    EXPECT_EQ(stats.StatCount, 4); // the statistics cover the remaining rows
    EXPECT_FALSE(stats.Lines().isEmpty());
}

TEST_F(EditingTest, AnswerNoKeepsTheRow)
{
    fill({10, 12, 14});
    refill();
    model.ToggleRowHighlight(1);
    answer = false;
    // Answering No returns 0 and leaves all three rows.
    EXPECT_EQ(editor.cmdFlexZeileLoeschen_Click(), 0);
    EXPECT_EQ(model.rowCount(), 3);
}

TEST_F(EditingTest, SingleRowAsksToDeleteTheTable)
{
    // With a single row, the editor still asks first and then refuses with a request to delete the
    // whole table. The English run below shows both texts in that order.
    fill({10});
    refill();
    model.ToggleRowHighlight(0);
    EXPECT_EQ(editor.cmdFlexZeileLoeschen_Click(), 0);
    EXPECT_EQ(shown.last(), QStringLiteral("Bitte Tabelle löschen"));
    EXPECT_EQ(store.countRows(), 1);
    texts.setLanguage(1);
    shown.clear();
    // The mark survives the refusal, so the second click acts on the same row without marking it
    // again.
    ASSERT_EQ(model.markedRows(), QVector<int>{0}); // the refusal keeps the mark
    editor.cmdFlexZeileLoeschen_Click();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Do you really want to delete this row?"),
                                  QStringLiteral("Please delete Table")}));
}

// The Online table with FE, DNF, DFE, NF and OnlineCounter 5. Marking grid row 1 (DNF) deletes the
// DNF/DFE pair, returns 2 and lowers OnlineCounter by 2 to 3. FE and NF then close up into store
// rows 1 and 2.
TEST_F(EditingTest, DeletingThePairRemovesBothRows)
{
    store.TableIndex = MeasurementStore::OnlineTable;
    put(1, 1, 10, QStringLiteral("µm"), QStringLiteral("FE"));
    put(2, 2, 20, QStringLiteral("µm"), QStringLiteral("DNF"));
    put(3, 3, 30, QStringLiteral("µm"), QStringLiteral("DFE"));
    put(4, 4, 40, QStringLiteral("µm"), QStringLiteral("NF"));
    store.OnlineCounter = 5;
    refill();
    model.ToggleRowHighlight(1);
    EXPECT_EQ(editor.cmdFlexZeileLoeschen_Click(), 2);
    EXPECT_EQ(editor.DeletedRowCount, 2);
    EXPECT_EQ(store.OnlineCounter, 3);
    EXPECT_EQ(store.countRows(), 2);
    EXPECT_EQ(store.row(1).TypeCode, QStringLiteral("FE"));
    EXPECT_EQ(store.row(2).TypeCode, QStringLiteral("NF"));
}

// After the descending sort, grid row 0 is number 4. Deleting it writes the remaining rows back in
// ascending order, and store row 4 is cleared.
TEST_F(EditingTest, DeleteAfterDescendingSortStoresAscending)
{
    fill({10, 12, 14, 16});
    refill();
    model.cmdSort_Click(); // descending: 4 3 2 1
    model.ToggleRowHighlight(0); // number 4
    EXPECT_EQ(editor.cmdFlexZeileLoeschen_Click(), 1);
    EXPECT_EQ(store.row(1).Number, 1);
    EXPECT_EQ(store.row(3).Number, 3);
    EXPECT_EQ(store.row(4).Number, 0);
}

// Answering No returns false and keeps both rows. Answering Yes empties the store, the grid and
// the statistics lines, and sets OnlineCounter from 3 back to 1.
TEST_F(EditingTest, DeleteTable)
{
    store.TableIndex = MeasurementStore::OnlineTable;
    fill({10, 12});
    store.OnlineCounter = 3;
    refill();
    answer = false;
    EXPECT_FALSE(editor.cmdFlexTabelleloeschen_Click());
    EXPECT_EQ(store.countRows(), 2);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Wollen Sie die Tabelle wirklich löschen?")});
    answer = true;
    texts.setLanguage(1);
    EXPECT_TRUE(editor.cmdFlexTabelleloeschen_Click());
    EXPECT_EQ(shown.last(), QStringLiteral("Do you really want to delete this table?"));
    EXPECT_EQ(store.countRows(), 0);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(store.OnlineCounter, 1);
    EXPECT_TRUE(stats.Lines().isEmpty());
}

TEST_F(EditingTest, RefusalMessagesInBothLanguages)
{
    fill({10, 12, 14});
    struct Case {
        int language;
        QVector<int> marks;
        QString message;
    };
    const Case cases[] = {
        {0, {}, QStringLiteral("Kein Eintrag ausgewählt")},
        {1, {}, QStringLiteral("No entry selected")},
        {0, {0, 1}, QStringLiteral("Bitte nur eine Zeile auswählen")},
        {1, {0, 1}, QStringLiteral("Please choose only one row")},
    };
    for (const Case& c : cases) {
        texts.setLanguage(c.language);
        // The language is set first and refill runs every round, so each case starts from the
        // store's three rows before its marks are applied.
        refill();
        for (int m : c.marks)
            model.ToggleRowHighlight(m);
        shown.clear();
        editor.cmdFlexZeileLoeschen_Click();
        EXPECT_EQ(shown, QStringList{c.message});
        // No refusal removes a stored row.
        EXPECT_EQ(store.countRows(), 3);
    }
}
