/*
 * Works out the rules of the service-order form on an OsFormState that the caller owns, without
 * touching a widget. Typed entries become lines in two steps: one function checks them and builds
 * the line, another appends it and resets the entry. Picked files and stored media both end up as
 * ImageData, with base64 for sending and a thumbnail for showing. An edited order is poured into
 * the state by carregarOS, which needs the services, technicians and branches loaded before it. To
 * save, primeiraFalha has to pass before corpoOS, which writes 0 where a required choice is
 * missing.
 */
#include "pages/erp/os_form_state.h"

#include "core/app_error.h"
#include "core/centavos.h"
#include "core/money.h"
#include "platform/mime_types.h"
#include "services/api_query.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTimeZone>

namespace OsRegras {

namespace {

// These texts are the sections' identities as well as their titles: secaoVizinha compares them
// exactly, so callers have to pass the same spelling, accents included.
const QString cliente = QStringLiteral("Cliente");
const QString carro = QStringLiteral("Carro");
const QString equipamento = QStringLiteral("Equipamento");
const QString servicosExecutados = QStringLiteral("Servi\u00e7os Executados");
const QString produtosUtilizados = QStringLiteral("Produtos Utilizados");
const QString problemaRelatado = QStringLiteral("Problema Relatado");
const QString problemaEncontrado = QStringLiteral("Problema Encontrado");
const QString observacoes = QStringLiteral("Observa\u00e7\u00f5es");
const QString anexos = QStringLiteral("Anexos");

// An empty optional is not equal to the text, so an order without a profile gives false here;
// callers that treat it differently test for it themselves.
bool soEquipamento(const std::optional<QString> &perfil) { return perfil == QStringLiteral("EQUIPAMENTO"); }

} // namespace

// The full order of the form. secaoVizinha spells the same order out in its own branches, so a new
// section has to be added in both places.
const QStringList &secoes()
{
    static const QStringList s{cliente,          carro,           equipamento,        servicosExecutados, produtosUtilizados,
                               problemaRelatado, problemaEncontrado, observacoes, anexos};
    return s;
}

QStringList ordemSecoes(const std::optional<QString> &perfilOs)
{
    QStringList ordem = secoes();
    if (!perfilOs)
        return ordem;
    // A profile leaves eight of the nine sections: EQUIPAMENTO drops the car, and any other value
    // drops the equipment. Without a profile both stay.
    ordem.removeOne(soEquipamento(perfilOs) ? carro : equipamento);
    return ordem;
}

// The sections form a ring: forward from Anexos leads to Cliente, and back from Cliente to Anexos.
// From Cliente, forward is Equipamento for the EQUIPAMENTO profile and Carro otherwise; without a
// profile Carro is followed by Equipamento.
QString secaoVizinha(const QString &secao, const std::optional<QString> &perfilOs, bool proxima)
{
    // Told section by section: after a change of branch the form may stand on a section that
    // the new profile leaves out, and goes on from there.
    const bool semPerfil = !perfilOs.has_value();
    const bool equip = soEquipamento(perfilOs);
    if (secao == cliente)
        return proxima ? (equip ? equipamento : carro) : anexos;
    // Also answers for a form left standing here under the EQUIPAMENTO profile: forward goes to
    // the services and back to the client.
    if (secao == carro)
        return proxima ? (semPerfil ? equipamento : servicosExecutados) : cliente;
    if (secao == equipamento)
        return proxima ? servicosExecutados : (semPerfil ? carro : cliente);
    if (secao == servicosExecutados)
        return proxima ? produtosUtilizados : ((equip || semPerfil) ? equipamento : carro);
    if (secao == produtosUtilizados)
        return proxima ? problemaRelatado : servicosExecutados;
    if (secao == problemaRelatado)
        return proxima ? problemaEncontrado : produtosUtilizados;
    if (secao == problemaEncontrado)
        return proxima ? observacoes : problemaRelatado;
    if (secao == observacoes)
        return proxima ? anexos : problemaEncontrado;
    if (secao == anexos)
        return proxima ? cliente : observacoes;
    // A name that matches no section starts again from the first.
    return cliente;
}

// The readable name comes first, then the code in capitals without accents.
const QList<QPair<QString, QString>> &statusOs()
{
    static const QList<QPair<QString, QString>> s = {
        {QStringLiteral("Aprovada"), QStringLiteral("APROVADA")},
        {QStringLiteral("Or\u00e7amento"), QStringLiteral("ORCAMENTO")},
        {QStringLiteral("Aberta"), QStringLiteral("ABERTA")},
        {QStringLiteral("Andamento"), QStringLiteral("ANDAMENTO")},
        {QStringLiteral("Reprovada"), QStringLiteral("REPROVADA")},
        {QStringLiteral("Finalizada"), QStringLiteral("FINALIZADA")},
    };
    return s;
}

// Gives no value for text that is not a number, which the callers take as a reason to refuse the
// entry or keep the old value.
std::optional<double> lerNumero(const QString &texto) { return Money::parseDecimal(texto); }

QString numero(double valor) { return Money::formatDecimal(valor); }

QString subtotal(const ProdutoOSForm &linha)
{
    // The product is turned into centavos before it is written, so the text is an amount of money:
    // 1.5 at 10 gives 15 reais. An amount that cannot be held in centavos gives an empty text.
    const auto centavos = Centavos::fromReais(linha.qtd * linha.preco);
    return centavos ? centavos->texto() : QString();
}

QString data(const QDateTime &quando) { return quando.toString(QStringLiteral("dd/MM/yyyy")); }

QString nomePessoa(const std::optional<Pessoas> &pessoa)
{
    if (!pessoa)
        return QString();
    // A name that is present wins even if it is empty; nomeFantasia is used only when there is no
    // name at all.
    if (pessoa->nome)
        return *pessoa->nome;
    return pessoa->nomeFantasia.value_or(QString());
}

QString nomeOuAviso(const std::optional<QString> &nome) { return nome.value_or(QStringLiteral("Nome n\u00e3o encontrado")); }

// --- Lines -------------------------------------------------------------------------------

std::variant<QString, ServicoOSForm> novoServico(const OsFormState &estado)
{
    // The first check that fails decides the message, and the state is not changed. Zero is a
    // valid price here, a negative one is not.
    const auto valor = lerNumero(estado.valorServico);
    if (!valor || *valor < 0.0)
        return QStringLiteral("Valor invalido");
    if (!estado.servicoSelecionado)
        return QStringLiteral("Servico nao selecionado");
    if (!estado.responsavelServico)
        return QStringLiteral("Responsavel nao selecionado");
    // The accents in this message are letters followed by combining marks, so a plain comparison
    // with the same words typed in single accented characters fails.
    if (estado.descricaoAdicional.size() > 400)
        return QStringLiteral("O campo Descric\u0327a\u0303o Adicional deve ter no ma\u0301ximo 400 caracteres");
    return ServicoOSForm{estado.servicoSelecionado, estado.responsavelServico, estado.descricaoAdicional, *valor};
}

// The line was built as a copy of the entry, so resetting the entry does not reach it. The reset
// happens only here, after the checks have passed.
void adicionarServico(OsFormState &estado, ServicoOSForm linha)
{
    estado.servicosOs.append(std::move(linha));
    estado.servicoSelecionado.reset();
    estado.responsavelServico.reset();
    estado.descricaoAdicional.clear();
    estado.valorServico.clear();
}

// The price belongs to a branch: without a branch, or without a price for it, the result is 0.
double precoProduto(const Produto &produto, const std::optional<Filiais> &filial)
{
    if (!filial)
        return 0.0;
    return produto.precoPdv(*filial).value_or(0.0);
}

void escolherProduto(OsFormState &estado, const Produto &produto)
{
    // The whole product is kept, because novoProduto takes the id and the name from it and not
    // from the text shown in the field.
    estado.produtoSelecionado = produto;
    estado.produto = nomeOuAviso(produto.nomeProduto);
    // The price is that of the branch selected at this moment, so the branch has to be in the
    // state before the product is chosen.
    estado.valorProduto = numero(precoProduto(produto, estado.filialSelecionada));
    estado.quantidade = QStringLiteral("1");
}

std::variant<QString, ProdutoOSForm> novoProduto(const OsFormState &estado)
{
    // Any number is a quantity, zero and negative ones too (a return, a correction).
    const auto qtd = lerNumero(estado.quantidade);
    if (!qtd)
        return QStringLiteral("Quantidade inv\u00e1lida");
    // The price may have any sign as well, unlike that of a service.
    const auto preco = lerNumero(estado.valorProduto);
    if (!preco)
        return QStringLiteral("Pre\u00e7o inv\u00e1lido");
    if (!estado.produtoSelecionado)
        return QStringLiteral("Produto nao selecionado");
    const Produto &p = *estado.produtoSelecionado;
    // The name is copied into the line, where it can be edited later while the id goes on pointing
    // to the product.
    return ProdutoOSForm{p.idProduto, nomeOuAviso(p.nomeProduto), *qtd, *preco};
}

void adicionarProduto(OsFormState &estado, ProdutoOSForm linha)
{
    estado.produtosOs.append(std::move(linha));
    estado.produtoSelecionado.reset();
    estado.produto.clear();
    // The entry goes back to 1 and a formatted 0, ready for the next product, where the service
    // entry goes back to empty texts.
    estado.quantidade = QStringLiteral("1");
    estado.valorProduto = numero(0.0);
}

// --- Attachments -------------------------------------------------------------------------

QString mimeDoCaminho(const QString &caminho)
{
    // Takes what follows the last dot, so foto.JPG is looked up as jpg. Without a dot, or with the
    // dot at the very end, the whole path is looked up instead; an extension that is not known
    // gives the general binary type.
    const qsizetype ponto = caminho.lastIndexOf(QLatin1Char('.'));
    const QString extensao = (ponto < 0 || ponto == caminho.size() - 1) ? caminho : caminho.mid(ponto + 1);
    return MimeTypes::tipoDaExtensao(extensao.toLower()).value_or(QStringLiteral("application/octet-stream")).toLower();
}

QString extensaoDoMime(const QString &mime)
{
    const QString tipo = mime.toLower();
    // A type without a known extension stands in for it, so the result is empty only if the type
    // or the extension found is. The first dot is then removed: .jpg becomes jpg.
    QString extensao = MimeTypes::primeiraExtensao(tipo).value_or(tipo);
    const qsizetype ponto = extensao.indexOf(QLatin1Char('.'));
    if (ponto >= 0)
        extensao.remove(ponto, 1);
    return extensao.toLower();
}

// Gives a null image for bytes that are empty or cannot be decoded; desenhoCartao then draws the
// grey card with the extension.
QImage miniatura(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QImage();
    // Declared before the reader, which reads through it, so that it is destroyed after it.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file, without which many phone photos would lie on
    // their side.
    reader.setAutoTransform(true);
    // A photo of many megapixels is decoded at the card's scale (JPEG decodes scaled itself).
    const QSize tamanho = reader.size();
    constexpr int lado = 400;
    // The shorter side becomes 400, twice the card's 200: a photo of 4000 by 3000 is decoded at
    // 533 by 400. If the format does not tell its size beforehand, the picture is decoded at full
    // size.
    if (tamanho.isValid() && (tamanho.width() > lado || tamanho.height() > lado))
        reader.setScaledSize(tamanho.scaled(lado, lado, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

// Throws AppError when the file cannot be opened or read to its end; lerArquivos turns that into
// the text of the failure.
ImageData lerArquivo(const QString &caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("N\u00e3o foi poss\u00edvel ler o arquivo %1: %2").arg(caminho, arquivo.errorString()));
    ImageData imagem;
    imagem.bytes = arquivo.readAll();
    // readAll returns whatever it got and does not report a failure itself. Without this check a
    // file cut short by a read error would be attached as if it were whole.
    if (arquivo.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("N\u00e3o foi poss\u00edvel ler o arquivo %1: %2").arg(caminho, arquivo.errorString()));
    imagem.base64 = imagem.bytes.toBase64();
    // The extension is found through the type and not copied from the name, so two spellings of
    // one type come out the same.
    imagem.extensao = extensaoDoMime(mimeDoCaminho(caminho));
    imagem.miniatura = miniatura(imagem.bytes);
    return imagem;
}

ImageData deMedia(const Media &media)
{
    ImageData imagem;
    // The stored text is kept as it came, so corpoOS sends an untouched attachment back unchanged.
    imagem.base64 = media.base64Content.toLatin1();
    // Text that is not valid base64 leaves the bytes empty. The card then has no thumbnail, but
    // the attachment stays in the list.
    if (auto decodificado = QByteArray::fromBase64Encoding(imagem.base64, QByteArray::AbortOnBase64DecodingErrors))
        imagem.bytes = std::move(*decodificado);
    imagem.extensao = extensaoDoMime(media.mimeType);
    imagem.miniatura = miniatura(imagem.bytes);
    return imagem;
}

// --- An edited order ---------------------------------------------------------------------

std::optional<QDateTime> lerRevisao(const std::optional<QString> &texto)
{
    // A missing text and an unreadable one both give no date. The fuller forms are tried before
    // the day alone.
    if (!texto)
        return std::nullopt;
    QDateTime quando = QDateTime::fromString(*texto, Qt::ISODateWithMs);
    if (!quando.isValid())
        quando = QDateTime::fromString(*texto, Qt::ISODate);
    if (!quando.isValid()) {
        // A day alone is midnight of that day.
        const QDate dia = QDate::fromString(*texto, Qt::ISODate);
        if (!dia.isValid())
            return std::nullopt;
        // Midnight in local time, so iso later writes it without a zone.
        quando = QDateTime(dia, QTime(0, 0));
    }
    // A moment with a zone is held in UTC, as it is sent back.
    if (quando.timeSpec() != Qt::LocalTime)
        quando = quando.toUTC();
    return quando;
}

QString iso(const QDateTime &quando)
{
    // The Z is added only to a moment in UTC; a local one is written without a zone, as it was
    // read. With lerRevisao, a time of 14:00 at -03:00 becomes 17:00 and goes out ending in Z.
    const QString texto = quando.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    return quando.timeSpec() == Qt::UTC ? texto + QLatin1Char('Z') : texto;
}

void carregarOS(OsFormState &estado, const OS &os)
{
    // Both lookups return copies from the lists in the state, so those must be loaded before this
    // runs; an id that is not there gives no value. The client is not set here, though
    // primeiraFalha asks for one.
    auto responsavelDe = [&estado](int id) -> std::optional<Responsavel> {
        for (const auto &r : estado.responsaveis)
            if (r.idResponsavel == id)
                return r;
        return std::nullopt;
    };
    auto servicoDe = [&estado](int id) -> std::optional<Servico> {
        for (const auto &s : estado.servicos)
            if (s.idServico == id)
                return s;
        return std::nullopt;
    };

    estado.responsavel = os.idTecnicoResponsavel ? responsavelDe(*os.idTecnicoResponsavel) : std::nullopt;
    estado.servicosOs.clear();
    // A line whose service or technician is not found is still kept, so the user sees it;
    // primeiraFalha then stops the order from being saved until it is removed.
    for (const auto &l : os.servicos)
        estado.servicosOs.append({servicoDe(l.idServico), responsavelDe(l.tecnicoResponsavel), l.descricaoServicoAdicional, l.preco});
    estado.produtosOs.clear();
    for (const auto &p : os.produtos)
        estado.produtosOs.append(
            {p.idProduto.value_or(0), p.descricao.value_or(QString()), p.qtd.value_or(0.0), p.preco.value_or(0.0)});
    // Reset before the search, so that a branch that is not in the list leaves none selected
    // instead of the one from before.
    estado.filialSelecionada.reset();
    if (os.idFilial)
        for (const auto &f : estado.filiais)
            if (f.idFilial == *os.idFilial) {
                estado.filialSelecionada = f;
                break;
            }
    estado.status = os.statusOs;
    estado.proximaRevisao = lerRevisao(os.proximaRevisao);
    // The text shown is derived from the date above, and the two have to be set together.
    estado.dataRevisao = estado.proximaRevisao ? data(*estado.proximaRevisao) : QString();
    estado.placa = os.placa.value_or(QString());
    estado.serie = os.serie.value_or(QString());
    estado.km = os.km.value_or(QString());
    estado.atendimento = os.atendimento.value_or(QString());
    estado.problemaRelatado = os.descricaoProblemaRelatado.value_or(QString());
    estado.problemaEncontrado = os.descricaoProblemaEncontrado.value_or(QString());
    estado.observacoes = os.obs.value_or(QString());
    QList<ImageData> imagens;
    for (const auto &m : os.medias)
        imagens.append(deMedia(m));
    estado.imagens = std::move(imagens);
}

// --- Saving ------------------------------------------------------------------------------

std::optional<QString> primeiraFalha(const OsFormState &estado)
{
    // The checks run in a fixed order and only the first failure is told; no value means that the
    // order may be saved.
    if (!estado.filialSelecionada)
        return QStringLiteral("Selecione uma filial");
    if (!estado.cliente)
        return QStringLiteral("Selecione um cliente");
    if (!estado.status || estado.status->isEmpty())
        return QStringLiteral("Selecione um status");
    if (!estado.responsavel)
        return QStringLiteral("Selecione um respons\u0061\u0301vel");
    if (estado.km.size() > 50)
        return QStringLiteral("O campo KM deve ter no ma\u0301ximo 50 caracteres");
    // An order is for a vehicle or for equipment, so a plate and a serial number exclude each
    // other. Both may be empty.
    if (!estado.serie.isEmpty() && !estado.placa.isEmpty())
        return QStringLiteral("A OS s\u00f3 pode ser criada para veiculo ou equipamentos");
    // A line of an edited order whose service or technician was not loaded has no id to send.
    for (int i = 0; i < estado.servicosOs.size(); ++i) {
        // The message counts from 1, as a reader does: the line at index 0 is named as service 1.
        const auto &l = estado.servicosOs.at(i);
        if (!l.servico || !l.responsavel)
            return QStringLiteral("O servi\u00e7o %1 da OS n\u00e3o foi encontrado entre os servi\u00e7os e respons\u00e1veis "
                                  "cadastrados: remova-o antes de registrar")
                .arg(i + 1);
    }
    return std::nullopt;
}

QString caminho(const std::optional<OS> &os)
{
    // Without an order the path is the plain one; an edited order adds its id to the query.
    if (!os)
        return QStringLiteral("OS/OS");
    return ApiQuery(QStringLiteral("OS/OS")).add("idOS", os->idOs);
}

namespace {

using OJson = nlohmann::ordered_json;

// The JSON library expects UTF-8, which toStdString gives. A null QString comes out as an empty
// string and not as a JSON null.
OJson texto(const QString &valor) { return valor.toStdString(); }

} // namespace

nlohmann::ordered_json corpoOS(const OsFormState &estado, int idFuncionarioEmissao)
{
    // The ordered type keeps the keys in the order they are written here. Their spelling is part
    // of the request, uneven capitals included, as in Serie beside placa.
    OJson o = OJson::object();
    // The zeros here and in the next two lines stand for a missing choice; once primeiraFalha has
    // passed, all three are set.
    o["idFilial"] = estado.filialSelecionada ? estado.filialSelecionada->idFilial : 0;
    o["idCliente"] = estado.cliente ? estado.cliente->idPessoa : 0;
    o["idTecnicoResponsavel"] = estado.responsavel ? estado.responsavel->idResponsavel : 0;
    o["statusOS"] = texto(estado.status.value_or(QString()));
    // A branch without a price table still sends the key, with null as its value.
    if (estado.filialSelecionada && estado.filialSelecionada->idTabelaPrecoPdv)
        o["idTabelaPrecosProdutos"] = *estado.filialSelecionada->idTabelaPrecoPdv;
    else
        o["idTabelaPrecosProdutos"] = nullptr;
    o["idFuncionarioEmissao"] = idFuncionarioEmissao;
    o["obs"] = texto(estado.observacoes);
    o["descricaoProblemaEncontrado"] = texto(estado.problemaEncontrado);
    o["descricaoProblemaRelatado"] = texto(estado.problemaRelatado);
    o["placa"] = texto(estado.placa);
    o["Serie"] = texto(estado.serie);
    o["atendimento"] = texto(estado.atendimento);
    o["km"] = texto(estado.km);
    // Both sides are wrapped in OJson because the two branches of the conditional need one common
    // type.
    o["ProximaRevisao"] = estado.proximaRevisao ? OJson(iso(*estado.proximaRevisao).toStdString()) : OJson(nullptr);

    OJson produtos = OJson::array();
    for (int i = 0; i < estado.produtosOs.size(); ++i) {
        const auto &p = estado.produtosOs.at(i);
        OJson linha = OJson::object();
        linha["descricao"] = texto(p.descricao);
        linha["idProduto"] = p.idProduto;
        linha["preco"] = p.preco;
        linha["qtd"] = p.qtd;
        // Numbered from 1 by the place in the list, so the sequence has no gaps: after the second
        // of three lines is removed, the others go out as 1 and 2.
        linha["sequencia"] = i + 1;
        produtos.push_back(std::move(linha));
    }
    o["produtos"] = std::move(produtos);

    OJson servicos = OJson::array();
    for (int i = 0; i < estado.servicosOs.size(); ++i) {
        const auto &s = estado.servicosOs.at(i);
        OJson linha = OJson::object();
        // A service without a name sends null here, while an empty additional description goes out
        // as an empty string.
        linha["descricaoServicoPrincipal"] =
            s.servico && s.servico->nome ? OJson(s.servico->nome->toStdString()) : OJson(nullptr);
        linha["descricaoServicoAdicional"] = texto(s.descricaoServicoAdicional);
        linha["idServico"] = s.servico ? s.servico->idServico : 0;
        linha["preco"] = s.preco;
        linha["sequencia"] = i + 1;
        linha["tecnicoResponsavel"] = s.responsavel ? s.responsavel->idResponsavel : 0;
        servicos.push_back(std::move(linha));
    }
    o["servicos"] = std::move(servicos);

    OJson imagens = OJson::array();
    for (const auto &img : estado.imagens) {
        OJson linha = OJson::object();
        // Built from pointer and length, so the base64 text is copied once and without a detour
        // through QString.
        linha["base64"] = std::string(img.base64.constData(), size_t(img.base64.size()));
        linha["extensao"] = texto(img.extensao);
        imagens.push_back(std::move(linha));
    }
    // Moved and not copied, since this array holds the full text of each attachment.
    o["imagens"] = std::move(imagens);
    return o;
}

} // namespace OsRegras
