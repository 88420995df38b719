/*
 * Gives the form's panes one style sheet, fixed lists that pair a label with a numeric code, and
 * small helpers for drop-downs, rates and dates. The lists are built on first use and handed out
 * by reference, so callers share one copy for the life of the program. What counts in them is the
 * code and not the position, so entries can be reordered but not renumbered.
 */
#pragma once

// What the NF-e form's panes share: the sheet's style, the drop-downs' entries and the small
// widgets (those of the service-order form, os_form_parts.h).

#include "core/money.h"
#include "pages/erp/nfe_textos.h"
#include "pages/erp/os_form_parts.h"
#include "widgets/date_picker.h"
#include "widgets/form_kit.h"
#include "widgets/modal_dialog.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <optional>

namespace NfeFormParts {

using namespace OsFormParts;
using FormKit::Choices;

// The multi-argument arg() fills %1 to %5 in one pass, so the order of its arguments must match
// the markers. Focus thickens the border from 1 to 2 pixels and cuts the side padding from 10 to
// 9, which keeps the text from moving sideways. Selectors with # match object names, as
// "pagamento" does for the payment cards.
inline QString folhaDaNfe()
{
    const auto c = ModalDialog::coresCampos();
    const QString &text = c.texto, &field = c.campo, &border = c.borda, &focus = c.foco, &muted = c.suave;
    return QStringLiteral(
               "QLabel { color: %1; background: transparent; }"
               " QLabel#caption { font-size: 12px; color: %3; }"
               " QLabel#contador { font-size: 11px; color: %3; }"
               " QLineEdit, QPlainTextEdit { background: %2; color: %1; border: 1px solid %3;"
               " border-radius: 6px; padding: 0 10px; min-height: 34px; }"
               " QLineEdit, QComboBox, QPlainTextEdit { font-size: 14px; }"
               " QLineEdit[readOnly=\"true\"] { background: %5; }"
               " QLineEdit:focus, QPlainTextEdit:focus { border: 2px solid %4; padding: 0 9px; }"
               " QPushButton#verde { background: #2E7D32; color: white; border: none; border-radius: 19px;"
               " min-height: 40px; font-weight: 600; }"
               " QPushButton#verde:disabled { background: #A5C8A7; }"
               " QPushButton#vermelho { background: #C62828; color: white; border: none; border-radius: 19px;"
               " min-height: 40px; font-weight: 600; }"
               " QPushButton#totalizar { background: #1565C0; color: white; border: none; border-radius: 17px;"
               " min-height: 34px; padding: 0 20px; font-weight: 600; }"
               " QFrame#pagamento { background: %5; border-radius: 12px; }"
               " QLabel#total { font-size: 14px; }"
               " QLabel#totalNota { font-size: 16px; font-weight: 600; }")
        .arg(text, field, border, focus, muted);
}

inline const Choices<int> &opcoesFinalidade()
{
    // The second entry sits in row 1 but carries the code 4, so a row number cannot replace the
    // code.
    static const Choices<int> c = {{NfeTextos::nfeNormal(), 1}, {NfeTextos::devolucaoRetorno(), 4}};
    return c;
}

inline const Choices<int> &opcoesConsumidor()
{
    // 0 is a real answer and differs from an unset choice, which primeiraFalha() refuses through
    // has_value().
    static const Choices<int> c = {{NfeTextos::nao(), 0}, {NfeTextos::consumidorFinalSim(), 1}};
    return c;
}

inline const Choices<int> &opcoesPresenca()
{
    // The codes jump from 5 to 9, so they cannot be derived from the position.
    static const Choices<int> c = {
        {QStringLiteral("N\u00e3o se aplica"), 0},
        {QStringLiteral("Opera\u00e7\u00e3o presencial"), 1},
        {QStringLiteral("N\u00e3o presencial, internet"), 2},
        {QStringLiteral("N\u00e3o presencial, teleatendimento"), 3},
        {QStringLiteral("NFC-e entrega em domic\u00edlio"), 4},
        {QStringLiteral("Presencial, fora do estabelecimento"), 5},
        {QStringLiteral("N\u00e3o presencial, outros"), 9},
    };
    return c;
}

inline const Choices<int> &opcoesFrete()
{
    static const Choices<int> c = {
        {QStringLiteral("Contrata\u00e7\u00e3o do Frete por conta do Remetente (CIF)"), 0},
        {QStringLiteral("Contrata\u00e7\u00e3o do Frete por conta do destinat\u00e1rio/remetente (FOB)"), 1},
        {QStringLiteral("Contrata\u00e7\u00e3o do Frete por conta de terceiros"), 2},
        {QStringLiteral("Transporte pr\u00f3prio por conta do remetente"), 3},
        {QStringLiteral("Transporte pr\u00f3prio por conta do destinat\u00e1rio"), 4},
        {QStringLiteral("Sem Ocorr\u00eancia de transporte"), 9},
    };
    return c;
}

// A drop-down of numbered codes whose first entry, "Nenhum", stands for none.
inline void preencherComNenhum(QComboBox *combo, const Choices<int> &entradas, const std::optional<int> &atual)
{
    FormKit::fill(combo, entradas, atual);
    // Inserting the row and setting the index can emit change signals, which a connected handler
    // would take for the user's choice.
    const QSignalBlocker block(combo);
    combo->insertItem(0, NfeTextos::nenhum(), QVariant());
    // With no value, "Nenhum" is selected. A value that fill() could not select gives -1, a blank
    // box, so an unknown code is not passed off as none.
    if (!atual || combo->currentIndex() < 0)
        combo->setCurrentIndex(atual ? -1 : 0);
}

// No rate gives an empty text, which keeps it apart from a rate of zero.
inline QString taxa(const std::optional<double> &valor) { return valor ? Money::formatRate(*valor) : QString(); }

// A day between 1 January 2000 and 1 January 3000; none when cancelled. OK waits for the
// user to pick a day.
inline QCoro::Task<std::optional<QDate>> escolherDia(QWidget *context, QString tituloDialogo)
{
    DatePickerOptions opcoes;
    opcoes.objectName = QStringLiteral("seletorData");
    opcoes.okAfterChoice = true;
    // The null QDate() names no starting day. The title is a by-value parameter because the
    // coroutine can outlive a temporary passed by the caller.
    const auto dia = co_await showDatePicker(context, tituloDialogo, QDate(), QDate(2000, 1, 1), QDate(3000, 1, 1), opcoes);
    co_return dia;
}

} // namespace NfeFormParts
