#include "widgets/accessibility.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QValidator>
#include <QWindow>
#include <optional>
#include <utility>

namespace Accessibility {

namespace {

bool secret(const QLineEdit *edit) { return edit->echoMode() != QLineEdit::Normal; }

// What stands for `text` of a secret field: one "*" for each character, nothing when the
// field echoes nothing.
QString masked(const QLineEdit *edit, const QString &text)
{
    return edit->echoMode() == QLineEdit::NoEcho ? QString() : QString(text.size(), u'*');
}

struct Piece
{
    int start;
    int end;
};

// The piece of a text of `length` that holds `offset`; the end of the text belongs to the last
// piece, except for characters (there is no character at the end).
std::optional<Piece> pieceAt(const QList<int> &edges, int offset, int length, QAccessible::TextBoundaryType boundary)
{
    if (length == 0)
        return std::nullopt;
    if (offset >= length) {
        if (boundary == QAccessible::CharBoundary)
            return std::nullopt;
        offset = length - 1;
    }
    for (qsizetype i = edges.size() - 2; i >= 0; --i)
        if (edges.at(i) <= offset)
            return Piece{edges.at(i), edges.at(i + 1)};
    return std::nullopt;
}

enum class Which { before, at, after };

// A text query answered from the pieces' edges alone: every loop is bounded by the text's
// length, whatever the offset.
QString query(const QString &text, bool whole, int cursor, int offset, QAccessible::TextBoundaryType boundary,
              int *startOffset, int *endOffset, Which which)
{
    const int length = int(text.size());
    if (offset == -2)
        offset = cursor;
    else if (offset == -1)
        offset = length;
    *startOffset = *endOffset = -1;
    if (offset < 0 || offset > length)
        return QString();

    const QList<int> edges = pieceEdges(text, boundary, whole);
    std::optional<Piece> piece = pieceAt(edges, offset, length, boundary);
    switch (which) {
    case Which::at:
        if (!piece) {
            *startOffset = *endOffset = offset;
            return QString();
        }
        break;
    case Which::before: {
        const int from = piece ? piece->start : length;
        piece = from > 0 ? pieceAt(edges, from - 1, length, boundary) : std::nullopt;
        if (!piece) {
            *startOffset = *endOffset = 0;
            return QString();
        }
        break;
    }
    case Which::after: {
        const int to = piece ? piece->end : length;
        piece = to < length ? pieceAt(edges, to, length, boundary) : std::nullopt;
        if (!piece) {
            *startOffset = *endOffset = length;
            return QString();
        }
        break;
    }
    }
    *startOffset = piece->start;
    *endOffset = piece->end;
    return text.mid(piece->start, piece->end - piece->start);
}

using Relations = QList<QPair<QAccessibleInterface *, QAccessible::Relation>>;

// A caption's text as a name: without its mnemonic marks ("&&" stands for "&"), the blanks at
// its ends and a closing ':'.
QString asName(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == u'&')
            text.remove(i, 1);
    text = text.trimmed();
    if (text.endsWith(u':'))
        text.chop(1);
    return text.trimmed();
}

// The relations of a field. A field with no caption of its own (a label whose buddy it is)
// is labelled by the caption beside it, a label of the same parent, that shows the field's
// name: readers that take a field's label from its relations (where am I) hear it too.
Relations withCaption(Relations relations, QWidget *field, QAccessible::Relation match)
{
    if (!(match & QAccessible::Label))
        return relations;
    for (const auto &relation : relations)
        if (relation.second & QAccessible::Label)
            return relations;
    QWidget *parent = field->parentWidget();
    const QString name = asName(field->accessibleName());
    if (!parent || name.isEmpty())
        return relations;
    const auto labels = parent->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    for (QLabel *label : labels) {
        if (label->isWindow() || label->isHidden() || asName(label->text()) != name)
            continue;
        if (QAccessibleInterface *caption = QAccessible::queryAccessibleInterface(label)) {
            relations.append({caption, QAccessible::Label});
            break;
        }
    }
    return relations;
}

// The text of a field whose text is a line edit's: a line edit, or a spin box's own line edit.
// Every query is answered from the pieces' edges (see query).
class LineText : public QAccessibleTextInterface, public QAccessibleEditableTextInterface
{
public:
    // The line edit that holds the text (a spin box always has one).
    virtual QLineEdit *lineEdit() const = 0;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !lineEdit()->hasSelectedText())
            return;
        *startOffset = lineEdit()->selectionStart();
        *endOffset = *startOffset + lineEdit()->selectionLength();
    }
    int selectionCount() const override { return lineEdit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            lineEdit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            lineEdit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return qMin(lineEdit()->cursorPosition(), characterCount()); }
    void setCursorPosition(int position) override { lineEdit()->setCursorPosition(position); }

    QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset)
            return QString();
        return shownText(lineEdit()).mid(startOffset, endOffset - startOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        return query(shownText(lineEdit()), secret(lineEdit()), cursorPosition(), offset, boundary, startOffset,
                     endOffset, Which::before);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        return query(shownText(lineEdit()), secret(lineEdit()), cursorPosition(), offset, boundary, startOffset,
                     endOffset, Which::after);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        return query(shownText(lineEdit()), secret(lineEdit()), cursorPosition(), offset, boundary, startOffset,
                     endOffset, Which::at);
    }
    int characterCount() const override { return int(shownText(lineEdit()).size()); }

    QRect characterRect(int offset) const override
    {
        // From the caret's place and the widths of what the field shows before it.
        const QLineEdit *edit = lineEdit();
        const QString shown = edit->displayText();
        if (offset < 0 || offset >= shown.size())
            return QRect();
        const QFontMetrics metrics(edit->font());
        const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int cursor = qBound(0, edit->cursorPosition(), int(shown.size()));
        const int origin = caret.x() - metrics.horizontalAdvance(shown.left(cursor));
        const QRect local(origin + metrics.horizontalAdvance(shown.left(offset)), caret.y(),
                          metrics.horizontalAdvance(shown.mid(offset, 1)), caret.height());
        return QRect(edit->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return qMin(lineEdit()->cursorPositionAt(lineEdit()->mapFromGlobal(point)), characterCount());
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        lineEdit()->setCursorPosition(endIndex);
        lineEdit()->setCursorPosition(startIndex);
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        // One run over the whole text: a reader that builds the value from the runs reads it
        // whole. A line edit has one look for all its text.
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

    // Editable text: edits as the user's own, so masks, validators and undo apply.
    void deleteText(int startOffset, int endOffset) override
    {
        if (lineEdit()->isReadOnly() || endOffset <= startOffset)
            return;
        lineEdit()->setSelection(startOffset, endOffset - startOffset);
        lineEdit()->del();
    }
    void insertText(int offset, const QString &text) override
    {
        if (lineEdit()->isReadOnly())
            return;
        lineEdit()->setCursorPosition(offset);
        lineEdit()->insert(text);
    }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        if (lineEdit()->isReadOnly())
            return;
        lineEdit()->setSelection(startOffset, endOffset - startOffset);
        lineEdit()->insert(text);
    }
};

// A line edit as assistive technology sees it. It answers what the toolkit's own interface
// answers (role, states, name, value, description, selection, cursor, editing), with the
// differences told in the header.
class LineEditAccessible : public QAccessibleWidget, public LineText
{
public:
    explicit LineEditAccessible(QLineEdit *edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    QLineEdit *lineEdit() const override { return static_cast<QLineEdit *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        if (lineEdit()->isReadOnly())
            s.readOnly = true;
        if (secret(lineEdit()))
            s.passwordEdit = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        QString str;
        if (t == QAccessible::Value)
            str = shownText(lineEdit());
        if (str.isEmpty())
            str = QAccessibleWidget::text(t);
        // The placeholder stands for the text only while there is none: a filled field is
        // read with its value, not with the hint of what to type.
        if (str.isEmpty() && t == QAccessible::Description && lineEdit()->text().isEmpty())
            str = lineEdit()->placeholderText();
        return str;
    }
    using LineText::text;

    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        if (lineEdit()->isReadOnly())
            return;
        QString value = text;
        int position = 0;
        if (const QValidator *validator = lineEdit()->validator();
            validator && validator->validate(value, position) != QValidator::Acceptable)
            return;
        lineEdit()->setText(value);
    }

    Relations relations(QAccessible::Relation match) const override
    {
        return withCaption(QAccessibleWidget::relations(match), widget(), match);
    }
};

// A date or time field as a number, for assistive technology: the toolkit gives it no value
// (0 for the value, the bounds and the step), and a reader that drops a value change equal to
// the last value it spoke then hears only the first change of any such field. A date alone is
// counted in days (its Julian day), a time alone in seconds since midnight, a date with its time
// in seconds since the epoch; the step is the smallest section shown. Readers speak the field's
// text, as it shows; the number only tells them that it changed.
namespace moment {

enum class Unit { days, secondsOfDay, seconds };

Unit unitOf(const QDateTimeEdit *edit)
{
    const QDateTimeEdit::Sections shown = edit->displayedSections();
    const bool date = shown & QDateTimeEdit::DateSections_Mask;
    const bool time = shown & QDateTimeEdit::TimeSections_Mask;
    if (date && !time)
        return Unit::days;
    if (time && !date)
        return Unit::secondsOfDay;
    return Unit::seconds;
}

QVariant asNumber(const QDateTimeEdit *edit, const QDateTime &when)
{
    switch (unitOf(edit)) {
    case Unit::days:
        return double(when.date().toJulianDay());
    case Unit::secondsOfDay:
        return double(when.time().msecsSinceStartOfDay() / 1000);
    case Unit::seconds:
        return double(when.toSecsSinceEpoch());
    }
    return QVariant();
}

QDateTime fromNumber(const QDateTimeEdit *edit, double number)
{
    const qint64 whole = qRound64(number);
    QDateTime when = edit->dateTime();
    switch (unitOf(edit)) {
    case Unit::days:
        when.setDate(QDate::fromJulianDay(whole));
        break;
    case Unit::secondsOfDay:
        when.setTime(QTime(0, 0).addSecs(int(qBound(qint64(0), whole, qint64(86399)))));
        break;
    case Unit::seconds:
        when = QDateTime::fromSecsSinceEpoch(whole, when.timeSpec(), when.offsetFromUtc());
        break;
    }
    return when;
}

QVariant step(const QDateTimeEdit *edit)
{
    if (unitOf(edit) == Unit::days)
        return 1.0;
    const QDateTimeEdit::Sections shown = edit->displayedSections();
    if (shown & (QDateTimeEdit::SecondSection | QDateTimeEdit::MSecSection))
        return 1.0;
    if (shown & QDateTimeEdit::MinuteSection)
        return 60.0;
    if (shown & QDateTimeEdit::HourSection)
        return 3600.0;
    return 86400.0; // a date with a time of which no section is shown
}

} // namespace moment

// A spin box (a date, a time, a number) as the toolkit presents it: a spin box with a value
// and the text of its own line edit, no children. Its text queries are the line edit's.
class SpinBoxAccessible : public QAccessibleWidget, public QAccessibleValueInterface, public LineText
{
public:
    explicit SpinBoxAccessible(QAbstractSpinBox *box) : QAccessibleWidget(box, QAccessible::SpinBox)
    {
        if (qobject_cast<QSpinBox *>(box))
            addControllingSignal(QStringLiteral("valueChanged(int)"));
        else if (qobject_cast<QDoubleSpinBox *>(box))
            addControllingSignal(QStringLiteral("valueChanged(double)"));
    }

    QAbstractSpinBox *spinBox() const { return static_cast<QAbstractSpinBox *>(widget()); }
    QLineEdit *lineEdit() const override
    {
        return spinBox()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    }

    bool isValid() const override { return QAccessibleWidget::isValid() && lineEdit(); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Value)
            return QAccessibleWidget::text(t);
        // A number without its prefix or suffix, any other value as it shows.
        if (const auto *number = qobject_cast<const QDoubleSpinBox *>(spinBox()))
            return number->textFromValue(number->value());
        return spinBox()->text();
    }
    using LineText::text;

    Relations relations(QAccessible::Relation match) const override
    {
        return withCaption(QAccessibleWidget::relations(match), widget(), match);
    }

    // Value: the box's own value, bounds and step where it has them; a date or a time as a
    // number (see moment).
    QVariant currentValue() const override
    {
        if (const auto *edit = qobject_cast<const QDateTimeEdit *>(spinBox()))
            return moment::asNumber(edit, edit->dateTime());
        return property("value");
    }
    void setCurrentValue(const QVariant &value) override
    {
        if (auto *edit = qobject_cast<QDateTimeEdit *>(spinBox())) {
            if (!edit->isReadOnly() && value.canConvert<double>())
                edit->setDateTime(moment::fromNumber(edit, value.toDouble()));
            return;
        }
        if (spinBox()->metaObject()->indexOfProperty("value") >= 0)
            spinBox()->setProperty("value", value);
    }
    QVariant maximumValue() const override
    {
        if (const auto *edit = qobject_cast<const QDateTimeEdit *>(spinBox()))
            return moment::asNumber(edit, edit->maximumDateTime());
        return property("maximum");
    }
    QVariant minimumValue() const override
    {
        if (const auto *edit = qobject_cast<const QDateTimeEdit *>(spinBox()))
            return moment::asNumber(edit, edit->minimumDateTime());
        return property("minimum");
    }
    QVariant minimumStepSize() const override
    {
        if (const auto *edit = qobject_cast<const QDateTimeEdit *>(spinBox()))
            return moment::step(edit);
        return property("singleStep");
    }

private:
    QVariant property(const char *name) const
    {
        return spinBox()->metaObject()->indexOfProperty(name) >= 0 ? spinBox()->property(name) : QVariant();
    }
};

// A drop-down as the toolkit presents it (its list, an editable one's line edit, the action that
// opens the list, the shown choice as its name on Linux, where readers read the choice from the
// name and the label from the relations), and a drop-down that is not editable also as a
// read-only text: its current value.
class ComboBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ComboBoxAccessible(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox), _told(value()) {}

    QComboBox *comboBox() const { return static_cast<QComboBox *>(widget()); }

    // What the drop-down shows: the chosen entry's text, an editable one's typed text.
    QString value() const { return comboBox()->isEditable() ? comboBox()->lineEdit()->text() : comboBox()->currentText(); }

    // Takes `now` as what assistive technology was told the drop-down shows; the text told before.
    QString tell(const QString &now) { return std::exchange(_told, now); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // An editable drop-down's text is its line edit's.
        if (type == QAccessible::TextInterface && !comboBox()->isEditable())
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return comboBox()->isEditable() ? 2 : 1; }
    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(comboBox()->view());
        if (index == 1 && comboBox()->isEditable())
            return QAccessible::queryAccessibleInterface(comboBox()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == comboBox()->view())
            return 0;
        if (comboBox()->isEditable() && child->object() == comboBox()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (!comboBox()->isEditable())
            return nullptr;
        const QLineEdit *edit = comboBox()->lineEdit();
        return QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y) ? child(1) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        // An editable drop-down keeps the focus for its line edit: the line edit is its focus child.
        return comboBox()->isEditable() ? child(1) : nullptr;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = comboBox()->view()->isVisible();
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        QString str;
        if (t == QAccessible::Value) {
            str = value();
        } else if (t == QAccessible::Name) {
#ifdef Q_OS_UNIX
            str = value();
#endif
        } else if (t == QAccessible::Accelerator) {
            str = QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
        }
        if (str.isEmpty())
            str = QAccessibleWidget::text(t);
        return str;
    }

    Relations relations(QAccessible::Relation match) const override
    {
        return withCaption(QAccessibleWidget::relations(match), widget(), match);
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    QString localizedActionDescription(const QString &name) const override
    {
        if (name == showMenuAction() || name == pressAction())
            return QComboBox::tr("Open the combo box selection popup");
        return QString();
    }
    void doAction(const QString &name) override
    {
        if (name != showMenuAction() && name != pressAction())
            return;
        if (comboBox()->view()->isVisible())
            comboBox()->hidePopup();
        else
            comboBox()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    // Text: the value, read-only, without caret, chosen whole: the value is the selection (a
    // reader speaks a new text that is also the selection, and nothing else of a drop-down's
    // text changes).
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && selectionCount() == 1)
            *endOffset = characterCount();
    }
    int selectionCount() const override { return value().isEmpty() ? 0 : 1; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset)
            return QString();
        return value().mid(startOffset, endOffset - startOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        return query(value(), false, 0, offset, boundary, startOffset, endOffset, Which::before);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        return query(value(), false, 0, offset, boundary, startOffset, endOffset, Which::after);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        return query(value(), false, 0, offset, boundary, startOffset, endOffset, Which::at);
    }
    int characterCount() const override { return int(value().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    QString _told;
};

// A stack of pages (a screen's pages, a tab widget's pages) as a plain pane that holds its
// page on show. The toolkit presents it as a layered pane, a role that readers speak as they
// enter it: every change of screen said "layered pane" once for each stack around the field
// reached, before the field's own name. An unnamed pane is layout to a reader, and unspoken.
class StackAccessible : public QAccessibleWidget
{
public:
    explicit StackAccessible(QStackedWidget *stack) : QAccessibleWidget(stack, QAccessible::Pane) {}

    QStackedWidget *stack() const { return static_cast<QStackedWidget *>(widget()); }

    // Only the page on show is a child: the hidden ones are not there to a reader.
    int childCount() const override { return stack()->currentWidget() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        QWidget *page = stack()->currentWidget();
        return index == 0 && page ? QAccessible::queryAccessibleInterface(page) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && stack()->currentWidget() && child->object() == stack()->currentWidget() ? 0 : -1;
    }
};

// A plain frame as the toolkit presents it (a border, which readers name "frame"), but a line
// drawn across a screen as a separator: a review of the screen read "frame" where a divider
// lies. The shape is read as it is asked for, since it is set after the frame is made.
class FrameAccessible : public QAccessibleWidget
{
public:
    explicit FrameAccessible(QFrame *frame) : QAccessibleWidget(frame, QAccessible::Border) {}

    QAccessible::Role role() const override
    {
        const auto shape = static_cast<QFrame *>(widget())->frameShape();
        return shape == QFrame::HLine || shape == QFrame::VLine ? QAccessible::Separator : QAccessible::Border;
    }
};

QAccessibleInterface *fieldFactory(const QString &className, QObject *object)
{
    // Asked first with the object's own class: a field of any of these kinds gets its interface.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (auto *edit = qobject_cast<QLineEdit *>(object))
        return new LineEditAccessible(edit);
    if (auto *box = qobject_cast<QAbstractSpinBox *>(object))
        return new SpinBoxAccessible(box);
    if (auto *combo = qobject_cast<QComboBox *>(object))
        return new ComboBoxAccessible(combo);
    if (auto *stack = qobject_cast<QStackedWidget *>(object))
        return new StackAccessible(stack);
    if (className == QLatin1String("QFrame"))
        return new FrameAccessible(static_cast<QFrame *>(object));
    return nullptr;
}

QAccessible::UpdateHandler nextHandler = nullptr;

void filterEvent(QAccessibleEvent *event);

void forward(QAccessibleEvent *event)
{
    if (nextHandler) {
        nextHandler(event);
        return;
    }
    // On to the platform's bridge, through the toolkit's own dispatch without this filter. The
    // dispatch applies a table's model change to the table's interface before anything else:
    // it has been applied already, so the bridge is told of it as a change of data, which that
    // step leaves alone.
    std::optional<QAccessibleTableModelChangeEvent> tableChange;
    if (event->type() == QAccessible::TableModelChanged) {
        const auto *change = static_cast<QAccessibleTableModelChangeEvent *>(event);
        tableChange.emplace(event->object(), QAccessibleTableModelChangeEvent::DataChanged);
        tableChange->setChild(change->child());
        tableChange->setFirstRow(change->firstRow());
        tableChange->setLastRow(change->lastRow());
        tableChange->setFirstColumn(change->firstColumn());
        tableChange->setLastColumn(change->lastColumn());
        event = &*tableChange;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&filterEvent);
}

// A drop-down's new value told, once the changes of a turn are over (see changedChoices): as
// the toolkit's value event (which the Linux bridge turns into a change of name and of
// selection, both unheard) and as the change of its text: the new value inserted at the start,
// then the value before removed after it. A reader speaks the insertion, the new value and the
// selection alike; told as one replacement, the removal of what was selected comes first and
// is spoken as "selection deleted" instead.
void tellValue(QComboBox *combo)
{
    auto *shown = dynamic_cast<ComboBoxAccessible *>(QAccessible::queryAccessibleInterface(combo));
    if (!shown)
        return;
    const QString now = shown->value();
    const QString before = shown->tell(now);
    if (before == now)
        return;
    QAccessibleValueChangeEvent value(combo, now);
    forward(&value);
    if (!now.isEmpty()) {
        QAccessibleTextInsertEvent inserted(combo, 0, now);
        forward(&inserted);
    }
    if (!before.isEmpty()) {
        QAccessibleTextRemoveEvent removed(combo, int(now.size()), before);
        forward(&removed);
    }
}

// A date or time field's new value told with its text as the field shows it, in place of the
// toolkit's date and time, which a bridge cannot give as a value (UI Automation raises a text
// value as the field's new value; AT-SPI asks the value interface, which counts it: see moment).
bool tellMoment(QAccessibleEvent *event)
{
    auto *edit = event->type() == QAccessible::ValueChanged ? qobject_cast<QDateTimeEdit *>(event->object()) : nullptr;
    if (!edit)
        return false;
    QAccessibleValueChangeEvent shown(edit, edit->text());
    forward(&shown);
    return true;
}

// The drop-downs whose value changed in this turn of the event loop. A drop-down refilled
// goes through several values at once (emptied, then its value chosen again, maybe twice): its
// value is told once the turn is over, and only when it differs from the one told before, so a
// refill that keeps the value tells nothing ("selection deleted" and the value again, each
// time, were heard).
QList<QPointer<QComboBox>> &changedChoices()
{
    static QList<QPointer<QComboBox>> combos;
    return combos;
}

void tellChangedChoices()
{
    const QList<QPointer<QComboBox>> combos = std::exchange(changedChoices(), {});
    for (const auto &combo : combos)
        if (combo)
            tellValue(combo);
}

// Passes an event on: those of a secret field with the masked text, a drop-down's new value
// also as the change of its text, a date or time field's value as its text.
void pass(QAccessibleEvent *event)
{
    if (tellMoment(event))
        return;
    if (event->type() == QAccessible::ValueChanged) {
        if (auto *combo = qobject_cast<QComboBox *>(event->object()); combo && !combo->isEditable()) {
            if (changedChoices().isEmpty())
                QTimer::singleShot(0, qApp, &tellChangedChoices);
            if (!changedChoices().contains(combo))
                changedChoices().append(combo);
            return;
        }
    }
    auto *edit = qobject_cast<QLineEdit *>(event->object());
    if (!edit || !secret(edit)) {
        forward(event);
        return;
    }
    const bool echoesNothing = edit->echoMode() == QLineEdit::NoEcho;
    switch (event->type()) {
    case QAccessible::TextInserted: {
        if (echoesNothing)
            return;
        const auto *change = static_cast<QAccessibleTextInsertEvent *>(event);
        QAccessibleTextInsertEvent shown(edit, change->changePosition(), masked(edit, change->textInserted()));
        shown.setCursorPosition(change->cursorPosition());
        forward(&shown);
        return;
    }
    case QAccessible::TextRemoved: {
        if (echoesNothing)
            return;
        const auto *change = static_cast<QAccessibleTextRemoveEvent *>(event);
        QAccessibleTextRemoveEvent shown(edit, change->changePosition(), masked(edit, change->textRemoved()));
        shown.setCursorPosition(change->cursorPosition());
        forward(&shown);
        return;
    }
    case QAccessible::TextUpdated: {
        if (echoesNothing)
            return;
        const auto *change = static_cast<QAccessibleTextUpdateEvent *>(event);
        QAccessibleTextUpdateEvent shown(edit, change->changePosition(), masked(edit, change->textRemoved()),
                                         masked(edit, change->textInserted()));
        shown.setCursorPosition(change->cursorPosition());
        forward(&shown);
        return;
    }
    case QAccessible::ValueChanged: {
        const auto *change = static_cast<QAccessibleValueChangeEvent *>(event);
        QAccessibleValueChangeEvent shown(edit, masked(edit, change->value().toString()));
        forward(&shown);
        return;
    }
    default:
        forward(event);
        return;
    }
}

// Whether the object is the focus widget or lies inside it (a spin box's own line edit).
bool withinFocus(const QObject *object)
{
    const QWidget *focus = QApplication::focusWidget();
    const auto *widget = qobject_cast<const QWidget *>(object);
    return focus && widget && (widget == focus || focus->isAncestorOf(widget));
}

// The order of the focus. A field that takes the focus moves its caret or selects its text
// in its focus-in, before the toolkit tells of the focus: a reader that hears the caret of a
// field it has not been told of makes the field its own silently, and then takes the focus
// event for news it already has. Those events wait for the focus to be told.
// A change event kept to be told later, with what each kind needs to be made again.
struct HeldEvent
{
    QAccessible::Event type = QAccessible::TextCaretMoved;
    QPointer<QObject> object;
    int position = 0; // where the text changed; the selection's start
    int end = -1;     // the selection's end
    int cursor = 0;
    QString removed;
    QString inserted; // also a value's new text
};

HeldEvent copyOf(QAccessibleEvent *event)
{
    HeldEvent h;
    h.type = event->type();
    h.object = event->object();
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *e = static_cast<QAccessibleTextInsertEvent *>(event);
        h.position = e->changePosition();
        h.inserted = e->textInserted();
        h.cursor = e->cursorPosition();
        break;
    }
    case QAccessible::TextRemoved: {
        const auto *e = static_cast<QAccessibleTextRemoveEvent *>(event);
        h.position = e->changePosition();
        h.removed = e->textRemoved();
        h.cursor = e->cursorPosition();
        break;
    }
    case QAccessible::TextUpdated: {
        const auto *e = static_cast<QAccessibleTextUpdateEvent *>(event);
        h.position = e->changePosition();
        h.removed = e->textRemoved();
        h.inserted = e->textInserted();
        h.cursor = e->cursorPosition();
        break;
    }
    case QAccessible::ValueChanged:
        h.inserted = static_cast<QAccessibleValueChangeEvent *>(event)->value().toString();
        break;
    case QAccessible::TextSelectionChanged: {
        const auto *e = static_cast<QAccessibleTextSelectionEvent *>(event);
        h.position = e->selectionStart();
        h.end = e->selectionEnd();
        h.cursor = e->cursorPosition();
        break;
    }
    default: // the caret
        h.cursor = static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition();
        break;
    }
    return h;
}

// Makes a kept event again and passes it on. The caret and the selection of a field that has
// lost the focus meanwhile are dropped, as those of any field without the focus (see
// filterEvent).
void replay(const HeldEvent &h)
{
    if (!h.object)
        return;
    switch (h.type) {
    case QAccessible::TextCaretMoved: {
        if (!withinFocus(h.object))
            return;
        QAccessibleTextCursorEvent e(h.object, h.cursor);
        pass(&e);
        return;
    }
    case QAccessible::TextSelectionChanged: {
        if (!withinFocus(h.object))
            return;
        QAccessibleTextSelectionEvent e(h.object, h.position, h.end);
        e.setCursorPosition(h.cursor);
        pass(&e);
        return;
    }
    case QAccessible::ValueChanged: {
        QAccessibleValueChangeEvent e(h.object, h.inserted);
        pass(&e);
        return;
    }
    case QAccessible::TextInserted: {
        QAccessibleTextInsertEvent e(h.object, h.position, h.inserted);
        e.setCursorPosition(h.cursor);
        pass(&e);
        return;
    }
    case QAccessible::TextRemoved: {
        QAccessibleTextRemoveEvent e(h.object, h.position, h.removed);
        e.setCursorPosition(h.cursor);
        pass(&e);
        return;
    }
    default: {
        QAccessibleTextUpdateEvent e(h.object, h.position, h.removed, h.inserted);
        e.setCursorPosition(h.cursor);
        pass(&e);
        return;
    }
    }
}

QList<HeldEvent> &held()
{
    static QList<HeldEvent> events;
    return events;
}

QPointer<QObject> toldFocus; // the object of the last focus told
bool flushQueued = false;

void flushHeld()
{
    const QList<HeldEvent> events = std::exchange(held(), {});
    for (const auto &h : events)
        replay(h);
}

void hold(QAccessibleEvent *event)
{
    held().append(copyOf(event));
    // Should the focus go untold, they go on at the next turn of the event loop.
    if (!flushQueued) {
        flushQueued = true;
        QTimer::singleShot(0, qApp, [] {
            flushQueued = false;
            flushHeld();
        });
    }
}

// The changes of a focused line edit's text, held until it is known who made them. The user's
// edit (a key, a paste, an undo) ends with the line edit's textEdited, and goes on at once; a
// change the program makes (the field emptied once its item or payment is added, then the focus
// moved on) goes on at the end of the turn, after the focus it moved is told. Told at once, a
// field emptied while its text was selected was heard as "selection deleted", an edit the user
// never made; told after the focus has left it, a reader takes it as a change of a field it left.
// The caret, selection and value events that follow a held change wait with it, in their order (the
// selection dropped as the program empties the field was heard as "text unselected"); those of
// a field that has lost the focus by then are dropped, as any other such.
QList<HeldEvent> &heldChanges()
{
    static QList<HeldEvent> changes;
    return changes;
}

bool changesQueued = false;

// Passes on the held changes of `edit` (of every field when null), in their order.
void flushChanges(const QLineEdit *edit)
{
    QList<HeldEvent> now;
    QList<HeldEvent> kept;
    for (auto &c : heldChanges())
        (edit && c.object != edit ? kept : now).append(c);
    heldChanges() = kept;
    for (const auto &c : now)
        replay(c);
}

const char *const kEditWatched = "_accessibilityEditWatched";

// Whether a change of the field's text is held.
bool changeHeld(const QObject *object)
{
    for (const auto &c : heldChanges())
        if (c.object == object)
            return true;
    return false;
}

void holdChange(QLineEdit *edit, QAccessibleEvent *event)
{
    heldChanges().append(copyOf(event));
    if (!edit->property(kEditWatched).toBool()) {
        edit->setProperty(kEditWatched, true);
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { flushChanges(edit); });
    }
    if (!changesQueued) {
        changesQueued = true;
        QTimer::singleShot(0, qApp, [] {
            changesQueued = false;
            flushChanges(nullptr);
        });
    }
}

// The spin box whose own line edit `object` is, if it is one.
QAbstractSpinBox *spinBoxOf(QObject *object)
{
    auto *edit = qobject_cast<QLineEdit *>(object);
    auto *box = edit ? qobject_cast<QAbstractSpinBox *>(edit->parentWidget()) : nullptr;
    return box && box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly) == edit ? box : nullptr;
}

// Whether the event tells the focus, or the selection, of a widget that is not shown. A
// table tells the focus of its current cell whenever that cell moves, shown or not: the hidden
// calendar of a date field follows the field's date, and a reader taking that for the focus
// leaves the field and says the calendar's cells instead of the date.
bool fromHiddenView(const QAccessibleEvent *event)
{
    switch (event->type()) {
    case QAccessible::Focus:
    case QAccessible::Selection:
    case QAccessible::SelectionAdd:
    case QAccessible::SelectionRemove:
    case QAccessible::SelectionWithin: {
        const auto *view = qobject_cast<const QAbstractItemView *>(event->object());
        return view && !view->isVisible();
    }
    default:
        return false;
    }
}

// The activation of windows. A reader announces a window (a dialog's name and text) each time
// it is told that a window became active, and the platform's bridge tells it so twice over:
// from the activation events the windows receive, and from the toolkit's change of their
// state. The window system moves the activation about as windows open and close: a menu that
// pops up re-activates the window that was active all along; a dialog that opens over a
// waiting dialog, or as another closes, is activated, then the window behind it, then the
// dialog again. Each of those was heard as the window or the dialog once more. A reader is told
// of an activation only when the active window changes to one that can take the keys (not a
// window behind an open modal dialog), and it is told once; the end of an activation is told
// by the next one, or, when the application has no active window for a while, as such.
QPointer<QWidget> toldActive; // the window a reader was last told active
bool activationQueued = false;
bool deactivationQueued = false;

// The top-level widget of an activation's object (a widget or its window).
QWidget *windowOf(QObject *object)
{
    if (auto *widget = qobject_cast<QWidget *>(object))
        return widget->window();
    if (auto *window = qobject_cast<QWindow *>(object)) {
        const auto tops = QApplication::topLevelWidgets();
        for (QWidget *top : tops)
            if (top->windowHandle() == window)
                return top;
    }
    return nullptr;
}

// A window that takes an activation of its own (a menu or a list that pops up takes none: the
// window under it stays the active one).
bool activatable(const QWidget *window)
{
    return window && (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog);
}

// Whether an open modal dialog other than the window keeps the keys from it.
bool behindModal(const QWidget *window)
{
    const auto tops = QApplication::topLevelWidgets();
    for (const QWidget *top : tops) {
        if (top == window || !top->isVisible() || top->windowModality() == Qt::NonModal)
            continue;
        if (top->windowModality() == Qt::ApplicationModal)
            return true;
        for (const QWidget *p = top->parentWidget(); p; p = p->parentWidget())
            if (p->window() == window)
                return true;
    }
    return false;
}

// Whether a reader is to be told that the window became active: it is another than the one
// told before and it can take the keys. Takes it as told.
bool newlyActive(QWidget *window)
{
    if (!activatable(window) || window == toldActive || behindModal(window))
        return false;
    toldActive = window;
    return true;
}

void tellActivation(QWidget *window)
{
    QAccessible::State active;
    active.active = true;
    QAccessibleStateChangeEvent changed(window, active);
    forward(&changed);
}

void settleActivation()
{
    activationQueued = false;
    QWidget *active = QApplication::activeWindow();
    if (newlyActive(active)) {
        tellActivation(active);
        return;
    }
    if (active || !toldActive || deactivationQueued)
        return;
    // No window active: the activation may be on its way to another one, or come back.
    deactivationQueued = true;
    QTimer::singleShot(600, qApp, [] {
        deactivationQueued = false;
        if (QApplication::activeWindow() || !toldActive)
            return;
        // Told as the window's state reads now: not active.
        const QPointer<QWidget> ended = std::exchange(toldActive, nullptr);
        if (ended)
            tellActivation(ended);
    });
}

// The toolkit's change of a window's state, held back until the activation has settled (the
// turn of the event loop is over, or the focus in the window is told).
void activationChanged(QAccessibleEvent *event)
{
    if (!activatable(windowOf(event->object()))) {
        pass(event);
        return;
    }
    if (!activationQueued) {
        activationQueued = true;
        QTimer::singleShot(0, qApp, [] {
            if (activationQueued)
                settleActivation();
        });
    }
}

// The activation events the windows receive from the window system, as the bridge sees them
// (an application filter of its own): one that tells no new activation, and every end of one,
// goes past the bridge to the window and whoever watches it. The windows receive every one as
// before.
class ActivationGate : public QObject
{
public:
    using QObject::QObject;

    // Puts the gate before every filter of the application installed so far (the bridge's
    // among them): the filter installed last sees an event first.
    void lead()
    {
        qApp->removeEventFilter(this);
        qApp->installEventFilter(this);
    }

    // The same at the next turn of the event loop, out of any event being filtered now.
    void leadLater()
    {
        if (_leading)
            return;
        _leading = true;
        QTimer::singleShot(0, this, [this] {
            _leading = false;
            lead();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() != QEvent::WindowActivate && event->type() != QEvent::WindowDeactivate)
            || !event->spontaneous())
            return false;
        auto *window = qobject_cast<QWidget *>(watched);
        if (!window || !window->isWindow() || !activatable(window))
            return false;
        if (event->type() == QEvent::WindowActivate && newlyActive(window))
            return false;
        // Sent again as the program's own event: the bridge takes only those of the window
        // system, and the window's own filters and those of the application see it as before.
        QEvent again(event->type());
        QCoreApplication::sendEvent(window, &again);
        return true;
    }

private:
    bool _leading = false;
};

ActivationGate *activationGate()
{
    static QPointer<ActivationGate> gate;
    if (!gate)
        gate = new ActivationGate(qApp);
    return gate;
}

// Every change event passes here.
void filterEvent(QAccessibleEvent *event)
{
    if (fromHiddenView(event))
        return;
    if (event->type() == QAccessible::TextSelectionChanged) {
        // A spin box's text is its own (its line edit is no child of it to a reader): the
        // selection of a section is told as the spin box's, the object whose caret moves with
        // it, or the reader keeps two selections and speaks each section twice.
        if (QAbstractSpinBox *box = spinBoxOf(event->object())) {
            const auto *selection = static_cast<QAccessibleTextSelectionEvent *>(event);
            QAccessibleTextSelectionEvent own(box, selection->selectionStart(), selection->selectionEnd());
            own.setCursorPosition(selection->cursorPosition());
            filterEvent(&own);
            return;
        }
    }
    switch (event->type()) {
    case QAccessible::StateChanged:
        if (static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().active) {
            activationChanged(event);
            return;
        }
        pass(event);
        return;
    case QAccessible::Focus:
        // A value chosen in a drop-down that moves the focus on is told while the drop-down
        // still has the reader's attention.
        tellChangedChoices();
        // A window that became active is told before the focus in it.
        if (activationQueued)
            settleActivation();
        // The bridge may have come after the gate (it filters the application's events once
        // a reader listens): the gate goes before it again.
        activationGate()->leadLater();
        toldFocus = event->object();
        pass(event);
        flushHeld();
        return;
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
        if (auto *edit = qobject_cast<QLineEdit *>(event->object()); edit && withinFocus(edit) && !spinBoxOf(edit)) {
            holdChange(edit, event);
            return;
        }
        pass(event);
        return;
    case QAccessible::ValueChanged:
        if (changeHeld(event->object())) {
            holdChange(static_cast<QLineEdit *>(event->object()), event);
            return;
        }
        pass(event);
        return;
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged: {
        if (!qobject_cast<QWidget *>(event->object())) {
            pass(event);
            return;
        }
        // The caret and the selection of a field without the focus tell a reader nothing, and
        // they mislead: a field that lost the focus drops its selection (heard as "text
        // unselected"), and a field that the program fills and selects before it takes the
        // focus moves them first; a reader that handles them once the field is focused makes
        // the field its own silently, and the focus is never named. A reader asks for both as
        // it reaches a field.
        if (!withinFocus(event->object()))
            return;
        if (changeHeld(event->object())) {
            holdChange(static_cast<QLineEdit *>(event->object()), event);
            return;
        }
        if (toldFocus != QApplication::focusWidget()) {
            hold(event);
            return;
        }
        pass(event);
        return;
    }
    default:
        pass(event);
        return;
    }
}

} // namespace

QString shownText(const QLineEdit *edit) { return secret(edit) ? masked(edit, edit->text()) : edit->text(); }

QList<int> pieceEdges(const QString &text, QAccessible::TextBoundaryType boundary, bool whole)
{
    const int length = int(text.size());
    QList<int> edges{0};
    if (length == 0)
        return edges;
    std::optional<QTextBoundaryFinder::BoundaryType> kind;
    switch (boundary) {
    case QAccessible::CharBoundary:
        kind = QTextBoundaryFinder::Grapheme;
        break;
    case QAccessible::WordBoundary:
        if (!whole)
            kind = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        if (!whole)
            kind = QTextBoundaryFinder::Sentence;
        break;
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        for (int p = 1; p < length; ++p)
            if (text.at(p - 1) == u'\n')
                edges.append(p);
        break;
    case QAccessible::NoBoundary:
        break;
    }
    if (kind) {
        // Each position asked on its own: no walk from boundary to boundary that could miss
        // the end.
        QTextBoundaryFinder finder(*kind, text);
        for (int p = 1; p < length; ++p) {
            finder.setPosition(p);
            if (!finder.isAtBoundary())
                continue;
            if (*kind == QTextBoundaryFinder::Word
                && !(finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)))
                continue;
            edges.append(p);
        }
    }
    edges.append(length);
    return edges;
}

void install()
{
    static const bool factory = [] {
        QAccessible::installFactory(&fieldFactory);
        return true;
    }();
    Q_UNUSED(factory);
    activationGate()->lead();
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&filterEvent);
    if (previous != &filterEvent)
        nextHandler = previous;
}

} // namespace Accessibility
