#pragma once

#include <QString>
#include <QWidget>
#include <optional>

// What a screen reader is told that the screen shows without moving the focus: a line added,
// a total changed, a coupon opened. Nothing new is drawn: the text goes out as a notification
// of the window, the way the message bar reaches readers (Orca speaks a notification when it
// shows; on Windows it is raised as a UI Automation notification of the window too).
//
// A reader speaks the newest thing it is told and cuts off what it was saying, so a screen tells
// its announcement after it has moved the focus, and tells what matters in one text.
namespace ScreenReader {

// A widget of no size that draws nothing and carries texts to readers: each text becomes its
// name and it is shown anew, which readers take as a notification showing (on Windows it is
// raised as a UI Automation notification of its window too). It has no place in a review of
// the screen. `announce` below keeps one per window; a piece that must speak at a moment of
// its own (a calendar saying its day after the reader said the cell) keeps its own.
class Notice : public QWidget
{
    Q_OBJECT
public:
    explicit Notice(QWidget *parent);
    void say(const QString &text);
};

// The name the carrier of the announcements has among the window's children.
inline constexpr const char *kCarrierName = "anuncioLeitorDeTela";

// Tells `text` in the window of `context` a moment later (texts asked for meanwhile are told
// with it, in one announcement), or, while a dialog over the window is closing, once the window
// is active again and its focus back (at most a second later). A text kept by announceWithNext
// in that window goes first.
void announce(QWidget *context, const QString &text);

// Keeps `text` to be told before the next announcement in the window of `context` (a welcome
// that the screen opening next would cut off), or on its own when none comes within `waitMs`.
void announceWithNext(QWidget *context, const QString &text, int waitMs = 2000);

// A widget shown after a reader first met it hidden (a page still loading, a title shown on
// login) gets a fresh identity for readers each time it is shown, and so does each widget that
// shows with it (but the one with the focus): the toolkit tells a reader that a widget shows,
// never that it became visible, and a reader that keeps the states it read (Orca) would leave
// it out of its review of the screen for good.
void renewWhenShown(QWidget *widget);

// What the sale screens (the point of sale and the NFC-e form) tell as their items and payments
// change, in one wording. Amounts come as the screen writes them ("R$ 4,50").
namespace Venda {
QString itemAdicionado(const QString &nome, const QString &quantidade, const QString &valor, const QString &total);
QString itemRemovido(const QString &nome, const QString &total);
QString quantidadeAlterada(const QString &nome, const QString &quantidade, const QString &total);
QString pagamentoAdicionado(const QString &forma, const QString &valor);
QString pagamentoRemovido(const QString &forma);
// A payment's change followed by the change due (`troco`, when there is some) or else what is
// left to pay.
QString comSaldo(const QString &mudanca, const std::optional<QString> &troco, const QString &restante);
// The name of a control of one line (its delete button, its fields): the control, the line's
// number as shown and its product or payment form ("Remover item 3, Açúcar cristal 1 kg"), so
// that a reader tells one line's controls from the next's.
QString daLinha(const QString &controle, int posicao, const QString &nome);
} // namespace Venda

} // namespace ScreenReader
