#pragma once

// The NFS-e issued from a service order that the server already holds: the user ticks the
// order's services, picks the service tax codes that the branch's NFS-e provider asks for,
// the day the service started and, optionally, a mobile number and an e-mail address for
// the note; the server builds and transmits the note from the order.

#include "models/filiais.h"
#include "models/os.h"
#include "widgets/cadastrar_codigos_servico.h"
#include "widgets/modal_dialog.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

class GerarNfseOs : public ModalDialog
{
    Q_OBJECT
public:
    GerarNfseOs(QWidget *context, OS os);

    // One code of a kind as the drop-down offers it: its description and the code sent.
    struct Codigo
    {
        QString descricao;
        std::optional<QString> codigo;
    };
    // The four kinds, in the order they are loaded: CNAE, ISSQN, NBS, national code.
    enum Kind { cnae, issqn, nbs, codTribNac };

    const OS os;
    const std::optional<Filiais> &filialSelecionada() const { return _filial; }
    const QList<Codigo> &lista(Kind k) const { return _codigos[k].lista; }
    std::optional<QDateTime> dataInicioServico() const { return _dataInicio; }

    // Starts the four loads without waiting for them.
    void carregarCodigos();
    QCoro::Task<> getCodigos(Kind k);
    QCoro::Task<> cadastrarCodigos(Kind k);
    QCoro::Task<> escolherData();
    void definirData(QDate dia);
    // The body of "Fiscal/EmitirNfse_OS" from the current values.
    nlohmann::ordered_json corpo() const;
    // "Gerar NFSe": the checks, the question, the request. Once the note was issued, nothing.
    QCoro::Task<> gerar();

private:
    struct Estado
    {
        QList<Codigo> lista;
        std::optional<int> escolhido;
        quint64 geracao = 0;
        QComboBox *combo = nullptr;
    };
    QWidget *linhaCodigo(Kind k, const QString &rotulo, const QString &nome);
    void preencherCombo(Kind k);
    void marcarLinha(int linha);

    std::optional<Filiais> _filial;
    std::optional<QDateTime> _dataInicio;
    QList<bool> _selecionados;
    std::array<Estado, 4> _codigos;
    bool _gerando = false;
    bool _gerada = false;
    QPushButton *_gerarBotao = nullptr;

public:
    QLineEdit *celularField = nullptr;
    QLineEdit *emailField = nullptr;
    QLineEdit *dataField = nullptr;
    QTableWidget *servicosTable = nullptr;
};

// Opens the dialog for the order (a click outside closes it too) and finishes when it has
// closed. An order whose branch is none of the logged employee's is refused with a message.
QCoro::Task<> showGerarNfseOSDialog(QWidget *context, OS os);
