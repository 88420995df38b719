#pragma once

// The service-order form's values and the rules that work on them alone (no widgets): the
// cycle of its sections, the service and product lines, the attachments, the checks of a
// save and the order's body.

#include "models/filiais.h"
#include "models/os.h"
#include "models/pessoas.h"
#include "models/produto.h"
#include "models/responsavel.h"
#include "models/servico.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

// One service line. An edited order may name a service or a technician that is not among
// the loaded ones: the line then has none, and the order cannot be saved until it is removed.
struct ServicoOSForm
{
    std::optional<Servico> servico;
    std::optional<Responsavel> responsavel;
    QString descricaoServicoAdicional;
    double preco = 0.0;
};

// One product line.
struct ProdutoOSForm
{
    int idProduto = 0;
    QString descricao;
    double qtd = 0.0;
    double preco = 0.0;
};

// One attachment: the file's bytes, the same in standard base64 for the body, the extension
// its MIME type is sent with, and the picture its card shows (none for what is not a
// picture), made once where the file is read.
struct ImageData
{
    QByteArray base64;
    QString extensao;
    QByteArray bytes;
    QImage miniatura;
};

struct OsFormState
{
    QList<Filiais> filiais;
    QList<Responsavel> responsaveis;
    QList<Servico> servicos;

    std::optional<Filiais> filialSelecionada;
    std::optional<Pessoas> cliente;
    std::optional<Responsavel> responsavel;
    std::optional<QString> status = QStringLiteral("ORCAMENTO");
    // A picked day is local midnight; an edited order's date-time keeps how it was read.
    std::optional<QDateTime> proximaRevisao;
    QList<ServicoOSForm> servicosOs;
    QList<ProdutoOSForm> produtosOs;
    QList<ImageData> imagens;
    QString secaoAtual = QStringLiteral("Cliente");

    // The inputs of the line sections.
    std::optional<Servico> servicoSelecionado;
    std::optional<Responsavel> responsavelServico;
    QString descricaoAdicional;
    QString valorServico = QStringLiteral("0");
    std::optional<Produto> produtoSelecionado;
    QString produto;
    QString quantidade = QStringLiteral("1");
    QString valorProduto = QStringLiteral("0");

    // The typed texts of the other sections.
    QString km;
    QString atendimento;
    QString serie;
    QString placa;
    QString dataRevisao;
    QString problemaRelatado;
    QString problemaEncontrado;
    QString observacoes;
};

namespace OsRegras {

// The nine sections, and the order in which a branch's profile ("EQUIPAMENTO", none, or any
// other text for vehicles) goes through them.
const QStringList &secoes();
QStringList ordemSecoes(const std::optional<QString> &perfilOs);
// The section after (or before) this one under the profile, wrapping around.
QString secaoVizinha(const QString &secao, const std::optional<QString> &perfilOs, bool proxima);

// The status entries: the text shown and the status it stands for.
const QList<QPair<QString, QString>> &statusOs();

// A typed number: commas read as points; none for text that is not a number.
std::optional<double> lerNumero(const QString &texto);
// Two decimals, decimal comma, no thousands separator.
QString numero(double valor);
// The product row's subtotal, quantity times price to the centavo.
QString subtotal(const ProdutoOSForm &linha);
// "dd/MM/yyyy".
QString data(const QDateTime &quando);
// The name a person is shown by: the name, else the trade name, else nothing.
QString nomePessoa(const std::optional<Pessoas> &pessoa);
// A register entry's name, or "Nome não encontrado".
QString nomeOuAviso(const std::optional<QString> &nome);

// The checks of a new service line, in their order; the first failure's text, or the line.
std::variant<QString, ServicoOSForm> novoServico(const OsFormState &estado);
// Appends a checked service line and empties its inputs.
void adicionarServico(OsFormState &estado, ServicoOSForm linha);
// The product's point-of-sale price in the branch, else 0.
double precoProduto(const Produto &produto, const std::optional<Filiais> &filial);
// The inputs of the product section once a product was picked.
void escolherProduto(OsFormState &estado, const Produto &produto);
// The checks of a new product line, in their order; the first failure's text, or the line.
std::variant<QString, ProdutoOSForm> novoProduto(const OsFormState &estado);
void adicionarProduto(OsFormState &estado, ProdutoOSForm linha);

// The MIME type of a file by the extension of its path (lower case); "application/octet-stream"
// when the table lacks it.
QString mimeDoCaminho(const QString &caminho);
// The extension an attachment of this type is sent with: the table's first for the type, else
// the type itself; without its first point, in lower case.
QString extensaoDoMime(const QString &mime);
// The card's picture of these bytes (at most 400 px a side), or none when they are no picture.
QImage miniatura(const QByteArray &bytes);
// Reads one picked file whole (any thread): its bytes, base64, extension and picture.
// Fails with AppError when the file cannot be read.
ImageData lerArquivo(const QString &caminho);
// An attachment of an edited order. Text that is not base64 keeps its text (sent again as
// it came) with no bytes.
ImageData deMedia(const Media &media);

// An edited order as the form shows it (its customer comes by its own request).
void carregarOS(OsFormState &estado, const OS &os);
// An order's revision date-time; none when it has none or it is not ISO 8601.
std::optional<QDateTime> lerRevisao(const std::optional<QString> &texto);
// A moment as the body writes it: to the millisecond, "Z" after one in UTC, no zone otherwise.
QString iso(const QDateTime &quando);

// The checks of "Registrar OS", in their order; the first failure's text, or none.
std::optional<QString> primeiraFalha(const OsFormState &estado);
// "OS/OS", or "OS/OS?idOS=" and the edited order's id.
QString caminho(const std::optional<OS> &os);
// The whole order, lines and attachments included.
nlohmann::ordered_json corpoOS(const OsFormState &estado, int idFuncionarioEmissao);

} // namespace OsRegras
