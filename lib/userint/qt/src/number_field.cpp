#include "number_field.h"

#include "fit.h"
#include "quantity.h"

#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>

namespace userint::qt {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Whether `v` is a multiple of the field's step of resolution, allowing for
// the binary representation of what was typed.
bool within_resolution(double v, int decimals)
{
    const double scaled = v * std::pow(10.0, decimals);
    if (std::abs(scaled) > 1e15) return true;
    return std::abs(scaled - std::round(scaled)) <= 1e-6 * std::max(1.0, std::abs(scaled));
}

// What is wrong with a typed text, or nothing when it is a value of the field.
enum class Fault { None, NotANumber, TooFine, OutOfRange };

// What every numeric field does once its text is set by other than a
// keystroke (the spin box sets it with the editor's signals blocked).
class MarkedField {
public:
    virtual ~MarkedField() = default;
    virtual void show_state() = 0;
    virtual QString range_text() const = 0;
};

template <class Base, class T>
class QuantityField final : public Base, public MarkedField {
public:
    QuantityField(NumberFieldSpec spec, std::function<void(double)> commit)
        : spec_(std::move(spec)), commit_(std::move(commit))
    {
        this->setKeyboardTracking(false);
        this->setAccelerated(true);
        this->setSingleStep(static_cast<T>(spec_.step > 0 ? spec_.step : 1));
        if constexpr (std::is_same_v<T, double>)
            this->setDecimals(spec_.whole ? 0 : spec_.decimals);
        QObject::connect(this->lineEdit(), &QLineEdit::textChanged, this, [this] { show_state(); });
        QObject::connect(this, &QAbstractSpinBox::editingFinished, this, [this] { show_state(); });
        QObject::connect(this, &Base::valueChanged, this, [this](T v) {
            show_state();
            commit_(static_cast<double>(v));
        });
    }

    QValidator::State validate(QString& text, int&) const override
    {
        return fault(text) == Fault::None ? QValidator::Acceptable : QValidator::Intermediate;
    }

    // Called when the operator leaves the field (or steps it) with text that
    // is not a value of the field: the nearest limit for a number outside
    // the range, else the value held stays.  Either is said.
    void fixup(QString& text) const override
    {
        const auto v = parse(text);
        QString said;
        if (v && fault(text) == Fault::OutOfRange) {
            const double lo = static_cast<double>(this->minimum());
            const double hi = static_cast<double>(this->maximum());
            const double taken = std::clamp(*v, lo, hi);
            said = spec_.caption + QStringLiteral(": ") + text.trimmed() +
                   QStringLiteral(" is outside ") + range_text() + QStringLiteral("; ") +
                   shown(taken) + QStringLiteral(" taken");
            text = shown(taken);
        } else {
            said = spec_.caption + QStringLiteral(": \"") + text.trimmed() + QStringLiteral("\" ") +
                   (v ? QStringLiteral("is finer than the field's resolution")
                      : QStringLiteral("is not a number")) +
                   QStringLiteral("; ") + shown(static_cast<double>(this->value())) +
                   QStringLiteral(" kept");
        }
        say_in_status_line(const_cast<QuantityField*>(this), said);
    }

    T valueFromText(const QString& text) const override
    {
        const auto v = parse(text);
        if (!v) return this->value();
        const double bounded = std::clamp(*v, static_cast<double>(this->minimum()),
                                          static_cast<double>(this->maximum()));
        if constexpr (std::is_same_v<T, int>)
            return static_cast<int>(std::lround(bounded));
        else
            return bounded;
    }

    QString textFromValue(T v) const override { return shown(static_cast<double>(v)); }

    // Sized for a plausible number rather than for its limits, so an
    // unbounded field does not stretch the panel.
    QSize sizeHint() const override { return capped(Base::sizeHint()); }
    QSize minimumSizeHint() const override { return capped(Base::minimumSizeHint()); }

protected:
    // Enter on a text that is no value of the field keeps it for correction
    // rather than taking a limit: nothing is committed and nothing applied.
    void keyPressEvent(QKeyEvent* e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
            fault(this->text()) != Fault::None) {
            say_in_status_line(this,
                               spec_.caption + QStringLiteral(": allowed ") + range_text() +
                                   (spec_.whole ? QStringLiteral(", whole numbers") : QString()));
            e->accept();
            return;
        }
        Base::keyPressEvent(e);
    }

private:
    QSize capped(QSize s) const
    {
        const int widest =
            this->fontMetrics().horizontalAdvance(QString(18, QLatin1Char('0'))) + 40;
        s.setWidth(std::min(s.width(), widest));
        return s;
    }

    std::optional<double> parse(const QString& text) const
    {
        return parse_quantity(text.toStdString(), spec_.unit);
    }

    Fault fault(const QString& text) const
    {
        const auto v = parse(text);
        if (!v) return Fault::NotANumber;
        if (!within_resolution(*v, spec_.whole ? 0 : spec_.decimals)) return Fault::TooFine;
        if (*v < static_cast<double>(this->minimum()) || *v > static_cast<double>(this->maximum()))
            return Fault::OutOfRange;
        return Fault::None;
    }

    QString shown(double v) const
    {
        return qs(format_quantity(v, spec_.unit, spec_.whole ? 0 : spec_.decimals));
    }

public:
    QString range_text() const override
    {
        return qs(format_range(static_cast<double>(this->minimum()),
                               static_cast<double>(this->maximum()), spec_.unit,
                               spec_.whole ? 0 : spec_.decimals));
    }

public:
    // An entry that is no value of the field is marked, and its tooltip
    // says what is allowed.
    void show_state() override
    {
        const bool bad = fault(this->text()) != Fault::None;
        if (bad == marked_) return;
        marked_ = bad;
        QPalette p = this->palette();
        if (bad) {
            normal_ = p;
            p.setColor(QPalette::Base, QColor(0xFF, 0xDD, 0xDD));
            p.setColor(QPalette::Text, QColor(0x99, 0x00, 0x00));
            this->setPalette(p);
            this->setToolTip(QStringLiteral("Allowed: ") + range_text());
        } else {
            this->setPalette(normal_);
            this->setToolTip(QString());
        }
    }

private:
    NumberFieldSpec spec_;
    std::function<void(double)> commit_;
    bool marked_ = false;
    QPalette normal_;
};

constexpr int kMinNumberWidth = 110;

}  // namespace

QAbstractSpinBox* make_number_field(const NumberFieldSpec& spec, bool fitsInt,
                                    std::function<void(double)> commit)
{
    QAbstractSpinBox* field = nullptr;
    if (spec.whole && fitsInt)
        field = new QuantityField<QSpinBox, int>(spec, std::move(commit));
    else
        field = new QuantityField<QDoubleSpinBox, double>(spec, std::move(commit));
    field->setMinimumWidth(kMinNumberWidth);
    return field;
}

void show_number(QAbstractSpinBox* field, double lo, double hi, double value)
{
    // The program's own value is no operator input.
    const QSignalBlocker quiet(field);
    const double v = std::clamp(value, lo, hi);
    if (auto* ints = qobject_cast<QSpinBox*>(field)) {
        ints->setRange(static_cast<int>(std::ceil(lo)), static_cast<int>(std::floor(hi)));
        ints->setValue(static_cast<int>(std::lround(v)));
    } else if (auto* doubles = qobject_cast<QDoubleSpinBox*>(field)) {
        doubles->setRange(lo, hi);
        doubles->setValue(v);
    }
    if (auto* marked = dynamic_cast<MarkedField*>(field)) {
        marked->show_state();
        // What a screen reader says after the name: the values it takes.
        const QString range = marked->range_text();
        if (field->accessibleDescription() != range) field->setAccessibleDescription(range);
    }
}

void say_in_status_line(QWidget* w, const QString& text)
{
    if (!w) return;
    auto* line = w->window()->findChild<QLabel*>(QString::fromLatin1(kStatusLineName));
    if (!line || line->text() == text) return;
    line->setText(text);
    // Once the layout has taken in the new text's lines.
    QTimer::singleShot(0, line, [window = QPointer<QWidget>(w->window())] {
        if (window) grow_to_layout(window);
    });
}

}  // namespace userint::qt
