// The NF-e form's "Totais": the note's sums, and the discount, insurance and other costs spread
// over the items.

#include "pages/erp/nfe_form.h"
#include "pages/erp/nfe_form_parts.h"

#include "core/app_error.h"
#include "core/centavos.h"
#include "core/money.h"
#include "pages/form_save.h"
#include "pages/erp/nfe_textos.h"
#include "pages/erp/pessoas_form.h"
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "services/endereco_services.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "models/json_read.h"
#include "widgets/bottom_sheet.h"
#include "widgets/buscar_produto_modal.h"
#include "widgets/date_picker.h"
#include "widgets/form_kit.h"
#include "widgets/labelled_field.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/modal_dialog.h"

#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace NfeFormParts;
namespace T = NfeTextos;

// Builds the tab from top to bottom: the three typed amounts, the two sums, then the note total
// beside its button. The labels start without text and are filled by redesenharTotais, which uses
// them unchecked, so this has to run before any recalculation.
QWidget *NfeForm::_buildTotais()
{
    auto *page = _buildVazia(T::abaTotais());
    auto *v = static_cast<QVBoxLayout *>(page->layout());
    v->setSpacing(12);

    // The pointer to member ties a field to the amount in _estado that it feeds, so one lambda
    // serves discount, insurance and other costs.
    auto valor = [this, v](const QString &rotulo, const char *nome, double NfeFormState::*campoEstado) {
        auto *f = texto(QString::fromLatin1(nome));
        f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Only digits, then one comma and two decimals, can be typed or pasted.
        connect(f, &QLineEdit::textChanged, this, [f](const QString &t) {
            const QString filtrado = NfeRegras::filtrarValor(t);
            if (filtrado != t) {
                // setText would emit textChanged again and re-enter this handler; the blocker
                // prevents that. Typing "12,345" leaves "12,34".
                const QSignalBlocker block(f);
                f->setText(filtrado);
            }
        });
        // Enter stores this field's amount alone; text typed in the other fields waits for its own
        // Enter or for totalizar.
        connect(f, &QLineEdit::returnPressed, this, [this, f, campoEstado] { submeterTotal(f, campoEstado); });
        v->addWidget(campo(rotulo, f));
        return f;
    };
    descontoController = valor(T::totalDesconto(), "desconto", &NfeFormState::valorDesconto);
    seguroController = valor(T::totalSeguro(), "seguro", &NfeFormState::valorSeguro);
    outrosController = valor(T::totalOutros(), "outros", &NfeFormState::valorOutros);

    _totalProdutos = new QLabel;
    _totalProdutos->setObjectName(QStringLiteral("total"));
    _totalFrete = new QLabel;
    _totalFrete->setObjectName(QStringLiteral("total"));
    v->addWidget(_totalProdutos);
    v->addWidget(_totalFrete);
    v->addWidget(divisor());

    auto *rodape = new QWidget;
    auto *h = linha(rodape);
    _totalNota = new QLabel;
    _totalNota->setObjectName(QStringLiteral("totalNota"));
    h->addWidget(_totalNota, 1);
    auto *totalizarBotao = new QPushButton(T::totalizar());
    totalizarBotao->setObjectName(QStringLiteral("totalizar"));
    // In a dialog, an auto-default button can be pressed by Enter in a line edit, which would run
    // totalizar on top of the field's own handler.
    totalizarBotao->setAutoDefault(false);
    totalizarBotao->setCursor(Qt::PointingHandCursor);
    connect(totalizarBotao, &QPushButton::clicked, this, &NfeForm::totalizar);
    h->addWidget(totalizarBotao);
    v->addWidget(rodape);
    v->addStretch(1);
    return page;
}

// The sums come first because both redraws read them from _estado. The payments are redrawn too,
// since what remains to pay follows the note total.
void NfeForm::recalcularTotais()
{
    NfeRegras::recalcularTotais(_estado);
    redesenharPagamentos();
    redesenharTotais();
}

void NfeForm::redesenharTotais()
{
    _totalProdutos->setText(T::totalProdutos() + NfeRegras::dinheiro(_estado.totalProdutos));
    _totalFrete->setText(T::totalDoFrete() + NfeRegras::dinheiro(_estado.valorFrete));
    _totalNota->setText(T::totalNota() + NfeRegras::dinheiro(_estado.totalNota));
}

// Text that is not a number, an emptied field included, sets the amount to 0; "12,5" gives 12.5.
void NfeForm::submeterTotal(QLineEdit *campoTotal, double NfeFormState::*valor)
{
    _estado.*valor = NfeRegras::lerValor(campoTotal->text());
    recalcularTotais();
}

void NfeForm::totalizar()
{
    _estado.valorDesconto = NfeRegras::lerValor(descontoController->text());
    // Freight has its own reader because its field may hold a thousands point: "1.234,56" gives
    // 1234.56 here, while lerValor would see two points and return 0.
    _estado.valorFrete = NfeRegras::lerFreteDigitado(freteController->text());
    _estado.valorSeguro = NfeRegras::lerValor(seguroController->text());
    _estado.valorOutros = NfeRegras::lerValor(outrosController->text());
    recalcularTotais();
}
