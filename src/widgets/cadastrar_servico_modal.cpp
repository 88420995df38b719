/*
 * Describes two registers, of services with prices and of technicians, and opens them in
 * RegisterDialog. kind chooses between servicos and responsaveis, each of which lays its path, row
 * reader, fields and callbacks over the common base from RegistrosOs. An add checks the input
 * first and builds its request through pedidoAdicionar only when the input holds up. lerPreco and
 * preco are the two directions of the price text: typed text to number, and number to the text in
 * the list.
 */
#include "widgets/cadastrar_servico_modal.h"

#include "models/responsavel.h"
#include "models/servico.h"
#include "services/api_query.h"
#include "widgets/registros_os.h"

#include <QLocale>
#include <cmath>

namespace PessoalOs {

namespace {

using Register::Entry;

// Two decimals, a comma and no thousands separator: 1234.5 gives "1234,50". QString::number
// ignores the user's locale, so the separator to replace is a point on every system.
QString preco(double valor)
{
    return QString::number(valor, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// A technician's row: the name cut to 15 characters (then "..."), in upper case.
QString nomeCurto(const std::optional<QString> &nome)
{
    if (!nome)
        return QString();
    // A name of 15 characters stays whole; one of 16 loses its last character and becomes 18 long
    // with the dots.
    const QString curto = nome->size() > 15 ? nome->left(15) + QStringLiteral("...") : *nome;
    return curto.toUpper();
}

// What the adds of both registers share: the path, the question and an empty JSON object that the
// caller fills. The method is left at Request's default.
Register::Request pedidoAdicionar(QString caminho, QString pergunta)
{
    Register::Request r;
    r.caminho = std::move(caminho);
    r.pergunta = std::move(pergunta);
    r.corpo = HttpService::Body::object();
    return r;
}

Register::Kind servicos()
{
    auto k = RegistrosOs::base(QStringLiteral("cadastrarServicoDialog"), QStringLiteral("Cadastrar Serviços"));
    k.lista = QStringLiteral("OS/Servicos");
    k.lerLista = [](const JsonRead::Value &lista) {
        return JsonRead::readList<Entry>(lista, "servicos", [](const auto &o) {
            const auto s = Servico::fromJson(o);
            Entry e;
            e.id = s.idServico;
            // A service "Troca" at 12.5 reads "TROCA (R$ 12,50)"; one without a price reads as
            // 0,00.
            e.linha = s.nome.value_or(QString()).toUpper() + QStringLiteral(" (R$ ") + preco(s.preco.value_or(0))
                + QStringLiteral(")");
            e.detalhe = RegistrosOs::data(s.dataCadastro);
            return e;
        });
    };
    k.falhaLista = QStringLiteral("Ocorreu um erro ao tentar buscar os Serviços");
    // The order sets the indexes that adicionar reads: 0 is the name, 1 the price.
    k.campos = {Register::Field::texto(QStringLiteral("Nome"), 50), Register::Field::texto(QStringLiteral("Preço"))};
    k.adicionar = [](const Register::Input &in, const QList<Entry> &) -> Register::AddStep {
        const QString nome = in.textos.value(0);
        const auto valor = lerPreco(in.textos.value(1));
        // valor is tested before it is read, since lerPreco may return none. "0,00" is a valid
        // number and is stopped by the last test.
        if (nome.isEmpty() || !valor || *valor <= 0)
            return Register::Stop{};
        auto r = pedidoAdicionar(QStringLiteral("OS/Servicos"), QStringLiteral("Deseja realmente cadastrar um novo serviço ?"));
        r.corpo["nome"] = nome.toUpper().toStdString();
        // Sent as a JSON number, not as the typed text: "12,5" travels as 12.5.
        r.corpo["preco"] = *valor;
        r.corpo["idFuncionario"] = RegistrosOs::idFuncionario();
        return r;
    };
    k.sucessoAdicionar = QStringLiteral("Servicos cadastrado com sucesso");
    k.falhaAdicionar = QStringLiteral("Erro ao cadastrar Servicos");
    k.excluir = [](const Entry &e) {
        return RegistrosOs::exclusao(ApiQuery(QStringLiteral("OS/Servicos"))
                                         .add("idServico", e.id)
                                         .add("idFuncionario", RegistrosOs::idFuncionario()),
                                     QStringLiteral("Deseja realmente deletar o serviço ?"));
    };
    k.sucessoExcluir = QStringLiteral("Serviço deletado com sucesso");
    k.falhaExcluir = QStringLiteral("Erro ao deletar Serviço");
    return k;
}

Register::Kind responsaveis()
{
    auto k = RegistrosOs::base(QStringLiteral("cadastrarResponsavelDialog"), QStringLiteral("Cadastrar responsável"));
    k.lista = QStringLiteral("OS/Responsaveis");
    k.lerLista = [](const JsonRead::Value &lista) {
        return JsonRead::readList<Entry>(lista, "responsaveis", [](const auto &o) {
            const auto r = Responsavel::fromJson(o);
            Entry e;
            e.id = r.idResponsavel;
            e.linha = nomeCurto(r.nome);
            // The row holds only the shortened name, so the full one is kept here for the question
            // asked before a delete.
            e.dados.insert(QStringLiteral("nome"), r.nome.value_or(QString()));
            return e;
        });
    };
    k.falhaLista = QStringLiteral("Ocorreu um erro ao tentar buscar os Responsaveis");
    k.campos = {Register::Field::texto(QStringLiteral("Nome"), 50)};
    k.adicionar = [](const Register::Input &in, const QList<Entry> &) -> Register::AddStep {
        const QString nome = in.textos.value(0);
        if (nome.isEmpty())
            return Register::Stop{};
        // The question shows the name as typed, while the body below sends it in upper case.
        auto r = pedidoAdicionar(QStringLiteral("OS/Responsaveis"),
                                 QStringLiteral("Deseja realmente cadastrar o responsável ") + nome + QStringLiteral(" ?"));
        r.corpo["nome"] = nome.toUpper().toStdString();
        r.corpo["idFuncionario"] = RegistrosOs::idFuncionario();
        return r;
    };
    k.sucessoAdicionar = QStringLiteral("Responsavel cadastrado com sucesso");
    k.falhaAdicionar = QStringLiteral("Erro ao cadastrar Responsavel");
    // Reads the name back under the key that lerLista stored it with; the two keys must stay
    // equal, or the question would lose the name.
    k.excluir = [](const Entry &e) {
        return RegistrosOs::exclusao(ApiQuery(QStringLiteral("OS/Responsaveis"))
                                         .add("idResponsavel", e.id)
                                         .add("idFuncionario", RegistrosOs::idFuncionario()),
                                     QStringLiteral("Deseja realmente deletar o responsável ")
                                         + e.dados.value(QStringLiteral("nome")).toString() + QStringLiteral(" ?"));
    };
    k.sucessoExcluir = QStringLiteral("Responsavel deletado com sucesso");
    k.falhaExcluir = QStringLiteral("Erro ao deletar Responsavel");
    return k;
}

} // namespace

// Every comma becomes a point before parsing, so "12,5" gives 12.5, while "1.234,5" becomes
// "1.234.5" and fails. A lone separator is the decimal one even before three digits: "1.234" and
// "1,234" both give 1.234, not 1234.
std::optional<double> lerPreco(const QString &texto)
{
    QString ponto = texto;
    ponto.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    // The C locale takes the point as the decimal separator whatever the system's language is.
    const double valor = QLocale::c().toDouble(ponto.trimmed(), &ok);
    // The finite check matters to servicos: NaN <= 0 and infinity <= 0 are both false, so its test
    // for a positive price would let such a value through.
    if (!ok || !std::isfinite(valor))
        return std::nullopt;
    return valor;
}

// A Tipo other than servico gives the register of technicians.
Register::Kind kind(Tipo tipo)
{
    return tipo == Tipo::servico ? servicos() : responsaveis();
}

} // namespace PessoalOs

QCoro::Task<> showCadastrarServicoDialog(QWidget *context)
{
    return RegisterDialog::show(context, PessoalOs::kind(PessoalOs::Tipo::servico));
}

QCoro::Task<> showCadastrarResponsavelDialog(QWidget *context)
{
    return RegisterDialog::show(context, PessoalOs::kind(PessoalOs::Tipo::responsavel));
}
