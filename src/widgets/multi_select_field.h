#pragma once

// The one "choose several" field of the application: a button that opens a dialog of chips
// (each option a value and its label), with a search box when the field is searchable, and
// the buttons "CANCELAR" and "CONFIRMAR". Confirming replaces the choice by the options
// ticked and emits `confirmado`; cancelling, Esc or a click outside keeps the old choice.
// Under the button the chosen options stand as small chips, so the field always shows what
// is chosen.
//
//     auto *cidades = new MultiSelectField({QStringLiteral("Cidades do carregamento"),
//                                           QStringLiteral("Cidades"), true}, this);
//     cidades->setOpcoes(opcoes);                 // {valor, rotulo}, in the order shown
//     cidades->setSelecionados(idsEscolhidos);    // no signal: not a choice of the user
//     connect(cidades, &MultiSelectField::confirmado, this, [this](const QList<int> &ids) { ... });
//
// Keyboard: Tab walks the chips, Space toggles one, Enter confirms, Esc cancels. Each chip's
// accessible name is its label.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QPushButton;
class QHBoxLayout;

struct OpcaoMulti
{
    int valor = 0;
    QString rotulo;
};

struct MultiSelectConfig
{
    QString titulo;     // the dialog's title
    QString textoBotao; // what the field's button reads
    bool pesquisavel = false;
    // The dialog's object name (tests and outside drivers find it by it).
    QString objectName = QStringLiteral("multiSelectDialog");
    // Whether the chosen options are shown as chips under the button.
    bool mostrarEscolhidos = true;
    // Whether confirming keeps the chosen values that the dialog did not offer (their table
    // has not come, failed, or lacks them): the user could not untick them. Without it they go,
    // as a city of the UF chosen before goes when the cities of the new one are confirmed.
    bool manterNaoOferecidos = false;
};

// The dialog alone: the ticked values when confirmed (in the order they were chosen: the
// initial ones first, then each as it was ticked), none when cancelled or dismissed. An
// initial value that is not among the options is not ticked and is not confirmed, unless the
// config keeps values not offered.
QCoro::Task<std::optional<QList<int>>> showMultiSelectDialog(QWidget *context, MultiSelectConfig config,
                                                             QList<OpcaoMulti> opcoes, QList<int> iniciais);

// Whether `texto` holds `busca`, ignoring case and accents ("sao" finds "São Paulo").
bool contemSemAcento(const QString &texto, const QString &busca);

class MultiSelectField : public QWidget
{
    Q_OBJECT
public:
    explicit MultiSelectField(MultiSelectConfig config, QWidget *parent = nullptr);

    // Replaces the options; the chosen values stay as they are (also those no longer offered,
    // until the dialog is confirmed, or after it where the config keeps values not offered).
    void setOpcoes(QList<OpcaoMulti> opcoes);
    const QList<OpcaoMulti> &opcoes() const { return _opcoes; }
    // Sets the choice from code: no signal.
    void setSelecionados(QList<int> valores);
    const QList<int> &selecionados() const { return _selecionados; }
    void setTextoBotao(const QString &texto);

    QPushButton *botao() const { return _botao; }

    // Opens the dialog (what a press on the button does); true when the user confirmed.
    QCoro::Task<bool> escolher();
    // Whether its dialog is open (a press meanwhile opens no second one).
    bool escolhendo() const { return _aberto; }

Q_SIGNALS:
    void confirmado(const QList<int> &valores);

private:
    QCoro::Task<> abrir();
    void mostrarEscolhidos();

    MultiSelectConfig _config;
    QList<OpcaoMulti> _opcoes;
    QList<int> _selecionados;
    QPushButton *_botao = nullptr;
    QWidget *_chips = nullptr;
    bool _aberto = false;
};
