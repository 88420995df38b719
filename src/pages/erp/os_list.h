#pragma once

#include "models/filiais.h"
#include "models/os.h"
#include "models/pessoas.h"
#include "models/responsavel.h"
#include "widgets/paged_card_list.h"
#include "widgets/records_under_way.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class FilterBar;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolButton;

// The ERP page "Ordem de Serviço": the organisation's service orders narrowed by branch,
// emission days, customer, number and serial (and, under "more filters", atendimento, plate,
// technician, status and invoicing), one card per order. The page does not search when it
// opens: the magnifier does, and so do a saved form and a deletion. A card opens the order's
// attachments, issues an NFS-e from it, edits, prints, shares or deletes it; the page's menu
// opens the registers of technicians, services, manufacturers and models.
class OsList : public QWidget
{
    Q_OBJECT
public:
    explicit OsList(QWidget *parent = nullptr);

    // What a card's buttons do, left to right ("anexos" only for an order with media).
    enum class Acao { anexos, nfse, editar, imprimir, compartilhar, excluir };
    static QList<Acao> acoesDaOs(const OS &os);
    // The card's texts: the customer cut at 20 characters, the total of products and services.
    static QString nomeDoCartao(const std::optional<QString> &nome);
    static QString totalDoCartao(const OS &os);

    // Opens the service-order form and the person form over the page (OsForm::show and
    // PessoasForm::show unless a test puts a plain function in their place; empty restores).
    using AbrirOsForm = std::function<QCoro::Task<std::optional<bool>>(QWidget *context, std::optional<OS> os)>;
    static void setAbrirOsForm(AbrirOsForm abrir);
    using AbrirPessoasForm = std::function<QCoro::Task<std::optional<Pessoas>>(QWidget *context, std::optional<Pessoas> pessoa)>;
    static void setAbrirPessoasForm(AbrirPessoasForm abrir);

    QCoro::Task<> getResponsaveis();
    // The search: the cards shown stay until the answer replaces them.
    void getOs();
    QString caminhoDaBusca() const;

    QCoro::Task<> escolherCliente();
    QCoro::Task<> escolherRevisao(bool ate);
    QCoro::Task<> abrirForm(std::optional<OS> os);
    QCoro::Task<> excluir(OS os);

    const QList<OS> &ordens() const { return _lista->itens(); }
    const QList<Responsavel> &responsaveis() const { return _responsaveis; }
    FilterBar *filtros() const { return _filtros; }
    PagedCardList *lista() const { return _lista; }
    QMenu *menu() const { return _menu; }
    QWidget *maisFiltros() const { return _maisFiltros; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<QList<OS>> buscar(int pagina);
    QWidget *criarCartao(const OS &os, QWidget *pai);
    QCoro::Task<> mostrarFalha(QString texto);
    void preencherResponsaveis();
    void mostrarCliente();

    QList<Filiais> _filiais;
    QList<Responsavel> _responsaveis;
    std::optional<Pessoas> _cliente;
    std::optional<QString> _atendimento, _serie, _placa;

    QMenu *_menu = nullptr;
    FilterBar *_filtros = nullptr;
    QLineEdit *_clienteField = nullptr;
    QLineEdit *_numeroField = nullptr;
    QLineEdit *_serieField = nullptr;
    QWidget *_maisFiltros = nullptr;
    QToolButton *_alternar = nullptr;
    QLineEdit *_atendimentoField = nullptr;
    QLineEdit *_placaField = nullptr;
    QComboBox *_responsavelField = nullptr;
    QComboBox *_statusField = nullptr;
    QComboBox *_faturadaField = nullptr;
    QLineEdit *_revisaoDe = nullptr;
    QLineEdit *_revisaoAte = nullptr;
    PagedCards<OS> *_lista = nullptr;
    RecordsUnderWay _excluindo;
};

// The print-type sheet: "A4" or "Térmica" asks the server for the order's ticket as a PDF
// and saves it where the user chooses as "OS_<idOs>.pdf"; "Fechar" closes it.
QCoro::Task<> showPrintTypeModal(QWidget *context, OS os);
// The share step: the customer's e-mail and mobile (when the order has a customer) fill the
// share prompt; confirming asks the server to send the ticket.
QCoro::Task<> compartilharOs(QWidget *context, OS os);
