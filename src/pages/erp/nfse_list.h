#pragma once

#include "models/filiais.h"
#include "models/nfse.h"
#include "pages/erp/lista_fiscal.h"
#include "widgets/paged_card_list.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>


// The ERP page "Nota de Serviço": the NFS-e of the chosen branches issued within a range of
// dates, as cards. Each card offers what its status allows: a note kept for later or
// refused is edited in the NFS-e form (unless the server marks it issued); an authorised
// note saves its XML, shares its PDF through the document output dialog and is cancelled
// with a coded reason. A refused note also shows its rejection reason ("Ver menssagem").
// "+" opens the form for a new note; a new search starts only from the search button, a
// closed form or an accepted cancellation.
class NfseList : public QWidget
{
    Q_OBJECT
public:
    explicit NfseList(QWidget *parent = nullptr);

    // What a card's buttons do, left to right.
    enum class Acao { editar, baixarXml, compartilhar, cancelar };
    // The buttons of a note: edit for no status, "Negado" or "Erro" while not issued;
    // XML, share and cancel for "Autorizado" (share needs nothing more to be shown; XML and
    // cancel are left out when the note lacks what they send: its "xmlProc" is checked when
    // pressed, but a cancellation without "uuid" or branch is not offered); none otherwise.
    static QList<Acao> acoesDaNota(const NFSe &nota);
    // A status shown in red: absent, "Negado" or "Erro".
    static bool statusRecusado(const std::optional<QString> &statusFinal);

    // Opens the NFS-e form over the page (NFSeForm::show unless a test puts a plain function
    // in its place; empty restores it).
    using AbrirNfseForm = std::function<QCoro::Task<>(QWidget *context, std::optional<NFSe> nfse)>;
    static void setAbrirNfseForm(AbrirNfseForm abrir);

    void _refreshSearch();
    void _loadMore();
    QCoro::Task<QList<NFSe>> getNfse(int pagina);
    QString caminhoDaPagina(int pagina) const;

    const QList<NFSe> &notas() const { return _fiscal.lista()->itens(); }
    FilterBar *filtros() const { return _fiscal.filtros(); }
    PagedCardList *lista() const { return _fiscal.lista(); }

    QCoro::Task<> verMensagem(NFSe nota);
    QCoro::Task<> baixarXml(NFSe nota);
    QCoro::Task<> compartilhar(NFSe nota);
    QCoro::Task<> cancelar(NFSe nota);
    QCoro::Task<> abrirForm(std::optional<NFSe> nota);

private:
    QList<ListaFiscal::Linha> linhasDoCartao(const NFSe &nota);
    QList<ListaFiscal::Botao> botoesDoCartao(const NFSe &nota);
    QCoro::Task<> mostrarFalhaBusca();

    QList<Filiais> _filiais;
    ListaFiscal::Lista<NFSe> _fiscal;
};
