#pragma once

#include "models/nfe.h"
#include "widgets/bottom_sheet.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

// The correction letters of one authorised NF-e: the letters that came with the note, each
// with its PDF and XML to save, and the sending of a new correction text. The sheet keeps
// nothing of its own: a letter sent from it shows once the NF-e list has searched again.
class CartaCorrecaoModal : public BottomSheet
{
    Q_OBJECT
public:
    CartaCorrecaoModal(QWidget *context, QList<NFeCartaDeCorrecao> cartas, qint64 idFilial,
                       std::optional<qint64> numeroNfe, QString uuidNfe);

    const QList<NFeCartaDeCorrecao> cartas;
    const qint64 idFilial;
    const std::optional<qint64> numeroNfe;
    const QString uuidNfe;

    // The note's number as the prompts and messages show it (empty without one).
    QString numero() const;

    // "Adicionar Carta de Correção": the prompt, then the post.
    QCoro::Task<> adicionarCarta();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *criarCartao(const NFeCartaDeCorrecao &carta, QWidget *pai);
};

// Opens the sheet over the context and finishes when it closes (by "Sair", a click outside,
// Esc, or the "Fechar" of the success message after a letter was sent).
QCoro::Task<> showCartaCorrecaoModal(QWidget *context, QList<NFeCartaDeCorrecao> cartas, qint64 idFilial,
                                     std::optional<qint64> numeroNfe, QString uuidNfe);

// Saves one document of a letter, sent as base64, where the user chooses, proposing
// `nome` + `extensao` (made safe for a file name). A document that is none or empty saves
// nothing. A failure goes to the debug console ("Erro ao baixar a NFe: ") and is told in the
// message bar.
QCoro::Task<> shareFile(QWidget *context, std::optional<QString> content, QString nome, QString extensao);
