#include "fit.h"

#include "qtview.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

#include <algorithm>

#include <vector>

namespace userint::qt {

namespace {

constexpr int kMinSwitchRows = 6;
constexpr int kPairsPerRow = 2;
constexpr int kMinRoom = 120;

// A scroll area as large as its content, up to the room it is given; a
// scroll bar takes its place beside the content only where it is needed.
// QScrollArea's own hint is bounded to a few dozen lines of text: with it a
// panel that fits would come out smaller than its content, partly scrolled
// out of sight (the main panel's readout among it).
class BodyScrollArea final : public QScrollArea {
public:
    QSize room;

    // Focus given to a control below the fold, by Tab, a click or the
    // program (a callback that focuses a control), scrolls it into view,
    // whole: Qt's own scrolling stops once a field's text cursor shows.
    BodyScrollArea()
    {
        QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (!now || !widget() || !widget()->isAncestorOf(now)) return;
            const QRect r(now->mapTo(widget(), QPoint(0, 0)), now->size());
            ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + kMargin,
                          r.height() / 2 + kMargin);
        });
    }

    QSize sizeHint() const override
    {
        const QSize want = widget() ? widget()->sizeHint() : QSize();
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        QSize s = want.boundedTo(room);
        if (want.height() > room.height()) s.setWidth(std::min(want.width() + bar, room.width()));
        if (want.width() > room.width()) s.setHeight(std::min(want.height() + bar, room.height()));
        return s;
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    static constexpr int kMargin = 8;
};

// What the window system adds around the window: known once it is shown,
// else a title bar and frame as the style draws them.
QSize frame_of(const QWidget* window)
{
    if (window->isVisible()) {
        const QSize extra = window->frameGeometry().size() - window->geometry().size();
        if (!extra.isEmpty()) return extra;
    }
    const QStyle* style = window->style();
    const int border = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, window);
    return {2 * border,
            style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) + 2 * border};
}

// Stacks the groups of `content`'s columns in one column, in the panel's
// order.  False when there is only one column.
bool one_column(QWidget* content)
{
    auto* row = content->findChild<QHBoxLayout*>(QString::fromLatin1(kPanelColumnsName));
    if (!row || row->count() < 2) return false;
    auto* first = qobject_cast<QVBoxLayout*>(row->itemAt(0)->layout());
    if (!first) return false;
    std::vector<QWidget*> groups;
    for (int c = 0; c < row->count(); ++c) {
        QLayout* stack = row->itemAt(c)->layout();
        for (int i = 0; stack && i < stack->count(); ++i)
            if (QWidget* w = stack->itemAt(i)->widget()) groups.push_back(w);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const QWidget* a, const QWidget* b) {
        return a->property(kGroupOrderProperty).toInt() < b->property(kGroupOrderProperty).toInt();
    });
    for (int c = 0; c < row->count(); ++c)
        for (QWidget* w : groups)
            if (QLayout* stack = row->itemAt(c)->layout()) stack->removeWidget(w);
    while (row->count() > 1)
        delete row->takeAt(1);  // a column's layout, with its stretch
    for (std::size_t i = 0; i < groups.size(); ++i)
        first->insertWidget(static_cast<int>(i), groups[i]);
    return true;
}

}  // namespace

bool grid_switch_rows(QFormLayout* form)
{
    if (!form || form->rowCount() < kMinSwitchRows) return false;
    for (int r = 0; r < form->rowCount(); ++r) {
        QLayoutItem* field = form->itemAt(r, QFormLayout::FieldRole);
        QLayoutItem* label = form->itemAt(r, QFormLayout::LabelRole);
        auto* button = field ? qobject_cast<QPushButton*>(field->widget()) : nullptr;
        if (!button || !button->isCheckable() || !label || !label->widget()) return false;
    }
    auto* parent = qobject_cast<QBoxLayout*>(form->parent());
    if (!parent) return false;
    const int at = parent->indexOf(form);
    if (at < 0) return false;
    std::vector<std::pair<QWidget*, QWidget*>> rows;
    while (form->rowCount() > 0) {
        const QFormLayout::TakeRowResult taken = form->takeRow(0);
        rows.emplace_back(taken.labelItem->widget(), taken.fieldItem->widget());
        delete taken.labelItem;
        delete taken.fieldItem;
    }
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(form->horizontalSpacing());
    const int down = static_cast<int>((rows.size() + kPairsPerRow - 1) / kPairsPerRow);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i) % down;
        const int col = static_cast<int>(i) / down * 2;
        grid->addWidget(rows[i].first, row, col, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(rows[i].second, row, col + 1);
    }
    parent->insertLayout(at, grid);
    parent->removeItem(form);
    delete form;
    return true;
}

void keep_on_screen(QWidget* window, QWidget* content)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    auto* top = qobject_cast<QBoxLayout*>(window->layout());
    if (!screen || !top || !content) return;
    auto* area = dynamic_cast<BodyScrollArea*>(
        content->parentWidget() ? content->parentWidget()->parentWidget() : nullptr);
    QWidget* part = area ? static_cast<QWidget*>(area) : content;
    top->activate();
    const QSize free = screen->availableGeometry().size() - frame_of(window);
    QSize whole = top->totalSizeHint();
    // Columns that cannot be squeezed into the screen's width, beside a
    // scroll bar when the height does not fit either, are stacked.
    const auto too_wide = [&] {
        const QMargins m = top->contentsMargins();
        int width = free.width() - m.left() - m.right();
        if (whole.height() > free.height())
            width -= window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window);
        return content->minimumSizeHint().width() > width;
    };
    if (too_wide() && one_column(content)) {
        top->activate();
        whole = top->totalSizeHint();
    }
    if (!area && whole.width() <= free.width() && whole.height() <= free.height()) return;
    // What the window needs besides the part that scrolls.
    const QSize rest = whole - part->sizeHint();
    const QMargins m = top->contentsMargins();
    // On a screen too small even for the rest, a few rows still show.
    const QSize room = QSize(free.width() - m.left() - m.right(), free.height() - rest.height())
                           .expandedTo(QSize(kMinRoom, kMinRoom));
    if (!area) {
        area = new BodyScrollArea;
        area->setObjectName(QStringLiteral("fpPanelBody"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        // Tab goes from control to control; the area scrolls to the one focused.
        area->setFocusPolicy(Qt::NoFocus);
        area->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
        area->horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
        area->room = room;
        top->insertWidget(top->indexOf(content), area, 1);
        area->setWidget(content);
    } else {
        area->room = room;
        area->updateGeometry();
    }
    top->activate();
    window->adjustSize();
}

void resize_within_screen(QWidget* window, int width, int height)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    QSize size(width, height);
    // Nine tenths of the free area at most: room for a frame not known
    // before the window is shown, and the main panel still in sight.
    if (screen)
        size = size.boundedTo((screen->availableGeometry().size() - frame_of(window)) * 0.9);
    window->resize(size.expandedTo(window->minimumSizeHint()));
}

void grow_to_layout(QWidget* window)
{
    QLayout* top = window ? window->layout() : nullptr;
    if (!top || !window->isVisible()) return;
    top->activate();
    const int want = top->hasHeightForWidth() ? top->totalHeightForWidth(window->width())
                                              : top->totalSizeHint().height();
    if (want <= window->height()) return;
    window->resize(window->width(), want);
    keep_on_screen(window, window->findChild<QWidget*>(QString::fromLatin1(kPanelContentName)));
}

}  // namespace userint::qt
