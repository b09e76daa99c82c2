/*
 * Decides which buttons the dialog keys press and connects the keys to them. The choices are made
 * from the panel's description when install_panel_keys runs; a description changed later is not
 * read again. Alt letters become shortcuts of the buttons themselves, while Escape and Enter go
 * through an event filter on the window, which looks up the button's widget when the key arrives.
 */
#include "keys.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace userint::qt {

namespace {

const std::string kButtonRowGroup = "Buttons";

bool is_exit(const CtrlDesc& cd)
{
    // Searching backwards from position 0 can match only at the start: "exit_setup" passes,
    // "do_exit_" does not.
    return cd.kind == CtrlKind::Button && cd.callback.rfind("exit_", 0) == 0;
}

// Presses a button as a click does; nothing when it is dimmed or hidden.
void press(QWidget* w)
{
    // The cast gives null for a missing widget as well as for one that is no button, so callers
    // need not check.
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (button && button->isEnabled() && button->isVisible()) button->click();
}

// Sees the keys a panel's controls leave to their window.
class PanelKeys final : public QObject {
public:
    // The window is the filter's parent and deletes it. An id of 0 in `escape_` or `enter_` means
    // that key is left alone.
    PanelKeys(QWidget* window, const PanelDesc& desc, std::function<QWidget*(int)> widget)
        : QObject(window), window_(window), widget_(std::move(widget)),
          escape_(escape_control(desc)), enter_(enter_control(desc))
    {
        // Fields whose own callback acts on a commit (a table's step or
        // segment) keep Enter to themselves: it commits them and no more.
        for (const CtrlDesc& cd : desc.controls)
            if ((cd.kind == CtrlKind::Numeric || cd.kind == CtrlKind::Text) && cd.callback.empty())
                fields_.push_back(cd.id);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // A key pressed in a control reaches the window only if the control and the widgets
        // between them leave it unhandled.
        if (watched != window_ || e->type() != QEvent::KeyPress) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        // Enter on the number pad carries the keypad modifier, which is dropped so that it counts
        // as Enter. With Shift, Ctrl or Alt the key is passed on.
        const auto mods = k->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier) return false;
        if (k->key() == Qt::Key_Escape && escape_ != 0) {
            press(widget_(escape_));
            // The key is used up even when the button was dimmed and nothing was pressed, so the
            // window's own handling of Escape does not run.
            return true;
        }
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && enter_ != 0 &&
            in_field()) {
            // The field took its value already (a spin box or line edit
            // commits on Enter before handing the key on).
            press(widget_(enter_));
            return true;
        }
        return false;
    }

private:
    bool in_field() const
    {
        QWidget* focus = window_->focusWidget();
        if (!focus) return false;
        for (int id : fields_) {
            QWidget* w = widget_(id);
            // The focus may be on a widget inside the field, so descendants count too.
            if (w && (w == focus || w->isAncestorOf(focus))) return true;
        }
        return false;
    }

    QWidget* window_;
    std::function<QWidget*(int)> widget_;
    int escape_;
    int enter_;
    std::vector<int> fields_;
};

}  // namespace

// The first match in the description's order wins. As 0 stands for none, a control's id must not
// be 0.
int escape_control(const PanelDesc& desc)
{
    for (const CtrlDesc& cd : desc.controls)
        if (is_exit(cd)) return cd.id;
    return 0;
}

int enter_control(const PanelDesc& desc)
{
    for (const CtrlDesc& cd : desc.controls)
        if (cd.kind == CtrlKind::Button && cd.group == kButtonRowGroup && !is_exit(cd))
            return cd.id;
    return 0;
}

// Captions are served in order and a letter once taken stays taken. With "Save" and "Send" in the
// button row and "Set" elsewhere, Save gets S. Send finds its initial taken and gets E, and Set,
// with S and E both gone, gets T.
std::vector<std::pair<int, char>> button_mnemonics(const PanelDesc& desc)
{
    std::vector<const CtrlDesc*> order;
    for (bool row : {true, false})
        for (const CtrlDesc& cd : desc.controls)
            if (cd.kind == CtrlKind::Button && (cd.group == kButtonRowGroup) == row)
                order.push_back(&cd);
    std::set<char> used;
    std::vector<std::pair<int, char>> keys;
    for (const CtrlDesc* cd : order) {
        const std::string& s = cd->label;
        // Gives the upper case letter or digit at `i`, or '\0' for anything else, which is never
        // chosen. The casts matter because isalnum and toupper are undefined for negative char
        // values.
        auto letter = [&](std::size_t i) {
            return std::isalnum(static_cast<unsigned char>(s[i]))
                       ? static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])))
                       : '\0';
        };
        char chosen = 0;
        for (bool initials : {true, false}) {
            for (std::size_t i = 0; i < s.size() && !chosen; ++i) {
                const char c = letter(i);
                // A word starts at the caption's beginning or after anything not alphanumeric, so
                // "Auto-scale" has the initials A and S.
                const bool initial = i == 0 || !std::isalnum(static_cast<unsigned char>(s[i - 1]));
                if (c && (!initials || initial) && !used.count(c)) chosen = c;
            }
            if (chosen) break;
        }
        if (!chosen) continue;
        used.insert(chosen);
        keys.emplace_back(cd->id, chosen);
    }
    return keys;
}

// For "R&D" with `at` 2 the result is "R&&&D": the first two signs draw one '&', the third
// underlines the D. An `at` of -1 underlines nothing.
QString underlined_caption(const QString& caption, int at)
{
    QString shown;
    for (int i = 0; i < caption.size(); ++i) {
        if (i == at) shown += QLatin1Char('&');
        shown += caption[i];
        if (caption[i] == QLatin1Char('&')) shown += QLatin1Char('&');
    }
    return shown;
}

// Call this once per window: a second call would add another filter and append the key to each
// tooltip again.
void install_panel_keys(QWidget* window, const PanelDesc& desc,
                        std::function<QWidget*(int controlId)> widget)
{
    for (const auto& [id, letter] : button_mnemonics(desc)) {
        auto* button = qobject_cast<QAbstractButton*>(widget(id));
        if (!button) continue;
        // The letter underlined is the one chosen: the first initial that is
        // it, else its first place in the caption.
        const auto cd = std::find_if(desc.controls.begin(), desc.controls.end(),
                                     [id = id](const CtrlDesc& c) { return c.id == id; });
        // The letter was chosen by byte in the std::string, but the stored place must be an index
        // into the QString. Beyond ASCII the two can differ, so the place is searched for anew.
        const QString caption = QString::fromStdString(cd->label);
        int at = -1;
        for (int i = 0; i < caption.size() && at < 0; ++i)
            if (caption[i].toUpper() == QLatin1Char(letter) &&
                (i == 0 || !caption[i - 1].isLetterOrNumber()))
                at = i;
        // No word starts with the letter, so it came from inside one: E in "Send" gives 1.
        if (at < 0)
            at = static_cast<int>(caption.indexOf(QLatin1Char(letter), 0, Qt::CaseInsensitive));
        button->setProperty(kMnemonicProperty, at);
        // The caption keeps its '&' literal, so the key is given as a
        // shortcut of its own (set after the text: setText resets it).
        const QKeySequence keys(QStringLiteral("Alt+") + QChar::fromLatin1(letter));
        button->setShortcut(keys);
        const QString hint = keys.toString(QKeySequence::NativeText);
        button->setToolTip(button->toolTip().isEmpty() ? hint
                                                       : button->toolTip() + QStringLiteral(" (") +
                                                             hint + QStringLiteral(")"));
    }
    const bool quits =
        std::any_of(desc.controls.begin(), desc.controls.end(), [](const CtrlDesc& cd) {
            return cd.kind == CtrlKind::Button && cd.callback == "quit";
        });
    // Both conditions count: a panel that has an exit button keeps its lists unmarked even if
    // another button quits.
    if (quits && escape_control(desc) == 0)
        for (const CtrlDesc& cd : desc.controls)
            if (cd.kind == CtrlKind::List)
                if (QWidget* w = widget(cd.id)) w->setProperty(kBrowsedListProperty, true);
    // This comes last because it moves `widget` away, which the steps above still call.
    new PanelKeys(window, desc, std::move(widget));
}

}  // namespace userint::qt
