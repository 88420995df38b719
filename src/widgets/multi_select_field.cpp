/*
 * Lets the user choose several values from labelled options, through a button that opens a dialog
 * of checkable chips with an optional search. The field holds the options and the chosen values
 * and hands copies of them to the dialog, which works on a list of its own. Confirming returns
 * that list, and the field then stores it, redraws its labels and emits confirmado; closing in
 * another way returns no value and leaves the field as it was. The order of the values is kept
 * throughout, from the initial list through each tick to the labels under the button.
 */
#include "widgets/multi_select_field.h"

#include "services/error_guard.h"
#include "widgets/modal_dialog.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>

namespace {

// Lays its widgets out in rows, left to right, wrapping at the width it is given: the chips
// of a choice, which vary in width and are hidden and shown as the search changes.
class ChipFlow : public QLayout
{
public:
    explicit ChipFlow(QWidget *parent, int spacing) : QLayout(parent), _spacing(spacing) { setContentsMargins(0, 0, 0, 0); }
    // The items belong to the layout and are deleted here; the chips themselves belong to their
    // parent widget.
    ~ChipFlow() override
    {
        while (auto *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override { _items.append(item); }
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int index) const override { return _items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // A trial run of the same code that places the chips, so the height announced cannot differ
    // from the height used. The rectangle's height of 0 does not matter, as only the width decides
    // where rows break.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    QSize sizeHint() const override { return minimumSize(); }
    // Only the widest and the tallest single chip count here, enough for one chip per row. The
    // height of all the rows depends on the width and is given by heightForWidth.
    QSize minimumSize() const override
    {
        QSize size;
        for (const auto *item : _items)
            if (!item->isEmpty())
                size = size.expandedTo(item->minimumSize());
        const QMargins m = contentsMargins();
        return size + QSize(m.left() + m.right(), m.top() + m.bottom());
    }

private:
    // Places the visible items (when `place`) and gives the height they take.
    int arrange(const QRect &rect, bool place) const
    {
        const QMargins m = contentsMargins();
        const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
        int x = area.x();
        int y = area.y();
        int rowHeight = 0;
        for (auto *item : _items) {
            // Chips hidden by the search are skipped entirely, so the remaining ones close up
            // without gaps.
            if (item->isEmpty())
                continue;
            const QSize hint = item->sizeHint();
            // The first chip of a row is not wrapped even if it is too wide, which would only
            // leave an empty row above it. With a width of 200, a spacing of 8 and three chips of
            // 90 by 30, the second starts at 98 and ends at 188; the third would end at 286, so it
            // moves to y = 38 and the total height is 68.
            if (x > area.x() && x + hint.width() > area.right() + 1) {
                x = area.x();
                y += rowHeight + _spacing;
                rowHeight = 0;
            }
            if (place)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + _spacing;
            rowHeight = std::max(rowHeight, hint.height());
        }
        // Subtracting rect.y() makes this a height and not a position, so it is the same wherever
        // the layout stands. With nothing visible only the margins remain.
        return y + rowHeight - rect.y() + m.bottom();
    }

    QList<QLayoutItem *> _items;
    int _spacing;
};

// The letters of a text without their accents, in lower case: "São" → "sao".
QString semAcento(const QString &texto)
{
    // Decomposition splits an accented letter into its base letter and a combining mark, so "ã"
    // becomes "a" and a tilde. The loop then drops the marks, which also turns "ç" into "c".
    const QString decomposto = texto.normalized(QString::NormalizationForm_D);
    QString limpo;
    limpo.reserve(decomposto.size());
    for (const QChar c : decomposto)
        if (c.category() != QChar::Mark_NonSpacing)
            limpo.append(c);
    return limpo.toCaseFolded();
}

// The placeholders are the border, the fill of a ticked chip and the accent colour for ticked and
// focused borders. The theme is read when the style is built, so a dialog already open keeps its
// colours.
QString estiloChips()
{
    const bool escuro = ModalDialog::darkTheme();
    const QString borda = escuro ? QStringLiteral("#938F99") : QStringLiteral("#79747E");
    const QString marcado = escuro ? QStringLiteral("#4A4458") : QStringLiteral("#E8DEF8");
    const QString primaria = escuro ? QStringLiteral("#D0BCFF") : QStringLiteral("#6750A4");
    return QStringLiteral("QPushButton#chip { border: 1px solid %1; border-radius: 8px; padding: 6px 12px;"
                          " background: transparent; font-size: 14px; }"
                          " QPushButton#chip:checked { background: %2; border-color: %3; }"
                          " QPushButton#chip:focus { border: 2px solid %3; }")
        .arg(borda, marcado, primaria);
}

} // namespace

// Both sides are reduced in the same way, so accents may be missing from either: "sao p" is found
// in "São Paulo", and "São" in "Sao Paulo". An empty search matches any text.
bool contemSemAcento(const QString &texto, const QString &busca)
{
    return semAcento(texto).contains(semAcento(busca));
}

QCoro::Task<std::optional<QList<int>>> showMultiSelectDialog(QWidget *context, MultiSelectConfig config,
                                                             QList<OpcaoMulti> opcoes, QList<int> iniciais)
{
    auto *dialogo = new ModalDialog(context, true, config.titulo);
    dialogo->setObjectName(config.objectName);

    // Stays null when the dialog is not searchable, and the later uses test for that.
    QLineEdit *busca = nullptr;
    if (config.pesquisavel) {
        busca = new QLineEdit(dialogo->card());
        busca->setObjectName(QStringLiteral("busca"));
        busca->setPlaceholderText(QStringLiteral("Pesquisar"));
        busca->setAccessibleName(QStringLiteral("Pesquisar"));
        busca->setClearButtonEnabled(true);
        busca->setMinimumHeight(36);
        dialogo->contentLayout()->addWidget(busca);
    }

    // The chips scroll when there are many; the dialog stays within the window.
    auto *rolagem = new QScrollArea(dialogo->card());
    // Its content takes the focus, not the area itself: a Tab stop without a name.
    rolagem->setFocusPolicy(Qt::NoFocus);
    rolagem->setObjectName(QStringLiteral("chipsArea"));
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    rolagem->viewport()->setAutoFillBackground(false);
    auto *chips = new QWidget(rolagem);
    chips->setAutoFillBackground(false);
    chips->setObjectName(QStringLiteral("chips"));
    chips->setStyleSheet(estiloChips());
    auto *fluxo = new ChipFlow(chips, 8);
    // Each chip keeps its place in the list of what is chosen: the initial values first, then
    // each value as the user ticks it.
    auto escolhidos = std::make_shared<QList<int>>();
    // Repeated initial values are dropped and the first place is kept: 3, 1, 3 becomes 3, 1.
    for (const int v : iniciais)
        if (!escolhidos->contains(v))
            escolhidos->append(v);
    QList<QPushButton *> botoes;
    botoes.reserve(opcoes.size());
    for (const auto &opcao : opcoes) {
        auto *chip = new QPushButton(opcao.rotulo, chips);
        chip->setObjectName(QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setAutoDefault(false);
        // The initial tick is set before the signal is connected. Otherwise it would run the
        // handler and move the value to the end: with initial values 7, 2 and options offered as
        // 2, 7, the order would turn into 2, 7.
        chip->setChecked(escolhidos->contains(opcao.valor));
        chip->setAccessibleName(opcao.rotulo);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setProperty("valor", opcao.valor);
        const int valor = opcao.valor;
        QObject::connect(chip, &QPushButton::toggled, chip, [escolhidos, valor](bool marcado) {
            // Removing first keeps a value from being listed twice. Ticking again puts it last:
            // from 3, 1, 5, unticking 1 and ticking it again gives 3, 5, 1.
            escolhidos->removeAll(valor);
            if (marcado)
                escolhidos->append(valor);
        });
        fluxo->addWidget(chip);
        botoes.append(chip);
    }
    rolagem->setWidget(chips);
    dialogo->contentLayout()->addWidget(rolagem, 1);
    if (context && context->window()) {
        const QSize janela = context->window()->size();
        // The width follows the window between 240 and 480: a window 1000 wide gives 480, one of
        // 500 gives 340 and one of 300 gives 240.
        rolagem->setMinimumWidth(std::min(480, std::max(240, janela.width() - 160)));
        // Asks for the height the chips need at that width plus 4, but for no more than half the
        // window or 120, whichever is larger. In a window 600 high, chips needing 500 get 300 and
        // scroll, while chips needing 60 get 64.
        rolagem->setMinimumHeight(std::min(chips->heightForWidth(rolagem->minimumWidth()) + 4,
                                           std::max(120, janela.height() / 2)));
    }
    if (busca)
        QObject::connect(busca, &QLineEdit::textChanged, chips, [botoes, chips](const QString &filtro) {
            const QString alvo = semAcento(filtro);
            // Painting is held back while the chips are shown and hidden one by one, so the change
            // appears in one go.
            chips->setUpdatesEnabled(false);
            for (auto *b : botoes)
                b->setVisible(alvo.isEmpty() || semAcento(b->text()).contains(alvo));
            chips->setUpdatesEnabled(true);
        });

    // Without a value until "CONFIRMAR" is pressed. This lets the caller tell a cancelled dialog
    // from a confirmed one with nothing ticked, which gives an empty list.
    auto confirmados = std::make_shared<std::optional<QList<int>>>();
    dialogo->addAction(QStringLiteral("CANCELAR"), [dialogo] { dialogo->finish(ModalDialog::Dismissed); });
    // What is confirmed is what the dialog showed ticked: a value chosen before but not offered
    // now (a city of the UF chosen before) is neither seen nor removable here, so it goes;
    // unless the field keeps such values, which then stay in their place.
    QList<int> oferecidos;
    oferecidos.reserve(opcoes.size());
    for (const auto &opcao : opcoes)
        oferecidos.append(opcao.valor);
    const bool manter = config.manterNaoOferecidos;
    auto *confirmar = dialogo->addAction(QStringLiteral("CONFIRMAR"), [dialogo, escolhidos, confirmados, oferecidos, manter] {
        // Filtering in the order of escolhidos keeps the user's order. With 9, 2 chosen before, 1,
        // 2, 3 offered and 3 newly ticked, the result is 2, 3, or 9, 2, 3 when values not offered
        // are kept.
        QList<int> marcados;
        for (const int v : *escolhidos)
            if (manter || oferecidos.contains(v))
                marcados.append(v);
        *confirmados = std::move(marcados);
        dialogo->finish(QDialog::Accepted);
    });
    // Enter confirms wherever the focus is: the chips never take it for themselves.
    confirmar->setDefault(true);
    // Typing can start at once when there is a search field; otherwise the first chip gets the
    // focus, if there is one.
    if (busca)
        busca->setFocus();
    else if (!botoes.isEmpty())
        botoes.first()->setFocus();

    co_await ModalDialog::openAndWait(dialogo);
    co_return *confirmados;
}

MultiSelectField::MultiSelectField(MultiSelectConfig config, QWidget *parent) : QWidget(parent), _config(std::move(config))
{
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(6);
    _botao = new QPushButton(_config.textoBotao, this);
    _botao->setObjectName(QStringLiteral("multiSelectBotao"));
    _botao->setAccessibleName(_config.textoBotao);
    _botao->setAutoDefault(false);
    _botao->setCursor(Qt::PointingHandCursor);
    _botao->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _botao->setMinimumHeight(38);
    const auto cores = ModalDialog::coresCampos();
    _botao->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 6px; padding: 0 10px;"
                                         " text-align: left; font-size: 14px; background: %2; color: %3; }"
                                         " QPushButton:focus { border: 2px solid %4; }")
                              .arg(cores.borda, cores.campo, cores.texto, cores.foco));
    coluna->addWidget(_botao);
    // The click starts the dialog as a task and returns at once; escolher ignores further presses
    // while it is open.
    connect(_botao, &QPushButton::clicked, this, [this] { launch(abrir()); });

    if (_config.mostrarEscolhidos) {
        _chips = new QWidget(this);
        _chips->setObjectName(QStringLiteral("escolhidos"));
        _chips->setStyleSheet(QStringLiteral("QLabel#chipEscolhido { border-radius: 8px; padding: 3px 10px;"
                                             " background: %1; color: %2; font-size: 13px; }")
                                  .arg(ModalDialog::darkTheme() ? QStringLiteral("#4A4458") : QStringLiteral("#E8DEF8"),
                                       cores.texto));
        // Passing the widget as parent installs this as its layout, which mostrarEscolhidos later
        // fetches again through layout().
        new ChipFlow(_chips, 6);
        coluna->addWidget(_chips);
        // Hidden until there is a label to show, so that an empty row does not add spacing under
        // the button.
        _chips->hide();
    }
}

// The labels take their texts from the options, so they are redrawn here. The chosen values are
// left alone: one without an option shows no label but is still passed to the dialog, and it can
// show again once its option returns.
void MultiSelectField::setOpcoes(QList<OpcaoMulti> opcoes)
{
    _opcoes = std::move(opcoes);
    mostrarEscolhidos();
}

// Setting the values from code does not emit confirmado; that signal is sent only after the user
// confirms the dialog.
void MultiSelectField::setSelecionados(QList<int> valores)
{
    _selecionados = std::move(valores);
    mostrarEscolhidos();
}

void MultiSelectField::setTextoBotao(const QString &texto)
{
    // The configuration is updated along with the button, since a copy of it is handed to the
    // dialog each time it opens.
    _config.textoBotao = texto;
    _botao->setText(texto);
    _botao->setAccessibleName(texto);
}

// Gives true only for a confirmed dialog, even if the choice did not change. A press while one is
// open, a cancelled dialog and a field destroyed meanwhile all give false.
QCoro::Task<bool> MultiSelectField::escolher()
{
    if (_aberto) // a second press while the dialog opens
        co_return false;
    _aberto = true;
    QPointer<MultiSelectField> self(this);
    // The dialog receives copies, so setters called on the field while it is open do not alter it.
    // Confirming then replaces whatever selection the field has by that time.
    auto escolha = co_await showMultiSelectDialog(this, _config, _opcoes, _selecionados);
    // The field may have been destroyed during the wait, so no member may be touched before this
    // test.
    if (!self)
        co_return false;
    _aberto = false;
    if (!escolha)
        co_return false;
    _selecionados = std::move(*escolha);
    mostrarEscolhidos();
    // Emitted once the new values are stored and drawn, so a slot that reads the field sees the
    // new state. No member is used afterwards.
    Q_EMIT confirmado(_selecionados);
    co_return true;
}

// Drops the result, for the button press that has no use for it.
QCoro::Task<> MultiSelectField::abrir()
{
    co_await escolher();
}

void MultiSelectField::mostrarEscolhidos()
{
    // The widget exists only when the configuration asks for the labels to be shown.
    if (!_chips)
        return;
    auto *fluxo = _chips->layout();
    while (auto *item = fluxo->takeAt(0)) {
        // Taking an item out hands it over, so both the label and the item are deleted here, the
        // label first because it is reached through the item.
        delete item->widget();
        delete item;
    }
    // The outer loop runs over the chosen values, so the labels follow the order of choice and not
    // that of the options. With 5, 9, 2 chosen and only 2 and 5 offered, the labels are those of 5
    // and 2.
    for (const int v : _selecionados)
        for (const auto &opcao : _opcoes)
            if (opcao.valor == v) {
                auto *chip = new QLabel(_chips);
                chip->setObjectName(QStringLiteral("chipEscolhido"));
                chip->setTextFormat(Qt::PlainText);
                chip->setText(opcao.rotulo);
                fluxo->addWidget(chip);
                break;
            }
    _chips->setVisible(fluxo->count() > 0);
}
