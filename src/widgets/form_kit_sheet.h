#pragma once

// What the forms that live in a bottom sheet share: the sheet itself, the one page of their
// stacked tabs on show, and the fixed-height box of rows that scroll.

#include "widgets/bottom_sheet.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QObject>
#include <QString>
#include <optional>

class QComboBox;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace FormKit {

// A bottom sheet over the context with `form` as its body and `actions` kept in view under it,
// named for look-ups and screen readers.
BottomSheet *formSheet(QWidget *context, QWidget *form, QWidget *actions, const QString &objectName,
                       const QString &accessibleName, int cornerRadius = 16);

// Opens `form` in its sheet (its `acoes()` kept in view), closes the sheet when the form asks
// (`fecharSolicitado`), starts the form's loads (`initState`) and finishes once the sheet has
// closed.
template<class Form>
QCoro::Task<> showInSheet(QWidget *context, Form *form, QString objectName, QString accessibleName)
{
    auto *sheet = formSheet(context, form, form->acoes(), objectName, accessibleName);
    QObject::connect(form, &Form::fecharSolicitado, sheet, [sheet] { sheet->finish(QDialog::Accepted); });
    form->initState();
    co_await ModalDialog::openAndWait(sheet);
}

// Shows page `index` of a form's stacked tabs, or none while `visible` is false: the sheet is
// as tall as the page on show, not as the tallest one.
void showStackPage(QStackedWidget *pages, int index, bool visible);

// The top of a form that issues for one branch: the drop-down shows the chosen branch (none
// selected without one; showing is no choice), and its tabs show page `index` once one is chosen.
void showBranchPage(QComboBox *branches, const std::optional<int> &idFilial, QStackedWidget *pages, int index);

// A box of fixed height whose rows scroll, on the sheet's own background; `rows` is set to the
// rows' layout, which ends with a stretch.
QScrollArea *scrollBox(QVBoxLayout *&rows, const QString &objectName);

} // namespace FormKit
