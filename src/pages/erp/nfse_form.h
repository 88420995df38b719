#pragma once

#include "pages/erp/nfse_form_state.h"
#include "widgets/cadastrar_codigos_servico.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The NFS-e form: a bottom sheet in which a service invoice of one branch is written, then
// kept for later ("Salvar e Continuar Depois") or issued at once ("Salvar e Transmitir
// Agora", asked first). The server builds and transmits the note; the form collects the
// branch, the service taker, the service tax codes that the branch's provider asks for
// (1: ISSQN and CNAE; 2: NBS and the national code), the price, the start date and two texts.
// The codes offered are those linked to the branch; "+" beside a code opens the register of
// that kind, and when it closes the form clears that choice and loads that list again.
class NFSeForm : public QWidget
{
    Q_OBJECT
public:
    explicit NFSeForm(std::optional<NFSe> nfse, QWidget *parent = nullptr);

    // Opens the form over the context (a new note, or a listed one to edit) and finishes
    // when its sheet has closed.
    static QCoro::Task<> show(QWidget *context, std::optional<NFSe> nfse);

    const std::optional<NFSe> nfse;

    // Fills the form from a note: its branch, then its four code lists one after another,
    // then its taker, codes, price, date and texts.
    QCoro::Task<> setNFSe(NFSe nota);
    // One code list of the chosen branch; each finishes when its list is filled or its
    // failure shown. A reply for an earlier branch is dropped.
    QCoro::Task<> getIssqn();
    QCoro::Task<> getCnae();
    QCoro::Task<> getNbs();
    QCoro::Task<> getCodTribNac();
    // The checks, then the post ("emitir" issues the note); nothing once the note was saved.
    QCoro::Task<> cadastrar(bool emitir);

    // The branch drop-down's choice: the four chosen codes go and the four lists load anew.
    void escolherFilial(qint64 idFilial);
    // The taker as the person form gave it (none included).
    void definirPessoa(std::optional<Pessoas> pessoa);

    const _NFSeFormState &estado() const { return _estado; }
    // A note being filled in: the form takes no input until its code lists are in, as their
    // end rewrites the fields.
    bool carregando() const { return _carregando; }
    quint64 geracaoFilial() const { return _geracaoFilial; }
    // The sheet's buttons, kept in view under the content.
    QWidget *acoes() const { return _acoes; }

Q_SIGNALS:
    void fecharSolicitado();

private:
    struct LinhaCodigo
    {
        QWidget *linha = nullptr;
        QComboBox *combo = nullptr;
        QToolButton *mais = nullptr;
    };

    void montar();
    void redesenhar();
    void lerCampos();
    QCoro::Task<> escolherPessoa();
    QCoro::Task<> escolherData();
    QCoro::Task<> cadastrarCodigos(CodigosServico::Tipo tipo);
    QCoro::Task<> getCodigos(CodigosServico::Tipo tipo);
    LinhaCodigo linhaCodigo(const QString &rotulo, const QString &nome, CodigosServico::Tipo tipo);

    _NFSeFormState _estado;
    quint64 _geracaoFilial = 0;
    bool _enviando = false;
    bool _carregando = false;
    bool _salvo = false;
    QWidget *_aviso = nullptr;
    QComboBox *_filial = nullptr;
    QLineEdit *_cliente = nullptr;
    LinhaCodigo _issqn, _cnae, _nbs, _codTribNac;
    QLineEdit *_preco = nullptr;
    QLineEdit *_data = nullptr;
    QPlainTextEdit *_descricao = nullptr;
    QPlainTextEdit *_infComp = nullptr;
    QWidget *_acoes = nullptr;
    QPushButton *_transmitir = nullptr;
    QPushButton *_continuar = nullptr;
};
