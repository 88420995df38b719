/*
 * Puts together the parts of forms shown in a bottom sheet: the named sheet, tab pages that take
 * the height of the page on show, and a scrolling box of rows.
 */
#include "widgets/form_kit_sheet.h"

#include "widgets/form_kit.h"

#include <QComboBox>
#include <QFrame>
#include <QScrollArea>
#include <QSizePolicy>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace FormKit {

BottomSheet *formSheet(QWidget *context, QWidget *form, QWidget *actions, const QString &objectName,
                       const QString &accessibleName, int cornerRadius)
{
    auto *sheet = new BottomSheet(context, cornerRadius);
    sheet->setObjectName(objectName);
    sheet->setAccessibleName(accessibleName);
    sheet->setBody(form);
    sheet->setActions(actions);
    return sheet;
}

void showStackPage(QStackedWidget *pages, int index, bool visible)
{
    pages->setVisible(visible);
    pages->setCurrentIndex(index);
    // A stacked widget is as tall as its tallest page, but a page whose vertical policy is Ignored
    // does not count: with three pages and index 1, pages 0 and 2 are left out. The current index
    // is set first because this loop reads it.
    for (int i = 0; i < pages->count(); ++i)
        pages->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == pages->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    pages->updateGeometry();
}

void showBranchPage(QComboBox *branches, const std::optional<int> &idFilial, QStackedWidget *pages, int index)
{
    {
        const QSignalBlocker block(branches);
        selectValue(branches, idFilial ? QVariant::fromValue(*idFilial) : QVariant());
    }
    showStackPage(pages, index, idFilial.has_value());
}

QScrollArea *scrollBox(QVBoxLayout *&rows, const QString &objectName)
{
    auto *area = new QScrollArea;
    // Its content takes the focus, not the area itself: a Tab stop without a name.
    area->setFocusPolicy(Qt::NoFocus);
    area->setObjectName(objectName);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setFixedHeight(200);
    auto *inner = new QWidget;
    rows = new QVBoxLayout(inner);
    rows->setContentsMargins(0, 0, 8, 0);
    rows->setSpacing(8);
    rows->addStretch(1);
    area->setWidget(inner);
    // Comes after setWidget, which turns the filling of the inner widget on; with both off, the
    // sheet's background shows through.
    area->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    return area;
}

} // namespace FormKit
