#pragma once

// The cash register openings and closings of the logged operator in the point-of-sale
// branch, for one chosen day; each closing receipt goes on to the document output dialog.

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QWidget>
#include <nlohmann/json.hpp>
#include <optional>

class QLineEdit;
class QVBoxLayout;

// Opens the sheet and finishes when it closes. Every opening starts with no day and no rows.
QCoro::Task<> showModalListaAberturaFechamento(QWidget *context);

// The sheet's content.
class ListaAberturaFechamento : public QWidget
{
    Q_OBJECT
public:
    explicit ListaAberturaFechamento(QWidget *parent = nullptr);

    // One opening and closing of the reply, checked when the reply arrives.
    struct Linha
    {
        QString nomeOperador;
        QString idPdv;
        double suprimento = 0;
        QString abertura;   // "dataHoraAbertura" as the web API writes it ("null" when missing)
        QString fechamento; // "dataHoraFechamento", or "null" while the register is open
        std::optional<QString> base64Pdf;
    };
    // Throws AppError when an element does not have the expected keys and types.
    static Linha lerLinha(const nlohmann::json &elemento);

    // The path of the search for a day; throws AppError when the login lacks a value.
    static QString caminhoBusca(const QDate &dia);
    // "Comprovante de fechamento de caixa A F" with each blank, ":" and "/" made "_", and
    // anything else that cannot stand in a file name too (FileOutput::safeFileName); no
    // extension: the document dialog adds ".pdf".
    static QString nomeArquivo(const QString &abertura, const QString &fechamento);

    static QString textoFalhaBusca();
    static QString textoSemComprovante();

    std::optional<QDate> diaEscolhido() const { return _dia; }
    const QList<Linha> &linhas() const { return _linhas; }

    void escolherDia(const QDate &dia);
    QCoro::Task<> escolherData();
    QCoro::Task<> buscar();
    QCoro::Task<> compartilhar(int indice);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void redesenhar();

    QLineEdit *_data;
    QVBoxLayout *_lista;
    std::optional<QDate> _dia;
    QList<Linha> _linhas;
};
