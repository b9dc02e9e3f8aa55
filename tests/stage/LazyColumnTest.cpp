/*
 * Drives a lazily filled column inside a real scroll area and checks that widgets exist only for
 * rows near the view. The Column helper supplies the callbacks and the data behind them; a test
 * changes the data, the heights, the scroll position or the size, lets Qt's events run with
 * settle, and then compares the widgets with the data. After changing the data or the height
 * function the tests call refresh, while scrolling and resizing need no such call.
 */
#include "stage/LazyColumn.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A scroll area showing a column of rows drawn from `values`: each row is a
// plain widget that remembers the value it was made for.
struct Column {
    std::vector<int> values;
    std::function<int(int row, int width)> height = [](int, int) { return 59; };
    int makes = 0;
    // Declared after the values, the height function and the counter, and so destroyed before
    // them. The area owns the column, whose callbacks refer to those members through this.
    QScrollArea area;
    LazyColumn* column = nullptr;

    explicit Column(int count, int viewHeight = 500) {
        for (int i = 0; i < count; ++i) values.push_back(i);
        // Each widget carries the value it was made for, so the current callback can tell a widget
        // that still fits its row from one that must be made again. The 7 at the end is the gap
        // between rows.
        column =
            new LazyColumn({.count = [this] { return int(values.size()); },
                            .height = [this](int row, int width) { return height(row, width); },
                            .make =
                                [this](int row) {
                                    ++makes;
                                    auto* w = new QWidget;
                                    w->setProperty("value", values[size_t(row)]);
                                    return w;
                                },
                            .current =
                                [this](int row, QWidget* w) {
                                    return w->property("value").toInt() == values[size_t(row)];
                                }},
                           7);
        // The column takes its width from the viewport, so resizing the area changes the width the
        // rows are laid out for.
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setWidget(column);
        column->follow(&area);
        area.resize(400, viewHeight);
        area.show();
        settle();
    }
    static void settle() {
        QCoreApplication::processEvents();
        // Widgets released with deleteLater need this explicit call, because processEvents alone
        // does not delete them here. Without it the counts of child widgets would include dropped
        // rows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QScrollBar* bar() { return area.verticalScrollBar(); }
    // The rows whose span meets the view now.
    std::vector<int> inView() {
        std::vector<int> out;
        const int top = bar()->value(), bottom = top + area.viewport()->height();
        for (int row = 0; row < column->count(); ++row) {
            const int start = column->top(row);
            // A row that only touches an edge of the view does not count, nor does the gap below a
            // row.
            if (start < bottom && start + height(row, column->width()) > top) out.push_back(row);
        }
        return out;
    }
    // Every row in view is made, shows its value and sits where it belongs.
    void expectViewMade(const char* when) {
        for (int row : inView()) {
            QWidget* w = column->made(row);
            // made() gives null for a row without a widget, so this has to stop before the pointer
            // is used.
            ASSERT_TRUE(w) << when << ": row " << row;
            EXPECT_EQ(w->property("value").toInt(), values[size_t(row)]) << when;
            EXPECT_EQ(w->geometry(),
                      QRect(0, column->top(row), column->width(), height(row, column->width())))
                << when << ": row " << row;
            EXPECT_TRUE(w->isVisible()) << when;
        }
    }
};

}  // namespace

TEST(LazyColumn, ScrollingTenThousandRowsHoldsOnlyThoseNearTheView) {
    Column c(10000);
    const int view = c.area.viewport()->height();
    const int most = LazyColumn::mostMade(view, 59 + 7);
    // The gap lies between rows and not after the last one: 10000 rows of 59 + 7, less 7, is
    // 659993.
    EXPECT_EQ(c.column->height(), 10000 * 66 - 7);
    EXPECT_EQ(c.bar()->maximum(), 10000 * 66 - 7 - view);
    c.expectViewMade("at the top");

    // Rows in view keep their widgets while the view moves a little.
    QPointer<QWidget> second = c.column->made(1);
    c.bar()->setValue(60);
    c.settle();
    EXPECT_EQ(c.column->made(1), second.data());

    int largest = 0;
    // The step of 120 is smaller than the view, so no row is skipped on the way down.
    for (int value = 0; value < c.bar()->maximum(); value += 120) {
        c.bar()->setValue(value);
        // Counted before events are processed, so the limit must hold right after each scroll and
        // not only once things have settled.
        largest = std::max(largest, c.column->madeCount());
        if (value % 60000 == 0) {
            c.settle();
            c.expectViewMade("scrolling");
        }
    }
    c.bar()->setValue(c.bar()->maximum());
    c.settle();
    c.expectViewMade("at the end");
    EXPECT_TRUE(c.column->made(9999));
    EXPECT_FALSE(c.column->made(0));
    EXPECT_LE(largest, most);
    EXPECT_LE(c.column->findChildren<QWidget*>().size(), most) << "dropped rows are deleted";
    EXPECT_LT(c.makes, 10000 + 2 * most) << "each row made about once on the way down";

    // A jump back to the top leaves nothing of the end behind.
    c.bar()->setValue(0);
    c.settle();
    c.expectViewMade("back at the top");
    EXPECT_FALSE(c.column->made(9999));
    EXPECT_LE(c.column->madeCount(), most);
}

TEST(LazyColumn, ARefreshRemakesTheChangedRowsAndFollowsTheCount) {
    Column c(40);
    // Rows 0, 3, 6 and so on are 80 high and the rest 40. Row 10 therefore starts at 4 * 80 + 6 *
    // 40 + 10 * 7 = 630, and scrolling there puts the rows changed below in view.
    c.height = [](int row, int) { return row % 3 == 0 ? 80 : 40; };
    c.column->refresh();
    c.settle();
    c.expectViewMade("heights changed");
    c.bar()->setValue(c.column->top(10));
    c.settle();
    std::vector<QPointer<QWidget>> before;
    for (int row = 0; row < c.column->count(); ++row) before.emplace_back(c.column->made(row));

    struct Case {
        const char* name;
        std::function<void(std::vector<int>&)> change;
        // The first case passes 0 although only row 12 changes, so there the current callback
        // alone must keep the rows before it.
        int from;       // the first row that shows something else
        int firstKept;  // rows before it keep their widgets
    } cases[] = {
        {"one row edited", [](auto& v) { v[12] = -12; }, 0, 12},
        {"a row inserted", [](auto& v) { v.insert(v.begin() + 11, -1); }, 11, 11},
        {"a row removed", [](auto& v) { v.erase(v.begin() + 13); }, 13, 13},
    };
    // The cases build on one another. The -12 written at index 12 moves to 13 with the insertion
    // and is what the third case erases, so values[12] ends as 11.
    for (const Case& k : cases) {
        before.clear();
        for (int row = 0; row < c.column->count(); ++row) before.emplace_back(c.column->made(row));
        k.change(c.values);
        c.column->refresh(k.from);
        c.settle();
        c.expectViewMade(k.name);
        EXPECT_EQ(c.column->count(), int(c.values.size())) << k.name;
        for (int row = 0; row < k.firstKept; ++row) {
            // Rows far from the view had no widget before, so there is nothing to compare for
            // them.
            if (before[size_t(row)]) {
                EXPECT_EQ(c.column->made(row), before[size_t(row)].data()) << k.name << row;
            }
        }
        int total = 0;
        for (int row = 0; row < c.column->count(); ++row) total += c.height(row, 0) + 7;
        EXPECT_EQ(c.column->heightForWidth(c.column->width()), total - 7) << k.name;
    }
    // An edited row in view is made again; one unchanged stays.
    EXPECT_EQ(c.column->made(12)->property("value").toInt(), c.values[12]);

    // An empty column has height 0, not -7: no gap is taken off when there are no rows.
    c.values.clear();
    c.column->refresh();
    c.settle();
    EXPECT_EQ(c.column->madeCount(), 0);
    EXPECT_EQ(c.column->heightForWidth(c.column->width()), 0);
}

TEST(LazyColumn, HeightsFollowTheWidth) {
    Column c(30);
    // Narrower rows are taller, as wrapped text is.
    c.height = [](int, int width) { return width < 300 ? 120 : 60; };
    c.column->refresh();
    c.settle();
    EXPECT_EQ(c.column->heightForWidth(c.column->width()), 30 * 67 - 7);
    // Asks about a width the column does not have, which must give 30 * (120 + 7) - 7 = 3803 while
    // the laid-out rows stay 60 high.
    EXPECT_EQ(c.column->heightForWidth(200), 30 * 127 - 7);
    // No refresh follows: the resize alone has to bring the new heights.
    c.area.resize(250, 500);
    c.settle();
    EXPECT_EQ(c.column->height(), 30 * 127 - 7);
    c.expectViewMade("narrow");
}
