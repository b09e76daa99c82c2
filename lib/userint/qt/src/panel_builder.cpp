#include "panel_builder.h"

#include "accessibility.h"
#include "fit.h"
#include "keys.h"
#include "number_field.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace userint::qt {

namespace {

constexpr int kButtonsPerRow = 3;
const std::string kButtonRowGroup = "Buttons";

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The control a close request stands for: the panel's exit button (its
// callback is an exit_... one), else its quit button.  0 when it has none.
int close_control(const PanelDesc& desc)
{
    for (const CtrlDesc& cd : desc.controls)
        if (cd.kind == CtrlKind::Button && cd.callback.rfind("exit_", 0) == 0) return cd.id;
    for (const CtrlDesc& cd : desc.controls)
        if (cd.kind == CtrlKind::Button && cd.callback == "quit") return cd.id;
    return 0;
}

// Accessible names: the caption a person sees; a caption that several groups
// of the panel repeat is told apart by its group's title.
std::map<int, QString> accessible_names(const PanelDesc& desc)
{
    std::map<std::string, int> uses;
    for (const CtrlDesc& cd : desc.controls)
        ++uses[cd.label];
    std::map<int, QString> names;
    for (const CtrlDesc& cd : desc.controls) {
        QString name = QString::fromStdString(cd.label);
        if (uses[cd.label] > 1 && !cd.group.empty())
            name += QStringLiteral(" (") + QString::fromStdString(cd.group) + QStringLiteral(")");
        names[cd.id] = name;
    }
    return names;
}

Section make_section(QGroupBox* box)
{
    Section s;
    s.box = box;
    s.host = box ? static_cast<QWidget*>(box) : new QWidget;
    auto* v = new QVBoxLayout(s.host);
    if (!box) v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    s.form = new QFormLayout;
    s.form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    s.form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    s.form->setHorizontalSpacing(10);
    s.buttons = new QGridLayout;
    s.buttons->setHorizontalSpacing(8);
    v->addLayout(s.form);
    v->addLayout(s.buttons);
    v->addStretch(1);  // contents stay at the top of a taller neighbour's row
    return s;
}

void place(Section& s, ControlAdapter& a)
{
    QWidget* w = a.widget();
    if (a.is_button()) {
        s.buttons->addWidget(w, s.buttonCount / kButtonsPerRow, s.buttonCount % kButtonsPerRow);
        ++s.buttonCount;
    } else if (a.takes_label()) {
        auto* caption = new QLabel;
        caption->setTextFormat(Qt::PlainText);
        caption->setText(literal_caption(a.desc().label));
        caption->setObjectName(qs(a.desc().name) + QStringLiteral("_label"));
        caption->setBuddy(w);
        a.set_label(caption);
        s.form->addRow(caption, w);
    } else {
        s.form->addRow(w);
    }
    s.members.push_back(&a);
}

// Tab order follows the layout: the panel body, then the groups in their
// order, each its fields before its buttons, then the button row.
std::vector<QWidget*> bottom_row(PanelView& pv, const PanelDesc& desc)
{
    std::vector<QWidget*> row;
    for (const CtrlDesc& cd : desc.controls) {
        auto it = pv.adapters.find(cd.id);
        if (it != pv.adapters.end() && cd.group == kButtonRowGroup && it->second->is_button())
            row.push_back(it->second->widget());
    }
    return row;
}
void set_tab_order(PanelView& pv, const Section& body, const std::vector<QWidget*>& bottom)
{
    std::vector<QWidget*> order;
    auto add_section = [&order](const Section& s) {
        for (bool buttons : {false, true})
            for (const ControlAdapter* a : s.members)
                if (a->is_button() == buttons) order.push_back(a->widget());
    };
    add_section(body);
    for (const Section& s : pv.groups)
        add_section(s);
    order.insert(order.end(), bottom.begin(), bottom.end());
    QWidget* previous = nullptr;
    for (QWidget* w : order) {
        if (!(w->focusPolicy() & Qt::TabFocus)) continue;
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

}  // namespace

void build_panel(PanelView& pv, const Panel& p, QWidget* parentWindow,
                 std::function<void()> closeRequested)
{
    auto* win = new PanelWindow(parentWindow);
    pv.window = win;
    // Before anything is told to assistive technology, which keeps the role.
    if (p.desc) mark_panel_window(win, escape_control(*p.desc) != 0);
    win->setWindowTitle(qs(p.title));
    win->setAccessibleName(qs(p.title));
    const PanelDesc* desc = p.desc;
    if (!desc) return;
    win->setObjectName(qs(desc->name));
    pv.closeCtrl = close_control(*desc);
    win->closeRequested = std::move(closeRequested);
    const std::map<int, QString> names = accessible_names(*desc);

    auto* outer = new QVBoxLayout(win);
    outer->setContentsMargins(14, 14, 14, 14);
    outer->setSpacing(12);

    Section body = make_section(nullptr);
    std::vector<std::string> groupNames;
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    bottom->addStretch(1);
    bool hasBottom = false;

    for (const CtrlDesc& cd : desc->controls) {
        auto adapter = make_adapter(p.handle, cd);
        QWidget* w = adapter->widget();
        w->setObjectName(qs(cd.name));
        w->setAccessibleName(names.at(cd.id));
        if (cd.group == kButtonRowGroup && adapter->is_button()) {
            bottom->addWidget(w);
            hasBottom = true;
        } else if (cd.group.empty() || cd.group == kButtonRowGroup) {
            place(body, *adapter);
        } else {
            auto g = std::find(groupNames.begin(), groupNames.end(), cd.group);
            const auto index = static_cast<std::size_t>(g - groupNames.begin());
            if (g == groupNames.end()) {
                groupNames.push_back(cd.group);
                pv.groups.push_back(make_section(new QGroupBox(qs(cd.group))));
            }
            place(pv.groups[index], *adapter);
            pv.groupOf[cd.id] = pv.groups[index].box;
        }
        pv.adapters[cd.id] = std::move(adapter);
    }

    for (Section& s : pv.groups)
        if (grid_switch_rows(s.form)) s.form = nullptr;
    for (const Section& s : pv.groups)
        if (s.members.size() == 1 &&
            s.members.front()->desc().label == s.box->title().toStdString())
            mark_unnamed_group(s.box);
    // The body and the groups: what a scroll area takes on a screen too
    // small for the panel, while the button row stays in view.
    auto* content = new QWidget;
    content->setObjectName(QString::fromLatin1(kPanelContentName));
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(12);
    if (!body.members.empty())
        inner->addWidget(body.host);
    else
        delete body.host;
    if (!pv.groups.empty()) {
        // Each column stacks its groups at their natural height, so a short
        // group beside a tall one is not stretched to match it.
        auto* row = new QHBoxLayout;
        row->setObjectName(QString::fromLatin1(kPanelColumnsName));
        row->setSpacing(12);
        const int columns =
            std::min(std::max(1, desc->columns), static_cast<int>(pv.groups.size()));
        std::vector<QVBoxLayout*> stacks;
        for (int c = 0; c < columns; ++c) {
            stacks.push_back(new QVBoxLayout);
            stacks.back()->setSpacing(12);
            row->addLayout(stacks.back(), 1);
        }
        for (std::size_t i = 0; i < pv.groups.size(); ++i) {
            pv.groups[i].host->setProperty(kGroupOrderProperty, static_cast<int>(i));
            stacks[i % stacks.size()]->addWidget(pv.groups[i].host);
        }
        for (QVBoxLayout* stack : stacks)
            stack->addStretch(1);
        inner->addLayout(row);
    }
    inner->addStretch(1);
    outer->addWidget(content, 1);
    pv.content = content;
    if (hasBottom)
        outer->addLayout(bottom);
    else
        delete bottom;
    // What the window itself has to tell (a value taken at its limit):
    // a line, not a popup, so the operator's work goes on.
    auto* status = new QLabel;
    status->setObjectName(QString::fromLatin1(kStatusLineName));
    status->setAccessibleName(QStringLiteral("Status line"));
    status->setTextFormat(Qt::PlainText);
    status->setWordWrap(true);
    outer->addWidget(status);
    set_tab_order(pv, body, bottom_row(pv, *desc));
    install_panel_keys(win, *desc, [view = &pv](int id) -> QWidget* {
        auto it = view->adapters.find(id);
        return it == view->adapters.end() ? nullptr : it->second->widget();
    });
}

}  // namespace userint::qt
