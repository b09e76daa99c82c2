#include "fit.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QPushButton>
#include <QWidget>

#include <vector>

namespace userint::qt {

namespace {

constexpr int kMinSwitchRows = 6;
constexpr int kPairsPerRow = 2;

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

}  // namespace userint::qt
