/*
 * Builds what the forms share: labels that can break inside a word, captioned inputs, drop-downs
 * selected by value, the ordered checks of a save and fields that react to a tap. The checks are
 * kept as closures and run only when firstFailure is called. Taps are caught by an event filter
 * that onTap installs; pickerField builds on it, and the filter belongs to its field and goes with
 * it.
 */
#include "widgets/form_checks.h"
#include "widgets/form_kit.h"
#include "widgets/labelled_field.h"
#include "widgets/plain_controls.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <cmath>
#include <QVBoxLayout>

namespace FormKit {

namespace {

// A label laid out by QTextLayout, which may break a word that does not fit its width.
class LabelQuebraQualquer : public QLabel
{
public:
    LabelQuebraQualquer(const QString &text, QWidget *parent, QTextOption::WrapMode mode) : QLabel(text, parent), _mode(mode) {}
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Rounded up, so that a text 40.2 pixels high asks for 41 and its last line is not cut;
        // never less than one line of the font.
        return qMax(fontMetrics().height(), int(std::ceil(layOut(width, nullptr))));
    }
    QSize sizeHint() const override { return QSize(80, heightForWidth(width() > 0 ? width() : 240)); }
    QSize minimumSizeHint() const override { return QSize(20, fontMetrics().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        layOut(contentsRect().width(), &p);
    }

private:
    // Lays the text out in lines of this width, draws them when given a painter; the height.
    qreal layOut(int width, QPainter *p) const
    {
        QTextLayout layout(text(), font());
        QTextOption option;
        option.setWrapMode(_mode);
        layout.setTextOption(option);
        qreal y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(qMax(1, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        if (p)
            layout.draw(p, contentsRect().topLeft());
        return y;
    }

    QTextOption::WrapMode _mode;
};

} // namespace

QLabel *plainLabel(const QString &text, QWidget *parent, const LabelOptions &options)
{
    QLabel *label = nullptr;
    // wrapEveryCharacter wins when both options are set: it breaks at any character, while
    // wrapAnywhere prefers word boundaries and splits a word only when it does not fit.
    if (options.wrapEveryCharacter)
        label = new LabelQuebraQualquer(text, parent, QTextOption::WrapAnywhere);
    else if (options.wrapAnywhere)
        label = new LabelQuebraQualquer(text, parent, QTextOption::WrapAtWordBoundaryOrAnywhere);
    else
        label = new QLabel(text, parent);
    // Characters that look like markup are shown as typed instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    if (!options.objectName.isEmpty())
        label->setObjectName(options.objectName);
    label->setWordWrap(options.wordWrap);
    if (options.selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (options.bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

LabelledField::LabelledField(const QString &label, QWidget *input, QWidget *parent, int spacing)
    : QWidget(parent), _input(input)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    _caption = new QLabel(label, this);
    _caption->setObjectName(QStringLiteral("caption"));
    _caption->setBuddy(input);
    layout->addWidget(_caption);
    // The field takes the input over from whatever parent it had and deletes it with itself.
    input->setParent(this);
    input->setAccessibleName(label);
    layout->addWidget(input);
}

void prepareIconButton(QAbstractButton *button, const QIcon &icon, const QString &name, int iconSize)
{
    button->setIcon(icon);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setCursor(Qt::PointingHandCursor);
}

QToolButton *cardButton(const QIcon &icon, const QString &name, const QString &objectName, QWidget *parent)
{
    auto *b = iconButton(icon, name, parent, 20);
    b->setObjectName(objectName);
    b->setFixedSize(32, 32);
    return b;
}

QString cardStyle(const QString &cardName, int labelPixelSize)
{
    const QString frame = QStringLiteral(" QFrame#") + cardName;
    // The rule names the frame because a QLabel is a QFrame too: a plain QFrame selector would
    // draw the border around the labels in the card as well.
    QString sheet = frame + QStringLiteral(" { border: 1px solid #CAC4D0; border-radius: 12px; background: palette(base); }");
    if (labelPixelSize > 0)
        sheet += frame + QStringLiteral(" QLabel { font-size: %1px; }").arg(labelPixelSize);
    return sheet;
}

void matchFields(QComboBox *combo, int minimumHeight, int pixelSize)
{
    combo->setMinimumHeight(minimumHeight);
    QFont font = combo->font();
    font.setPixelSize(pixelSize);
    combo->setFont(font);
}

// Types are compared before values because QVariant converts when it compares. A changed selection
// emits the drop-down's index signals from here; fill and showBranchPage block them around this
// call.
void selectValue(QComboBox *combo, const QVariant &value)
{
    int index = -1;
    if (value.isValid())
        for (int i = 0; i < combo->count(); ++i)
            if (const QVariant data = combo->itemData(i); data.metaType() == value.metaType() && data == value) {
                index = i;
                break;
            }
    combo->setCurrentIndex(index);
}

Checks &Checks::require(std::function<bool()> holds, QString failureText)
{
    // Wraps the yes-or-no test in the form that add takes, so firstFailure has one list to run.
    // Whatever `holds` captured by reference must live until that run.
    _checks.append([holds = std::move(holds), text = std::move(failureText)]() -> std::optional<QString> {
        if (holds())
            return std::nullopt;
        return text;
    });
    return *this;
}

Checks &Checks::add(Check check)
{
    _checks.append(std::move(check));
    return *this;
}

std::optional<QString> Checks::firstFailure() const
{
    // A failure with an empty text still counts: the optional is tested for having a value, not
    // for what it holds. Each call runs the checks anew.
    for (const auto &check : _checks)
        if (auto failure = check())
            return failure;
    return std::nullopt;
}

namespace {

class AoTocar : public QObject
{
public:
    AoTocar(QWidget *field, std::function<void()> tapped) : QObject(field), _tapped(std::move(tapped))
    {
        field->installEventFilter(this);
        field->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A field that is off takes no tap: the filter sees its mouse events all the same.
        if (const auto *field = qobject_cast<const QWidget *>(watched); field && !field->isEnabled())
            return false;
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            _tapped();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                _tapped();
                // The key stops here, so that Enter does not go on to a dialog and press its
                // default button. Mouse releases are passed on to the field.
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> _tapped;
};

} // namespace

// Meant to be called once per field. Each call adds a filter: after two calls a click runs both
// callbacks, but a key runs only the later one, which consumes it.
void onTap(QWidget *field, std::function<void()> tapped) { new AoTocar(field, std::move(tapped)); }

QLineEdit *pickerField(const QString &objectName, QWidget *parent, std::function<void()> tapped)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setReadOnly(true);
    if (tapped)
        onTap(field, std::move(tapped));
    return field;
}

} // namespace FormKit
