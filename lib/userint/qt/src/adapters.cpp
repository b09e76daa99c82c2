#include "adapters.h"

#include "accessibility.h"
#include "choices.h"
#include "keys.h"
#include "number_field.h"
#include "quantity.h"

#include <QAccessible>
#include <QColor>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRawFont>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStylePainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace userint::qt {

namespace {

struct Range {
    double lo, hi;
};

bool is_integer_type(int dataType) { return dataType != VAL_DOUBLE && dataType != VAL_STRING; }

Range type_range(int dataType)
{
    switch (dataType) {
    case VAL_CHAR: return {-128.0, 127.0};
    case VAL_SHORT_INTEGER: return {-32768.0, 32767.0};
    case VAL_INTEGER: return {-2147483648.0, 2147483647.0};
    case VAL_UNSIGNED_SHORT_INTEGER: return {0.0, 65535.0};
    case VAL_UNSIGNED_INTEGER: return {0.0, 4294967295.0};
    default: return {-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    }
}

// The live range of a control: its own limits, kept inside its type's range.
Range live_range(const Control& c, int dataType)
{
    const Range t = type_range(dataType);
    Range r{std::clamp(c.min.value_or(t.lo), t.lo, t.hi),
            std::clamp(c.max.value_or(t.hi), t.lo, t.hi)};
    if (r.hi < r.lo) r.hi = r.lo;
    return r;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

bool same_items(const std::vector<ListItem>& a, const std::vector<ListItem>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ListItem& x, const ListItem& y) {
                          return x.label == y.label && x.value == y.value;
                      });
}

QString number_text(double v, int dataType, int precision)
{
    if (is_integer_type(dataType)) return QString::number(static_cast<qlonglong>(std::llround(v)));
    if (precision > 0) return QString::number(v, 'f', std::min(precision, 15));
    return QString::number(v, 'g', 12);
}

// A reading as the operator reads it: in a unit that takes prefixes, with
// the one that keeps it between 1 and 1000 ("1 MHz", "100 mV"), rounded to
// the control's decimals of the unit.  A smaller prefix is taken only where
// those decimals reach a whole unit of it: -0.125 V at two decimals stays
// "-0.13 V".  Without a prefix every decimal shows ("1.50 V").
QString reading_text(double v, int dataType, int precision, const std::string& unit)
{
    QString plain = number_text(v, dataType, precision);
    if (!unit.empty()) plain += QStringLiteral(" ") + qs(unit);
    if (is_integer_type(dataType) || !unit_takes_prefixes(unit) || !std::isfinite(v)) return plain;
    const double step = std::pow(10.0, -std::clamp(precision, 0, 15));
    const double held = std::abs(std::round(v / step) * step);
    if (held == 0 || (held >= 1 && held < 1000)) return plain;
    const int exponent = static_cast<int>(std::floor(std::log10(held) / 3.0)) * 3;
    if (exponent < 0 && precision + exponent < 0) return plain;
    return qs(format_quantity(v, unit, precision));
}

constexpr int kMinNumberWidth = 110;

// ---------------------------------------------------------------------------

class NumericAdapter final : public ControlAdapter {
public:
    NumericAdapter(int panel, const CtrlDesc& d) : ControlAdapter(panel, d)
    {
        const Range t = type_range(d.dataType);
        NumberFieldSpec spec;
        spec.unit = d.unit;
        spec.whole = is_integer_type(d.dataType);
        spec.decimals = spec.whole ? 0 : std::clamp(d.precision, 0, 15);
        spec.step = d.step;
        spec.caption = qs(d.label.empty() ? d.name : d.label);
        const bool fitsInt =
            t.lo >= std::numeric_limits<int>::min() && t.hi <= std::numeric_limits<int>::max();
        field_ = make_number_field(spec, fitsInt, [this](double v) { commit_number(v); });
    }
    QWidget* widget() const override { return field_; }

protected:
    void show_value(const Control& c) override
    {
        const Range r = live_range(c, desc_.dataType);
        show_number(field_, r.lo, r.hi, c.number);
    }

private:
    QAbstractSpinBox* field_ = nullptr;
};

class TextAdapter final : public ControlAdapter {
public:
    TextAdapter(int panel, const CtrlDesc& d) : ControlAdapter(panel, d), edit_(new QLineEdit)
    {
        edit_->setMinimumWidth(160);
        // Return, or leaving the field after a change; only a real change is input.
        QObject::connect(edit_, &QLineEdit::editingFinished, edit_, [this] {
            const std::string now = edit_->text().toStdString();
            const Control* c = model();
            if (c && c->text != now) commit_text(now);
        });
    }
    QWidget* widget() const override { return edit_; }

protected:
    void show_value(const Control& c) override
    {
        const QString t = qs(c.text);
        if (edit_->text() == t) return;
        edit_->setText(t);
        // A path longer than the box shows its end, the file's name; the
        // tooltip holds it whole.
        edit_->setCursorPosition(static_cast<int>(t.size()));
        edit_->setToolTip(t);
    }

private:
    QLineEdit* edit_;
};

class RingAdapter final : public ControlAdapter {
public:
    RingAdapter(int panel, const CtrlDesc& d) : ControlAdapter(panel, d), box_(new ChoiceRing)
    {
        box_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        box_->setMinimumWidth(kMinNumberWidth);
        QObject::connect(box_, &QComboBox::activated, box_, [this](int index) {
            const Control* c = model();
            if (c && index >= 0 && index != c->itemIndex) commit_index(index);
        });
    }
    QWidget* widget() const override { return box_; }

protected:
    void show_value(const Control& c) override
    {
        if (!same_items(shown_, c.items)) {
            box_->clear();
            for (const ListItem& item : c.items)
                box_->addItem(qs(item.label), item.value);
            shown_ = c.items;
            // A minimum of its own outweighs the box's hint: it is its items' width.
            box_->setMinimumWidth(std::max(kMinNumberWidth, box_->sizeHint().width()));
        }
        box_->setCurrentIndex(c.itemIndex);
    }

private:
    QComboBox* box_;
    std::vector<ListItem> shown_;
};

// A list chooses on a change of row made by a click.  Clicking the chosen
// row again commits it once more: lists here open dialogs, and the operator
// must be able to reopen the one just closed.  The keyboard only moves the
// highlight; Return, Enter or Space commits the highlighted row (again, if
// it is the chosen one), so browsing opens nothing on the way.
class ListAdapter final : public ControlAdapter, public QObject {
public:
    ListAdapter(int panel, const CtrlDesc& d)
        : ControlAdapter(panel, d), list_(new ChoiceList), viewport_(list_->viewport())
    {
        list_->activate = [this](int row) { choose(row); };
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        list_->setMinimumWidth(140);
        list_->setMinimumHeight(list_->fontMetrics().height() * 5);
        list_->installEventFilter(this);
        viewport_->installEventFilter(this);
        QObject::connect(list_, &QListWidget::currentRowChanged, list_, [this](int row) {
            if (browsing_) return;
            const Control* c = model();
            if (c && row >= 0 && row != c->itemIndex) commit_index(row);
        });
        QObject::connect(list_, &QListWidget::itemClicked, list_, [this](QListWidgetItem* item) {
            const int row = list_->row(item);
            if (row == rowAtPress_) recommit(row);
        });
    }
    QWidget* widget() const override { return list_; }

    // Also sees the events of the list's own destruction: the event type is
    // tested before the list is touched.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress && watched == viewport_) {
            rowAtPress_ = list_->currentRow();
        } else if (e->type() == QEvent::KeyPress && watched == list_) {
            auto* k = static_cast<QKeyEvent*>(e);
            const int key = k->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                take_highlight();
                return true;
            }
            if (key == Qt::Key_Space && list_->property(kBrowsedListProperty).toBool()) {
                take_highlight();
                return true;
            }
            if (!list_->property(kBrowsedListProperty).toBool() || key == Qt::Key_Tab ||
                key == Qt::Key_Backtab ||
                (k->modifiers() & (Qt::AltModifier | Qt::ControlModifier)))
                return false;
            // Arrows, pages and type-ahead move the highlight only; a key
            // the list leaves (Escape) goes on to the window.
            browsing_ = true;
            list_->take_key(k);
            browsing_ = false;
            return true;
        } else if (e->type() == QEvent::FocusOut && watched == list_ &&
                   list_->property(kBrowsedListProperty).toBool()) {
            resync();  // a highlight left untaken is not the choice
        }
        return false;
    }

protected:
    void show_value(const Control& c) override
    {
        if (!same_items(shown_, c.items)) {
            list_->clear();
            for (const ListItem& item : c.items)
                list_->addItem(qs(item.label));
            shown_ = c.items;
        }
        list_->setCurrentRow(c.itemIndex);
        rowAtPress_ = -1;
    }

private:
    void take_highlight()
    {
        const Control* c = model();
        const int row = list_->currentRow();
        if (!c || row < 0) return;
        if (row == c->itemIndex)
            recommit(row);
        else
            commit_index(row);
    }
    void recommit(int row)
    {
        const Control* c = model();
        if (c && row >= 0 && row == c->itemIndex) post(EVENT_COMMIT);
    }
    // A row activated as a whole: a change of row, or the chosen row again.
    void choose(int row)
    {
        if (row == list_->currentRow())
            recommit(row);
        else
            list_->setCurrentRow(row);
    }
    ChoiceList* list_;
    QObject* viewport_;
    std::vector<ListItem> shown_;
    int rowAtPress_ = -1;
    bool browsing_ = false;  // a key is moving the highlight
};

// A switch shows the caption of its present state.
class SwitchAdapter final : public ControlAdapter {
public:
    SwitchAdapter(int panel, const CtrlDesc& d) : ControlAdapter(panel, d), button_(new StateButton)
    {
        button_->setCheckable(true);
        button_->setToolTip(qs(d.offText + " / " + d.onText));
        const QFontMetrics fm = button_->fontMetrics();
        const int widest = std::max(fm.horizontalAdvance(literal_caption(d.onText)),
                                    fm.horizontalAdvance(literal_caption(d.offText)));
        button_->setMinimumWidth(std::max(kMinNumberWidth / 2 + 20, widest + 32));
        // toggled, not clicked: assistive technology flips a checkable
        // button with toggle(), which sends no click.
        QObject::connect(button_, &QPushButton::toggled, button_,
                         [this](bool on) { commit_number(on ? 1.0 : 0.0); });
    }
    QWidget* widget() const override { return button_; }

protected:
    void show_value(const Control& c) override
    {
        const bool on = c.number != 0.0;
        {
            const QSignalBlocker quiet(button_);  // the program's own change is no input
            button_->setChecked(on);
        }
        button_->setText(literal_caption(on ? desc_.onText : desc_.offText));
        button_->set_state_text(qs(on ? desc_.onText : desc_.offText));
        if (powers_) show_power(on);
    }

private:
    // A switch whose states are "On" and "Off" (the output above all): On
    // is drawn in a signal colour, so it is not told from Off by a shade of
    // grey only.
    void show_power(bool on)
    {
        if (!on) {
            button_->setPalette(QPalette());
            return;
        }
        QPalette pal = button_->palette();
        pal.setColor(QPalette::Button, kPowerOn);
        pal.setColor(QPalette::ButtonText, Qt::white);
        button_->setPalette(pal);
    }
    static constexpr QColor kPowerOn{0x1e, 0x8e, 0x3e};
    const bool powers_ = desc_.onText == "On" && desc_.offText == "Off";
    StateButton* button_;
};

class ToggleAdapter final : public ControlAdapter {
public:
    ToggleAdapter(int panel, const CtrlDesc& d) : ControlAdapter(panel, d), button_(new StateButton)
    {
        button_->setCheckable(true);
        button_->setText(literal_caption(d.label));
        QObject::connect(button_, &QPushButton::toggled, button_,
                         [this](bool on) { commit_number(on ? 1.0 : 0.0); });
    }
    QWidget* widget() const override { return button_; }

protected:
    void show_value(const Control& c) override
    {
        const QSignalBlocker quiet(button_);
        button_->setChecked(c.number != 0.0);
        button_->set_state_text(qs(c.number != 0.0 ? desc_.onText : desc_.offText));
    }

private:
    StateButton* button_;
};

// A command button that Return and Enter press as well as Space, as a
// keyboard user expects of the focused button.  It draws the letter of its
// Alt key underlined, its text staying the caption.
class CommandButton final : public QPushButton {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QVariant at = property(kMnemonicProperty);
        if (at.isValid() && at.toInt() >= 0)
            option.text = underlined_caption(
                text().replace(QStringLiteral("&&"), QStringLiteral("&")), at.toInt());
        painter.drawControl(QStyle::CE_PushButton, option);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
            e->modifiers() == Qt::NoModifier) {
            click();
            return;
        }
        QPushButton::keyPressEvent(e);
    }
};

class ButtonAdapter final : public ControlAdapter {
public:
    ButtonAdapter(int panel, const CtrlDesc& d)
        : ControlAdapter(panel, d), button_(new CommandButton)
    {
        button_->setText(literal_caption(d.label));
        button_->setAutoDefault(false);
        QObject::connect(button_, &QPushButton::clicked, button_, [this] { post(EVENT_COMMIT); });
    }
    QWidget* widget() const override { return button_; }

protected:
    void show_value(const Control&) override {}

private:
    QPushButton* button_;
};

class IndicatorAdapter final : public ControlAdapter {
public:
    IndicatorAdapter(int panel, const CtrlDesc& d) : ControlAdapter(panel, d), field_(new QLineEdit)
    {
        field_->setReadOnly(true);
        field_->setFocusPolicy(Qt::ClickFocus);  // readable and copyable, not a tab stop
        field_->setMinimumWidth(kMinNumberWidth);
        // Drawn on the window's colour, so it does not pass for an entry field.
        QPalette pal = field_->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Window));
        field_->setPalette(pal);
    }
    QWidget* widget() const override { return field_; }

protected:
    void show_value(const Control& c) override
    {
        const QString t = desc_.dataType == VAL_STRING
                              ? qs(c.text)
                              : reading_text(c.number, desc_.dataType, desc_.precision, desc_.unit);
        if (field_->text() != t) {
            field_->setText(t);
            field_->setCursorPosition(0);
            fit_width(t);
        }
    }

private:
    // Wide enough for the whole text, so a long descriptor is not cut; the
    // padding is what the style adds around the text of any line edit.
    void fit_width(const QString& text)
    {
        const QFontMetrics fm = field_->fontMetrics();
        const int sample = fm.horizontalAdvance(QLatin1Char('x')) * 17;
        const int padding = std::max(0, field_->sizeHint().width() - sample);
        field_->setMinimumWidth(
            std::max(kMinNumberWidth, fm.horizontalAdvance(text) + padding + kCursorRoom));
    }
    static constexpr int kCursorRoom = 4;
    QLineEdit* field_;
};

// A bar that paints itself plainly: the style's bar shapes its text anew
// and draws its stripes each time the percent moves, which was most of what
// a wait notice cost while the program waited.  Every pixel is painted, so
// the panel under it is not.
class PlainProgressBar final : public QProgressBar {
public:
    PlainProgressBar() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QPalette& pal = palette();
        p.setPen(pal.color(QPalette::Mid));
        p.setBrush(pal.base());
        p.drawRect(rect().adjusted(0, 0, -1, -1));

        const QRect inside = rect().adjusted(2, 2, -2, -2);
        const qint64 span = qint64(maximum()) - minimum();
        const double part = span > 0 ? double(qint64(value()) - minimum()) / double(span) : 0.0;
        QRect done = inside;
        done.setWidth(int(std::lround(inside.width() * std::clamp(part, 0.0, 1.0))));
        p.fillRect(done, pal.highlight());
        if (!isTextVisible()) return;

        // Light on the part done, dark on the rest, as the style does.
        const QString text = this->text();
        const auto draw = [&](const auto& paintText) {
            p.setClipRect(done);
            p.setPen(pal.color(QPalette::HighlightedText));
            paintText();
            p.setClipRect(inside.adjusted(done.width(), 0, 0, 0));
            p.setPen(pal.color(QPalette::Text));
            paintText();
        };
        const QGlyphRun run = glyphs(text);
        if (run.glyphIndexes().isEmpty()) {
            draw([&] { p.drawText(inside, Qt::AlignCenter, text); });
            return;
        }
        const QPointF at(inside.left() + (inside.width() - run.boundingRect().width()) / 2.0,
                         inside.top() +
                             (inside.height() - rawFont_.ascent() - rawFont_.descent()) / 2.0 +
                             rawFont_.ascent());
        draw([&] { p.drawGlyphRun(at, run); });
    }

private:
    // The percent's glyphs straight from the font, side by side: digits, a
    // space and a percent sign need no shaping.  Empty when the font lacks
    // one of them, and the text is then laid out as usual.
    QGlyphRun glyphs(const QString& text)
    {
        if (rawFontFor_ != font() || !rawFont_.isValid()) {
            rawFont_ = QRawFont::fromFont(font());
            rawFontFor_ = font();
        }
        QGlyphRun run;
        if (!rawFont_.isValid()) return run;
        const QList<quint32> indexes = rawFont_.glyphIndexesForString(text);
        if (indexes.size() != text.size() || indexes.contains(0u)) return run;
        const QList<QPointF> advances = rawFont_.advancesForGlyphIndexes(indexes);
        QList<QPointF> positions;
        positions.reserve(advances.size());
        QPointF pen;
        for (const QPointF& a : advances) {
            positions.append(pen);
            pen += a;
        }
        run.setRawFont(rawFont_);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        run.setBoundingRect(
            QRectF(0, -rawFont_.ascent(), pen.x(), rawFont_.ascent() + rawFont_.descent()));
        return run;
    }
    QFont rawFontFor_;
    QRawFont rawFont_;
};

// A read-only number shown as a bar between the control's minimum and
// maximum (0 to 100 without them), with the percentage done as its text.
class ProgressAdapter final : public ControlAdapter {
public:
    ProgressAdapter(int panel, const CtrlDesc& d)
        : ControlAdapter(panel, d), bar_(new PlainProgressBar)
    {
        bar_->setRange(0, kSteps);
        bar_->setTextVisible(true);
        bar_->setFormat(QStringLiteral("%p %"));
        bar_->setMinimumWidth(kMinNumberWidth * 2);
        bar_->setFocusPolicy(Qt::NoFocus);
    }
    QWidget* widget() const override { return bar_; }

protected:
    void show_value(const Control& c) override
    {
        const double lo = c.min.value_or(0.0);
        const double hi = c.max.value_or(100.0);
        double part = hi > lo ? (c.number - lo) / (hi - lo) : 0.0;
        part = std::clamp(std::isfinite(part) ? part : 0.0, 0.0, 1.0);
        const int steps = static_cast<int>(std::lround(part * kSteps));
        if (bar_->value() != steps) bar_->setValue(steps);
    }

private:
    static constexpr int kSteps = 100;  // percent, as its text and its accessible value say
    QProgressBar* bar_;
};

class LabelAdapter final : public ControlAdapter {
public:
    LabelAdapter(int panel, const CtrlDesc& d) : ControlAdapter(panel, d), text_(new QLabel)
    {
        text_->setTextFormat(Qt::PlainText);
        text_->setWordWrap(true);
        text_->setText(qs(d.label));
    }
    QWidget* widget() const override { return text_; }

protected:
    void show_value(const Control&) override {}

private:
    QLabel* text_;
};

}  // namespace

// ---------------------------------------------------------------------------

ControlAdapter::ControlAdapter(int panelHandle, const CtrlDesc& desc)
    : panel_(panelHandle), desc_(desc)
{
}

bool ControlAdapter::is_button() const
{
    return desc_.kind == CtrlKind::Button || desc_.kind == CtrlKind::Toggle;
}

bool ControlAdapter::takes_label() const { return !is_button() && desc_.kind != CtrlKind::Label; }

void ControlAdapter::show(const Control& control)
{
    QWidget* w = widget();
    {
        const QSignalBlocker block(w);
        show_value(control);
    }
    w->setEnabled(!control.dimmed);
    if (label_) label_->setEnabled(!control.dimmed);
    // A widget without a parent would become a window of its own.
    if (w->parentWidget()) w->setHidden(!control.visible);
    if (label_ && label_->parentWidget()) label_->setHidden(!control.visible);
}

const Control* ControlAdapter::model() const
{
    Panel* p = Toolkit::instance().panel(panel_);
    return p ? p->control(desc_.id) : nullptr;
}

void ControlAdapter::resync()
{
    if (const Control* c = model()) show(*c);
}

void ControlAdapter::post(int event) const
{
    Toolkit::instance().post_event(panel_, desc_.id, event);
}

void ControlAdapter::commit_number(double value)
{
    if (Toolkit::instance().operator_set_number(panel_, desc_.id, value) >= 0) {
        post(EVENT_VAL_CHANGED);
        post(EVENT_COMMIT);
    }
    resync();
}

void ControlAdapter::commit_text(const std::string& value)
{
    if (Toolkit::instance().operator_set_text(panel_, desc_.id, value) >= 0) {
        post(EVENT_VAL_CHANGED);
        post(EVENT_COMMIT);
    }
    resync();
}

void ControlAdapter::commit_index(int index)
{
    if (Toolkit::instance().operator_set_index(panel_, desc_.id, index) >= 0) {
        post(EVENT_VAL_CHANGED);
        post(EVENT_COMMIT);
    }
    resync();
}

void install_accessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(choice_factory);
        install_panel_accessibility();
        return true;
    }();
    (void)installed;
}

QString literal_caption(const std::string& text)
{
    return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

std::unique_ptr<ControlAdapter> make_adapter(int panelHandle, const CtrlDesc& desc)
{
    switch (desc.kind) {
    case CtrlKind::Numeric: return std::make_unique<NumericAdapter>(panelHandle, desc);
    case CtrlKind::Text: return std::make_unique<TextAdapter>(panelHandle, desc);
    case CtrlKind::Ring: return std::make_unique<RingAdapter>(panelHandle, desc);
    case CtrlKind::List: return std::make_unique<ListAdapter>(panelHandle, desc);
    case CtrlKind::Switch: return std::make_unique<SwitchAdapter>(panelHandle, desc);
    case CtrlKind::Toggle: return std::make_unique<ToggleAdapter>(panelHandle, desc);
    case CtrlKind::Button: return std::make_unique<ButtonAdapter>(panelHandle, desc);
    case CtrlKind::Indicator: return std::make_unique<IndicatorAdapter>(panelHandle, desc);
    case CtrlKind::Progress: return std::make_unique<ProgressAdapter>(panelHandle, desc);
    case CtrlKind::Label: return std::make_unique<LabelAdapter>(panelHandle, desc);
    }
    return std::make_unique<LabelAdapter>(panelHandle, desc);
}

}  // namespace userint::qt
