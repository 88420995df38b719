// Every reader fed malformed input: keys taken out, values of every other kind, deeply
// nested values and inputs that are not objects. A read either gives its record or fails
// with AppError; it never crashes and never lets another exception out. Also built with
// AddressSanitizer and UBSan (TARVICO_SANITIZE_SWEEP).

#include "models/cnae.h"
#include "models/cod_trib_nac.h"
#include "models/contas_pagar.h"
#include "models/contas_receber.h"
#include "models/cupom.h"
#include "models/equipamento_os.h"
#include "models/fabricante.h"
#include "models/formas_pagamentos.h"
#include "models/imposto.h"
#include "models/issqn.h"
#include "models/mdfe.h"
#include "models/modelos.h"
#include "models/nbs.h"
#include "models/nfce.h"
#include "models/nfe.h"
#include "models/nfse.h"
#include "models/os.h"
#include "models/paises.h"
#include "models/pessoas.h"
#include "models/produto.h"
#include "models/responsavel.h"
#include "models/servico.h"
#include "models/veiculo_os.h"
#include "models/json_read.h"
#include "models/ticket_venda.h"
#include "record_cases.h"
#include "test_support.h"

#include <QSet>
#include <functional>
#include <string>

using namespace RecordCases;

namespace {

// Drives a table of record readers through mutated JSON and judges only the outcome, "ok" or
// "FAIL", not the fields that were read. The table index becomes a global data row, so the test
// slots below run once per reader and parse that reader's fixture afresh. The mutating tests list
// the places in the fixture with collect, change one place in a private copy and pass it to run,
// which reads it through both JSON libraries. Deep nests take a separate path: withDeep builds
// them from text and runOne reads them through nlohmann alone.
struct Reader
{
    const char *name;
    // The sweeps reach only what is written here, so a key left out is never removed or changed,
    // and an empty list gives collect no elements to visit. A real-number key must be written with
    // a decimal point: 4.5 is Real and may be replaced by a whole number, while 4 would count as
    // Int and wrongKinds would then demand that 7.5 be refused.
    const char *fixture; // a valid object with every key the reader takes
    // The record is thrown away by the callbacks in the table; returning normally or throwing is
    // the whole result.
    std::function<void(const JsonRead::Value &)> read;
    // Matched against the last part of a path only, so one name covers that key at every depth. In
    // Cupom, "desconto" loosens the key in the items, in the payments and in the coupon itself. A
    // list element ends in its index, such as "0", so it stays strict even below a listed key.
    QSet<QString> anyKeys; // keys that take every JSON value (loose numbers and flags)
};

// Hands out a reference to a list that lives until the program ends, so the row names and the
// reader references taken from it stay valid throughout the run.
const QList<Reader> &readers()
{
    // Built once, on the first call. Fields follow the order of Reader: name, fixture, callback,
    // loose keys. A new entry needs no other registration, because the data rows are made from the
    // size of this list. Its reader must require at least one key, since notObjects expects an
    // empty object to fail and keysRemoved expects some removal to fail.
    static const QList<Reader> list = {
    {"Pessoas", R"({"idPessoa":101,"tipoPessoa":"tipoPessoa","documento":"documento","ie":"ie","nome":"nome","nomeFantasia":"nomeFantasia","razaoSocial":"razaoSocial","dataNascimento":"2024-05-09T10:20:30","limiteCredito":9.5,"email":"email","telefoneCelular":"telefoneCelular","siglaUfCorrespondia":"siglaUfCorrespondia","codIbgeUfCorrespondencia":"codIbgeUfCorrespondencia","idUfCorrespondencia":114,"nomeCidadeCorrespondencia":"nomeCidadeCorrespondencia","idCidadeCorrespondencia":116,"codCidadeIbgeCidadeCorrespondencia":"codCidadeIbgeCidadeCorrespondencia","codigoPaisIbge":"codigoPaisIbge","logradouroCorrespondencia":"logradouroCorrespondencia","numeroCorrespondencia":"numeroCorrespondencia","cepCorrespondencia":"cepCorrespondencia","bairroCorrespondencia":"bairroCorrespondencia","idsClassificacao":[1,2]})", [](const JsonRead::Value &j) { (void)Pessoas::fromJson(j); }, {}},
    {"Produto", R"({"tabelasPreco":[{"idEmpresa":101,"nomeFantasia":"nomeFantasia","razaoSocial":"razaoSocial","tabelasPrecos":[{"idTabela":101,"idFilial":102,"margemBrutaVenda":3.5,"percentualComissao":4.5,"nomeTabela":"nomeTabela","preco":6.5,"descontoMinimo":7.5,"descontoMaximo":8.5},{"idTabela":101,"idFilial":102,"margemBrutaVenda":3.5,"percentualComissao":4.5,"nomeTabela":"nomeTabela","preco":6.5,"descontoMinimo":7.5,"descontoMaximo":8.5}]}],"eans":["789","790"],"idProduto":101,"idOrganizacao":102,"nomeProduto":"nomeProduto","nomeLojaVirtual":"nomeLojaVirtual","nomeProdutoEtiqueta":"nomeProdutoEtiqueta","composicaoCustoOperacional":6.5,"composicaoCustoImposto":7.5,"precoMinimoVenda":8.5,"tipoAliquotaICMS":"tipoAliquotaICMS","valorAliquotaICMS":10.5,"ativado":"ativado","idFuncionarioCadastro":112,"nomeFuncionarioCadastro":"nomeFuncionarioCadastro","dataCadastro":"2024-05-15T10:20:30","idMarca":115,"descMarca":"descMarca","balanca":117,"margemBrutaVenda":18.5,"pesoBruto":19.5,"pesoLiquido":20.5,"pontuacaoProgramaFidelidade":21.5,"localEstoque":"localEstoque","qtdProdutosFilhos":123,"idUnd":124,"nomeUnidadeVenda":"nomeUnidadeVenda","idCSOSN":126,"idPis":127,"idCofins":128,"idIPI":129,"ncm":"ncm","idOrigemICMS":131,"iva":32.5,"idSituacaoICMS":133,"calculaTaxaServico":134,"valorPercentualTaxaServico":35.5,"prazoDiasValidade":136,"referencia":"referencia","nomeProdutoNotaFiscal":"nomeProdutoNotaFiscal","nomeProdutoCupom":"nomeProdutoCupom","idFornecedor":140,"permiteQtdAdicional":141,"percentualReducaoBaseCalculoICMS":42.5,"aliquotaFundoCombatePobreza":43.5,"codigoANP":"codigoANP","descricaoANP":"descricaoANP","aliquotaIPI":46.5,"percentualGLPNacional":47.5,"percentualGLPImportado":48.5,"comissaoVenda":49.5,"descTIPOICMS":"descTIPOICMS","descCST":"descCST","codigoCST":"codigoCST","descOrigemICMS":"descOrigemICMS","descCSOSN":"descCSOSN","descIPI":"descIPI","descPIS":"descPIS","descCOFINS":"descCOFINS","idPKComposicao":158,"cfopEstadual":"cfopEstadual","cfopInterEstadual":"cfopInterEstadual","aliquotaPIS":61.5,"aliquotaCOFINS":62.5,"cest":"cest","cfopsaT2":"cfopsaT2","csosnsaT2":165,"descCSOSNSAT2":"descCSOSNSAT2","cbsCst":"cbsCst","cbsClassificacao":"cbsClassificacao","cbsAliquota":69.5,"ibsEstadualAliquota":70.5,"ibsMunicipalAliquota":71.5,"lojaVirtualAtivo":"lojaVirtualAtivo","lojaVirtualProdutoUsado":"lojaVirtualProdutoUsado","requerSelecaoAdicional":174,"adicionalObrigatorio":175,"msgPadraoNFe":"msgPadraoNFe","qtdParaPrecoAtacado":77.5,"fatorConversaoCompras":78.5,"naoDisponibilizaVenda":179,"codigoNFePersonalizado":"codigoNFePersonalizado","impostoAplicado":81.5,"naoGerenciaEstoque":182,"integraLojaVirtual":"integraLojaVirtual","descricaoLojaVirtual":"descricaoLojaVirtual","estoqueMinimo":85.5})", [](const JsonRead::Value &j) { (void)Produto::fromJson(j); }, {}},
    {"Paises", R"({"idPais":101,"pais":"pais","codigoIbge":"codigoIbge"})", [](const JsonRead::Value &j) { (void)Paises::fromJson(j); }, {}},
    {"OS", R"({"servicos":[{"descricaoServicoAdicional":"a","descricaoServicoPrincipal":"b","idFilial":1,"idOrganizacao":2,"idOs":3,"idOsServico":4,"idServico":5,"preco":6.5,"sequencia":7,"tecnicoResponsavel":8,"servico":"s"}],"produtos":[{"descricao":"descricao","idFilial":102,"idOrganizacao":103,"idOs":104,"idOsProduto":105,"idProduto":106,"preco":7.5,"precoCusto":8.5,"qtd":9.5,"sequencia":110,"local":"local"}],"medias":[{"base64Content":"aGk=","key":"k","mimeType":"image/png"}],"idcontareceberos":101,"tecnicoresponsavel":"tecnicoresponsavel","totalprodutos":3.5,"totalservicos":4.5,"cidadecliente":"cidadecliente","formapagamento":"formapagamento","qtdcfesemitidos":107,"faturada":"faturada","descServicosExecutados":"descServicosExecutados","descProdutosUtilizados":"descProdutosUtilizados","dadoscompracliente":"dadoscompracliente","idOs":112,"idOrganizacao":113,"idFilial":114,"idCliente":115,"idFormaPagamento":116,"statusOs":"statusOs","dataEmissao":"2024-05-19T10:20:30","dataEmissaoBd":"2024-05-20T10:20:30","descricaoProblemaRelatado":"descricaoProblemaRelatado","descricaoProblemaEncontrado":"descricaoProblemaEncontrado","obs":"obs","status":"status","idFuncionarioEmissao":124,"idFuncionarioUltimaEdicao":125,"dataUltimaEdicao":"2024-05-27T10:20:30","idFuncionarioExclusao":127,"dataExclusao":"2024-05-01T10:20:30","idTecnicoResponsavel":129,"idVeiculo":130,"idEquipamento":131,"placa":"placa","serie":"serie","idTabelaPrecosProdutos":134,"proximaRevisao":"proximaRevisao","idContaReceber":136,"dataAtualizacaoContaReceber":"2024-05-10T10:20:30","idFuncionarioFaturamento":138,"qtdParcelamentoFaturamento":139,"atendimento":"atendimento","km":"km","informacoesGeraisOs":"informacoesGeraisOs","razaoSocial":"razaoSocial","cpf":"cpf","fantasia":"fantasia","nome":"nome","tipoPessoa":"tipoPessoa","cnpj":"cnpj","ie":"ie","cepCorrespondencia":"cepCorrespondencia","emailsRecebeNfe":"emailsRecebeNfe","bairroCorrespondencia":"bairroCorrespondencia","numeroCorrespondencia":"numeroCorrespondencia","logradouroCorrespondencia":"logradouroCorrespondencia","telefoneFixo":"telefoneFixo","telefoneCelular":"telefoneCelular","nomeIndentificacaoFilial":"nomeIndentificacaoFilial","nomeFantasiaFilial":"nomeFantasiaFilial","foneFilial":"foneFilial","logradouroFilial":"logradouroFilial","numeroFilial":"numeroFilial","cidadeFilial":"cidadeFilial","ufFilial":"ufFilial","cepFilial":"cepFilial"})", [](const JsonRead::Value &j) { (void)OS::fromJson(j); }, {}},
    {"Servico", R"({"idServico":101,"idOrganizacao":102,"nome":"nome","preco":4.5,"dataCadastro":"2024-05-06T10:20:30","idFuncionarioCadastro":106,"status":"status","dataExclusao":"2024-05-09T10:20:30","idFuncionarioExclusao":109})", [](const JsonRead::Value &j) { (void)Servico::fromJson(j); }, {}},
    {"Responsavel", R"({"idResponsavel":1,"nome":"n","status":"True"})", [](const JsonRead::Value &j) { (void)Responsavel::fromJson(j); }, {"status"}},
    {"EquipamentoOS", R"({"idEquipamento":1,"serie":"s","idFabricante":2,"dataCadastro":"2024-05-01T10:00:00","idFuncionarioCadastro":3,"status":"A","idCliente":4,"idOrganizacao":5})", [](const JsonRead::Value &j) { (void)EquipamentoOS::fromJson(j); }, {}},
    {"VeiculoOs", R"({"idVeiculo":1,"placa":"p","idFabricante":2,"dataCadastro":"2024-05-01T10:00:00","idFuncionarioCadastro":3,"status":"A","idCliente":4,"idOrganizacao":5})", [](const JsonRead::Value &j) { (void)VeiculoOs::fromJson(j); }, {}},
    {"FabricanteOS", R"({"idOsFabricante":101,"fabricante":"fabricante","idOrganizacao":103,"tipo":"tipo","idFuncionarioExclusao":105,"dataExclusao":"2024-05-07T10:20:30","status":"True","idFuncionarioCadastro":108,"dataCadastro":"2024-05-10T10:20:30"})", [](const JsonRead::Value &j) { (void)FabricanteOS::fromJson(j); }, {"status"}},
    {"Modelos", R"({"idOsmodelo":101,"idOrganizacao":102,"modelo":"modelo","dataRegistroBd":"2024-05-05T10:20:30","status":"True","idFuncionarioCadastro":106,"idFuncionarioExclusao":107,"tipo":"tipo"})", [](const JsonRead::Value &j) { (void)Modelos::fromJson(j); }, {"status"}},
    {"ContasPagar", R"({"idContaPagar":1,"idFilial":2,"fornecedor":{"idPessoa":3},"valor":1.5,"descricao":"d","dataVencimento":"2024-05-01T00:00:00","dataLancamento":"2024-05-01T00:00:00","qtdParcelamento":1,"parcelas":[{"idContaParcelamento":101,"idConta":102,"numeroParcela":103,"valorParcela":4.5,"dataVencimento":"2024-05-06T10:20:30","dataPagamento":"2024-05-07T10:20:30","parcelaPaga":true}],"dataPagamento":"2024-05-01T00:00:00","contaPaga":true})", [](const JsonRead::Value &j) { (void)ContasPagar::fromJson(j); }, {}},
    {"ContaReceber", R"({"idContaReceber":1,"idFilial":2,"cliente":{"idPessoa":3},"valorTotal":1.5,"descricao":"d","dataVencimento":"2024-05-01T00:00:00","dataLancamento":"2024-05-01T00:00:00","qtdParcelamento":1,"parcelas":[{"idContaParcelamento":101,"idConta":102,"numeroParcela":103,"valorParcela":4.5,"dataVencimento":"2024-05-06T10:20:30","dataPagamento":"2024-05-07T10:20:30","parcelaPaga":true}],"dataPagamento":"2024-05-01T00:00:00","contaPaga":true})", [](const JsonRead::Value &j) { (void)ContaReceber::fromJson(j); }, {}},
    {"FormasPagamentos", R"({"idFormaPagamento":101,"idFormaPagamentoFilal":102,"idFilial":103,"formaPagamento":"formaPagamento","nomeFilial":"nomeFilial","qtdParcelamentoMaximo":106,"idOrganizacao":107,"percentualTaxaAdministracao":8.5,"periodoCreditoCaixa":109,"liberaContasReceber":"liberaContasReceber","liberaContasPagar":"liberaContasPagar","nomeFormaPagamentoPDV":"nomeFormaPagamentoPDV","confirmaPagamentoDireto":113,"jurosEmValor":14.5,"jurosEmPercentual":15.5,"multaEmValor":16.5,"multaEmPercentual":17.5,"formaPagamentoEhChequeRequerTodosCampos":"formaPagamentoEhChequeRequerTodosCampos","periodicidadeParcela":"periodicidadeParcela","idContaBancariaIntegracaoBoleto":120,"idContaBancariaConciliacao":121,"formaPagamentoAVista":"formaPagamentoAVista","percentualDescontoPedidoERP":23.5,"contaInvervaloVencimentoPedidoERPDataEntrega":"contaInvervaloVencimentoPedidoERPDataEntrega","ajustaVencimentoContaReceberEmissaoNota":"ajustaVencimentoContaReceberEmissaoNota"})", [](const JsonRead::Value &j) { (void)FormasPagamentos::fromJson(j); }, {}},
    {"Cupom", R"({"cupom":{"itensCupom":[{"idItemVendaCupom":101,"idOrganizacao":102,"idFilial":"203","idProduto":104,"idPdv":105,"idOperador":"206","cupomFiscal":"207","codigoBarras":"codigoBarras","codigoNFePersonalizado":"codigoNFePersonalizado","qtd":10.5,"preco":"11,25","tipoAliquotaImposto":"tipoAliquotaImposto","desconto":"13,25","valorAliquotaImposto":"14,25","numeroCaixa":"215","cpfCnpj":"cpfCnpj","statusItem":"statusItem","sequencia":"218","nomeProduto":"nomeProduto","siglaUnidadeVenda":"siglaUnidadeVenda","precoCusto":21.5,"aliquotaIPI":"22,5","aliquotaIVA":"23,5","aliquotaICMS":"1.5","idCSOSN":125,"ncm":"ncm","cest":"cest","idCSTICMS":"228","idCofins":"229","aliquotaCOFINS":"30,25","idIpi":"231","idPis":"232","aliquotaPIS":"33,25","idOrigemICMS":134,"idVendedor":135,"msgPadraoNFe":"msgPadraoNFe","codigoANP":"codigoANP","descricaoANP":"descricaoANP","nomeProdutoNota":"nomeProdutoNota","cfopEstadual":"cfopEstadual","cfopInterEstadual":"cfopInterEstadual","sequenciaUnidadeVariacao":142,"qtdUnidadeVariacao":143,"pesoLiquido":"44,5","pesoBruto":"45,5","percentualGLPNacional":"46,5","percentualGLPImportado":"47,5"}],"finalizadorasCupom":[{"idPagamento":101,"idOrganizacao":102,"idEmpresa":"203","cupom":"204","formaPagamento":"formaPagamento","valorPago":"6,25","dataPagamento":"2024-05-08T10:20:30","idCliente":108,"idOperador":109,"totalCupom":10.5,"idPdv":111,"numeroCaixa":"212","codigoBandeira":113,"autorizacaoCartao":"autorizacaoCartao","tipoCupom":"tipoCupom","idVendedor":116,"nomeVendedor":"nomeVendedor","desconto":18.5,"qtdParcelas":119,"dataRegistroBD":"2024-05-21T10:20:30","troco":21.5,"totalGeral":"22,5","qtdItens":123,"statusCupom":"statusCupom","motivoCancelamento":"motivoCancelamento","dataCancelamento":"2024-05-27T10:20:30","idContaReceberFidelidade":127,"nomeCliente":"nomeCliente","dataPagamentoFormatoDiaMesAno":"2024-05-02T10:20:30","macAdressOrigemVenda":"macAdressOrigemVenda","origemCanalVendas":"origemCanalVendas","ipOrigemVenda":"ipOrigemVenda","dadosClienteEntrega":"dadosClienteEntrega","dadosOrcamentoLocal":"dadosOrcamentoLocal","dadosClienteEntregaIdClienteLocal":135,"percentualComissaoVendedor":136,"idOrcamentoLocal":137,"dadosClientePontuacao":"dadosClientePontuacao","qtdCfeEmitidos":139,"sequenciaPagamento":140}],"carneCrediarioFidelidade":[{"idCupom":101,"nomeCliente":"nomeCliente","idCliente":103,"dataCompra":"2024-05-05T10:20:30","parcelasDetalhadas":[{"idParcelaLocal":101,"idCupom":102,"numeroParcela":103,"valorParcela":"4,5","vencimento":"2024-05-06T10:20:30"}]}],"numeroCupom":"15","valor":"10,5","data":"01/05/2024","operador":"op","documento":"doc","qtdCfeEmitidos":1,"nomeVendedor":"v","troco":0.5,"idOperador":2,"nomeClienteFidelidade":"n","codigoClienteFidelidade":"9","desconto":"0","numeroCaixa":101,"idFilial":"3","tipoCupom":"V","idOrcamentoLocal":4,"dadosClienteEntregaIdClienteLocal":5,"dadosOrcamentoLocal":"o","dadosClienteEntrega":"e","dadosClientePontuacao":"p"},"nfces":[{"idNfce":101,"idOrganizacao":102,"idFilial":103,"origemVenda":"origemVenda","numeroNfce":105,"chave":"chave","cpfcnpj":"cpfcnpj","autorizacaoProtocolo":"autorizacaoProtocolo","autorizacaoData":"2024-05-10T10:20:30","dataEmissao":"2024-05-11T10:20:30","dataRegistroBd":"2024-05-12T10:20:30","jsonItens":"jsonItens","statusAutorizacao":113,"statusCancelamento":114,"caixa":115,"idOperador":116,"nomeOperador":"nomeOperador","email":"email","uuidNfce":"uuidNfce","xmlproc":"xmlproc","xmlprocCancelamento":"xmlprocCancelamento","valorTotalNota":22.5,"statusFinal":"statusFinal","numeroCupom":124,"numeroMesa":125,"numeroDelivery":126,"pdfbase64":"pdfbase64","xmlInutilizacao":"xmlInutilizacao","dataInutilizacao":"2024-05-02T10:20:30","idPedidoErp":130,"idOs":131}]})", [](const JsonRead::Value &j) { (void)Cupom::fromJson(j); }, {"valor", "troco", "desconto", "aliquotaIPI", "aliquotaIVA", "aliquotaICMS", "pesoLiquido", "pesoBruto", "percentualGLPNacional", "percentualGLPImportado", "totalGeral", "valorParcela"}},
    {"TicketVenda", R"({"ticket":"dA==","contrato":"Yw==","crediario":["Y3I=","Y3M="]})", [](const JsonRead::Value &j) { (void)TicketVenda::fromJson(j); }, {}},
    {"NFCe", R"({"idNfce":101,"idOrganizacao":102,"idFilial":103,"origemVenda":"origemVenda","numeroNfce":105,"chave":"chave","cpfcnpj":"cpfcnpj","autorizacaoProtocolo":"autorizacaoProtocolo","autorizacaoData":"2024-05-10T10:20:30","dataEmissao":"2024-05-11T10:20:30","dataRegistroBd":"2024-05-12T10:20:30","jsonItens":"jsonItens","statusAutorizacao":113,"statusCancelamento":114,"caixa":115,"idOperador":116,"nomeOperador":"nomeOperador","email":"email","uuidNfce":"uuidNfce","xmlproc":"xmlproc","xmlprocCancelamento":"xmlprocCancelamento","valorTotalNota":22.5,"statusFinal":"statusFinal","numeroCupom":124,"numeroMesa":125,"numeroDelivery":126,"pdfbase64":"pdfbase64","xmlInutilizacao":"xmlInutilizacao","dataInutilizacao":"2024-05-02T10:20:30","idPedidoErp":130,"idOs":131})", [](const JsonRead::Value &j) { (void)NFCe::fromJson(j); }, {}},
    {"NFe", R"({"destinatario":{"idPessoa":1},"transportadora":{"idPessoa":2},"volumes":[{"idVolumesNfeNuvemFiscal":101,"idNfe":102,"idOrg":103,"idFilial":104,"qVol":105,"esp":"esp","marca":"marca","nVol":"nVol","pesoL":9.5,"pesoB":10.5}],"itens":[{"idItensNfeNuvemFiscal":101,"idNfeNuvemFiscal":102,"idOrg":103,"idFilial":104,"cProd":"cProd","cEan":"cEan","xProd":"xProd","ncm":"ncm","cfop":"cfop","unidade":"unidade","quant":11.5,"valor":12.5,"cEanTrib":"cEanTrib","indTot":114,"vDesc":15.5,"vOutro":16.5,"vFrete":17.5,"vSeg":18.5,"pDevol":19.5,"vIpidevol":20.5,"aliquotaIcms":21.5,"aliquotaIva":22.5,"csosn":"csosn","idOrigemIcms":124,"unidadeVenda":"unidadeVenda","idIpi":126,"aliquotaIpi":27.5,"cEnqIpi":"cEnqIpi","idPis":129,"aliquotaPis":30.5,"idCofins":131,"aliquotaCofins":32.5,"cbsCst":"cbsCst","cbsClassificacao":"cbsClassificacao","cbsAliquota":35.5,"ibsEstadualAliquota":36.5,"ibsMunicipalAliquota":37.5}],"pagamentos":[{"idPagamentosNfeNuvemFiscal":101,"idNfe":102,"idOrg":103,"idFilial":104,"indPag":105,"identificador":"identificador","formaPagamento":"formaPagamento","vPag":8.5}],"cartasDeCorrecao":[{"idNfeNuvemFiscalCartaCorrecao":101,"uuidNfeNuvemFiscalCartaCorrecao":"uuidNfeNuvemFiscalCartaCorrecao","uuidCartaCorrecaoNfeAssinador":"uuidCartaCorrecaoNfeAssinador","uuidNfeAssinadorXml":"uuidNfeAssinadorXml","correcao":"correcao","base64PdfCartaCorrecao":"base64PdfCartaCorrecao","xmlCartaCorrecao":"xmlCartaCorrecao","statusFinal":"statusFinal"}],"nfe":{"idNfeNuvemFiscal":101,"uuidNfe":"uuidNfe","uuidNfeLocal":"uuidNfeLocal","idOrg":104,"idFilial":105,"origem":"origem","valorTotal":7.5,"dataRegistroBd":"2024-05-09T10:20:30","dataEmissao":"2024-05-10T10:20:30","serieNfe":"serieNfe","numeroNfe":111,"idUnicoNfeNuvemFiscal":"idUnicoNfeNuvemFiscal","chave":"chave","statusFinal":"statusFinal","base64PdfDanfe":"base64PdfDanfe","xmlNfeProcessada":"xmlNfeProcessada","xmlNfe":"xmlNfe","xmlProtocolo":"xmlProtocolo","xmlCancelamento":"xmlCancelamento","xmlInutiliacao":"xmlInutiliacao","protocoloAutorizacao":"protocoloAutorizacao","idCliente":122,"email":"email","wpp":"wpp","natOp":"natOp","dhEmi":"2024-05-27T10:20:30","tpNf":127,"idDest":128,"cMunFg":"cMunFg","tpEmis":130,"finNfe":131,"indFinal":132,"indPres":133,"procEmi":134,"verProc":"verProc","dhSaiEnt":"2024-05-09T10:20:30","infCpl":"infCpl","modFrete":138,"vServFrete":39.5,"vBcretFrete":40.5,"pIcmsretFrete":41.5,"vIcmsretFrete":42.5,"cfopfrete":43.5,"cMunFgfrete":44.5,"placaVeiculoFrete":"placaVeiculoFrete","siglaUfVeiculoFrete":"siglaUfVeiculoFrete","codAnttveiculoFrete":"codAnttveiculoFrete","vagaoFrete":"vagaoFrete","balsaFrete":"balsaFrete","vTroco":50.5,"base64PdfPreviaDanfe":"base64PdfPreviaDanfe"}})", [](const JsonRead::Value &j) { (void)NFe::fromJson(j); }, {}},
    {"NFSe", R"({"idNfse":101,"idFilial":102,"idOrganizacao":103,"base64Pdf":"base64Pdf","clienteEndBairro":"clienteEndBairro","clienteEndComplemento":"clienteEndComplemento","clienteEndEmitenteCep":"clienteEndEmitenteCep","clienteEndLogradouro":"clienteEndLogradouro","clienteEndMunicipioIbge":"clienteEndMunicipioIbge","clienteEndNumero":"clienteEndNumero","cnpjfilialEmitente":"cnpjfilialEmitente","codigoCnae":"codigoCnae","codigoIssqn":"codigoIssqn","codigoNbs":"codigoNbs","codigoTribNac":"codigoTribNac","dataAutorizacao":"2024-05-17T10:20:30","dataEmissao":"2024-05-18T10:20:30","dataInicioServico":"2024-05-19T10:20:30","dataRegistroBd":"2024-05-20T10:20:30","descricaoServicos":"descricaoServicos","xInfComp":"xInfComp","documentoClienteTomador":"documentoClienteTomador","emailEnvioAutorizacao":"emailEnvioAutorizacao","idClienteTomador":124,"idDps":"idDps","numNota":126,"idResponsavel":127,"nomeClienteTomador":"nomeClienteTomador","numeroOs":129,"serieNfseEmpresa":"serieNfseEmpresa","statusAutorizacao":131,"statusCancelamento":132,"statusFinal":"statusFinal","uuid":"uuid","valorTotal":35.5,"wppEnvioAutorizacao":"wppEnvioAutorizacao","xmlProc":"xmlProc","motivoRejeicao":"motivoRejeicao","emitido":true})", [](const JsonRead::Value &j) { (void)NFSe::fromJson(j); }, {}},
    {"Cnae", R"({"idCnae":1,"codigo":"c","descricao":"d"})", [](const JsonRead::Value &j) { (void)Cnae::fromJson(j); }, {}},
    {"CodTribNac", R"({"idNfseCodigoTributacaoNacional":1,"codTributacao":"c","descricao":"d","codigoDescricao":"cd"})", [](const JsonRead::Value &j) { (void)CodTribNac::fromJson(j); }, {}},
    {"Issqn", R"({"idRetaImpostoIssqnNfse":1,"codIssqn":"c","descricao":"d"})", [](const JsonRead::Value &j) { (void)Issqn::fromJson(j); }, {}},
    {"Nbs", R"({"idNbs":1,"codigo":"c","descricao":"d","codigoDescricao":"cd"})", [](const JsonRead::Value &j) { (void)Nbs::fromJson(j); }, {}},
    {"Mdfe", R"({"mdfe":{"idMdfeNuvemFiscal":101,"uuidMdfe":"uuidMdfe","uuidMdfeLocal":"uuidMdfeLocal","idOrg":104,"idFilial":105,"origem":"origem","dataRegistroBd":"2024-05-08T10:20:30","serieMdfe":108,"numeroMdFe":109,"idUnicoNfeNuvemFiscal":"idUnicoNfeNuvemFiscal","chave":"chave","statusFinal":"statusFinal","base64PdfDanfe":"base64PdfDanfe","base64pdfEnceramento":"base64pdfEnceramento","xmlEnceramento":"xmlEnceramento","xmlMdfeProcessada":"xmlMdfeProcessada","xmlMdfe":"xmlMdfe","xmlProtocolo":"xmlProtocolo","xmlCancelamento":"xmlCancelamento","base64pdfCancelamento":"base64pdfCancelamento","xmlInutiliacao":"xmlInutiliacao","protocoloAutorizacao":"protocoloAutorizacao","email":"email","wpp":"wpp","dataEmissao":"2024-05-26T10:20:30","modal":126,"ufIni":"ufIni","ufFim":"ufFim","totVCarga":29.5,"totCUnid":"totCUnid","totQCarga":31.5,"infModalVersaoModal":"infModalVersaoModal","infModalRodoPlaca":"infModalRodoPlaca","infModalRodoTara":134,"infModalRodoTpRod":"infModalRodoTpRod","infModalRodoTpCar":"infModalRodoTpCar"},"condutores":[{"nome":"n","cpf":"c"}],"municipioDescarrega":[{"idCidade":1,"chCtes":["a"],"chNFes":["b"],"chMDFes":["c"]}],"municipioCarrega":[1,2]})", [](const JsonRead::Value &j) { (void)Mdfe::fromJson(j); }, {}},
    {"Impostos", R"({"situacaoTributacaoIcms":[{"idImpostoSituacaoTributacaoIcms":1,"codigo":"c","situacaoTributaria":"t"}],"impostosOrigemIcms":[{"idOrigemIcms":1,"codigo":"c","origem":"o"}],"ipi":[{"idIpi":1,"codigo":"c","ipi":"i"}],"pis":[{"idPis":1,"codigo":"c","pis":"p"}],"cofins":[{"idCofins":1,"codigo":"c","cofins":"c"}],"csons":[{"idCsosn":1,"codigo":"c","csosn":"c"}],"cfopEntradaEstadual":[{"idCfop":1,"codigo":"c","cfop":"f","entradaSaida":"S","devolucao":0,"naturezaOperacao":"n","cfopCombustivel":0,"cfopExigeChaveReferenciada":0,"calculaImpostoIbpt":0}],"cfopEntradaInterestadual":[{"idCfop":1,"codigo":"c","cfop":"f","entradaSaida":"S","devolucao":0,"naturezaOperacao":"n","cfopCombustivel":0,"cfopExigeChaveReferenciada":0,"calculaImpostoIbpt":0}],"cfopSaidaEstadual":[{"idCfop":1,"codigo":"c","cfop":"f","entradaSaida":"S","devolucao":0,"naturezaOperacao":"n","cfopCombustivel":0,"cfopExigeChaveReferenciada":0,"calculaImpostoIbpt":0}],"cfopSaidaInterestadual":[{"idCfop":1,"codigo":"c","cfop":"f","entradaSaida":"S","devolucao":0,"naturezaOperacao":"n","cfopCombustivel":0,"cfopExigeChaveReferenciada":0,"calculaImpostoIbpt":0}],"cbsCsts":[{"idCstcbsibs":1,"codigoCst":"c","descricaoCst":"d","literalDescricao":"l","status":"s"}],"cbsClasTrib":[{"idClassTribCbsibs":1,"codigoCst":"c","codigoClassificacao":"cc","descricaoClassificacao":"d","literalDescricao":"l","status":"s"}]})", [](const JsonRead::Value &j) { (void)Impostos::fromJson(j); }, {}},
    };
    return list;
}

// Int and Real are kept apart because the rule between them runs one way: a whole number may stand
// in a real-number key, but a fraction in a whole-number key must be refused.
enum class Kind { Null, Bool, Int, Real, Text, List, Object };

// Sorts a value into the classes that wrongKinds compares, so two values of equal Kind are never
// expected to fail merely for their type.
Kind kindOf(const Json &v)
{
    if (v.is_null())
        return Kind::Null;
    if (v.is_boolean())
        return Kind::Bool;
    // Must come before the is_number test, which is also true for integers; the other way round
    // 101 would be Real. Unsigned values count here too, so 18446744073709551615 is Int.
    if (v.is_number_integer())
        return Kind::Int;
    if (v.is_number())
        return Kind::Real;
    if (v.is_string())
        return Kind::Text;
    if (v.is_array())
        return Kind::List;
    // Parsed JSON text has no further type once the six tests above have said no.
    return Kind::Object;
}

// Every place in the object: keys of objects and elements of lists, nested ones included.
void collect(const Json &v, const Json::json_pointer &at, QList<Json::json_pointer> &out)
{
    // A scalar matches neither branch and adds nothing, which ends the recursion. The root itself
    // is never added, so a collected pointer always has a parent, and keysRemoved relies on that.
    if (v.is_object()) {
        for (const auto &[key, child] : v.items()) {
            // The parent goes in before its children. For {"idsClassificacao":[1,2]} the result is
            // /idsClassificacao, /idsClassificacao/0, /idsClassificacao/1, so the list is tested
            // as a whole and then element by element.
            out.append(at / key);
            collect(child, at / key, out);
        }
    } else if (v.is_array()) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            // Dividing by a number appends the index as a path part; back() later returns it as
            // text, which is why keysRemoved has to convert it again.
            out.append(at / i);
            collect(v[i], at / i, out);
        }
    }
}

// Reads and reports "ok" or "FAIL"; anything but AppError escapes and fails the test.
QString runOne(const Reader &r, const JsonRead::Value &input)
{
    return outcome([&] {
        // Reaching the next line is what counts as success; an AppError thrown here skips it.
        r.read(input);
        return QStringLiteral("ok");
    });
}

// The same, read as a nlohmann value and as a simdjson document: both must agree.
QString run(const Reader &r, const Json &input)
{
    // The nlohmann result is taken first and is the one handed back; the second read only serves
    // to confirm it.
    const QString got = runOne(r, input);
    // Held in a named local so that the parsed document outlives the read made through its root.
    const JsonRead::Document doc = document(input);
    const QString fromDocument = runOne(r, doc.root());
    // The comparison covers the outcome alone: two reads that both give "ok" are not checked for
    // equal fields. qFail is called directly because the QFAIL macro contains a bare return, which
    // a function returning QString cannot use. It records the failure and carries on, so the
    // caller still gets a result and the sweep continues. The input is cut to 200 characters to
    // keep the message readable.
    if (fromDocument != got)
        QTest::qFail(qPrintable(QStringLiteral("nlohmann %1, simdjson %2: %3")
                                    .arg(got, fromDocument, QString::fromStdString(input.dump().substr(0, 200)))),
                     __FILE__, __LINE__);
    return got;
}

// Nested values are spliced in as text and parsed, so that no deep value is ever copied.
Json withDeep(const Json &fixture, const Json::json_pointer &at, int depth, bool objects)
{
    // Copies the shallow fixture only. Copying a nlohmann value recurses once per level, so a nest
    // thousands of levels deep must not exist before this point.
    Json marked = fixture;
    // The literal is split because d and e are hex digits: "\x01deep" in one piece would be read
    // as a single longer escape. A control character keeps the marker distinct from the fixture
    // texts, none of which holds one. When the pointer names a key that is absent, this assignment
    // creates it, and deeplyNested uses that for its unknown key.
    marked[at] = "\x01" "deep";
    std::string text = marked.dump();
    std::string deep;
    // An object level costs five characters to open and one to close, so 4000 levels and the inner
    // 1 take 24001 characters. A list level needs only two. The cast comes before the
    // multiplication, so the product is worked out in size_t and not in int.
    deep.reserve(std::size_t(depth) * 6 + 2);
    for (int i = 0; i < depth; ++i)
        deep += objects ? "{\"a\":" : "[";
    // A scalar at the bottom makes the innermost level complete. With depth 2 the text is [[1]] or
    // {"a":{"a":1}}.
    deep += "1";
    for (int i = 0; i < depth; ++i)
        deep += objects ? "}" : "]";
    const std::string mark = "\"\\u0001deep\"";
    text.replace(text.find(mark), mark.size(), deep);
    // nlohmann's own parser: JsonRead::parse refuses nests this deep before a reader sees them.
    return Json::parse(text);
}

// Depth used at each place of a fixture, once with lists and once with objects. The two checks on
// the whole input multiply it by 25, which gives 100000 levels.
constexpr int deepLevels = 4000;

} // namespace

// Qt Test runs the slots in the order declared, so fixturesRead reports a broken fixture before
// the mutating tests build on it. A failure there does not stop the others.
class RecordsSweepTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void fixturesRead();
    void notObjects();
    void truncatedText();
    void keysRemoved();
    void wrongKinds();
    void deeplyNested();
};

// Qt Test recognises this name and treats its rows as global data, repeating the test functions
// for each row. The row tag is the reader's name, so a failure report shows which reader was being
// fed.
void RecordsSweepTest::initTestCase_data()
{
    // The column name and type must match the QFETCH_GLOBAL in FOR_EACH_READER, which looks the
    // value up by both.
    QTest::addColumn<int>("index");
    for (int i = 0; i < readers().size(); ++i)
        QTest::newRow(readers().at(i).name) << i;
}

// A macro and not a function, because it has to declare index, reader and fixture in the scope of
// the test that uses it. It can therefore appear only once per scope. The last line has no
// semicolon; the caller supplies it. The fixture is const, so a test has to copy it before
// changing anything.
#define FOR_EACH_READER()                                                                                            \
    QFETCH_GLOBAL(int, index);                                                                                       \
    const Reader &reader = readers().at(index);                                                                      \
    const Json fixture = Json::parse(reader.fixture)

// The baseline for the other tests: a "FAIL" after a change means something only if the unchanged
// fixture reads as "ok" in both libraries.
void RecordsSweepTest::fixturesRead()
{
    FOR_EACH_READER();
    QCOMPARE(run(reader, fixture), QStringLiteral("ok"));
}

// Covers null, scalars and lists, and also the empty object, which has the right type but none of
// the required keys.
void RecordsSweepTest::notObjects()
{
    FOR_EACH_READER();
    // The list holding one empty object checks that a reader does not quietly take the first
    // element as its record. QVERIFY2 leaves the function on the first miss, so the inputs after
    // it are not tried for that reader; the input text serves as the message.
    for (const char *text : {"null", "true", "0", "1.5", "\"x\"", "[]", "[{}]", "{}"})
        QVERIFY2(run(reader, Json::parse(text)) == "FAIL", text);
}

void RecordsSweepTest::truncatedText()
{
    FOR_EACH_READER();
    // Compact text whose last character is the brace closing the root object, so any shorter
    // prefix is incomplete JSON.
    const std::string text = fixture.dump();
    // Starts with the empty text and never reaches the full one, which would read successfully.
    // The Paises fixture is 54 characters long, so the cuts run 0, 3, 6 up to 51 and give 18
    // prefixes.
    for (std::size_t cut = 0; cut < text.size(); cut += 3) {
        const QByteArray prefix = QByteArray::fromStdString(text.substr(0, cut));
        // Parsing sits inside the callback with the read, so an AppError from either becomes
        // "FAIL", while any other exception still escapes.
        const QString got = outcome([&] {
            reader.read(JsonRead::parse(prefix));
            return QStringLiteral("ok");
        });
        QVERIFY2(got == "FAIL", prefix.constData());
        // The same prefix through the entry point that reports bad text by its return value and
        // not by throwing; the two must agree that the text is unusable.
        QVERIFY2(!JsonRead::Document::tryParse(prefix), prefix.constData());
    }
}

// Takes out one key or list element at a time. Either outcome is accepted for a single removal,
// because the key may be optional, but run still demands that both libraries agree and that only
// AppError is thrown.
void RecordsSweepTest::keysRemoved()
{
    FOR_EACH_READER();
    QList<Json::json_pointer> places;
    collect(fixture, Json::json_pointer(), places);
    int failures = 0;
    for (const auto &at : places) {
        // A fresh copy for each place, so that removals do not add up and the remaining pointers
        // still lead to the values they were collected for.
        Json changed = fixture;
        // A reference into the copy, so the erase below changes what run is given. For
        // /idsClassificacao/1 the parent is the list and back() is "1".
        Json &parent = changed[at.parent_pointer()];
        // The two containers need different erase calls: an object takes the key as text, a list
        // takes a number. Giving a list the text form would throw a nlohmann type error instead of
        // removing the element.
        if (parent.is_object())
            parent.erase(at.back());
        else
            parent.erase(std::stoul(at.back()));
        // The comparison adds 1 for a failed read and 0 for a successful one.
        failures += run(reader, changed) == "FAIL";
    }
    QVERIFY(failures > 0); // at least the required keys
}

// A value of another kind than the fixture's fails the read, except where the key takes any
// value, a null (optional keys accept it), and a whole number in a real-number key.
void RecordsSweepTest::wrongKinds()
{
    FOR_EACH_READER();
    QList<Json::json_pointer> places;
    collect(fixture, Json::json_pointer(), places);
    // Besides one plain value of each kind, these are the extremes: a 10000-character string, the
    // smallest signed and the largest unsigned 64-bit integer, and a real number near the top of
    // the double range. The smallest integer is written as a subtraction because
    // 9223372036854775808 does not fit a long long literal.
    const QList<Json> others = {nullptr, true, 7, 7.5, "x", Json::array(), Json::object(), Json::array({1, "a"}),
                                std::string(10000, 'z'), -9223372036854775807LL - 1, 18446744073709551615ULL, 1e308};
    for (const auto &at : places) {
        // Taken from the untouched fixture and not from the copy, so the original kind is still
        // known after the replacement.
        const Json &original = fixture[at];
        const Kind was = kindOf(original);
        const bool loose = reader.anyKeys.contains(QString::fromStdString(at.back()));
        for (const Json &value : others) {
            Json changed = fixture;
            changed[at] = value;
            // Runs before the exemptions are considered, so exempt combinations are still checked
            // for stray exceptions and for agreement between the libraries. An oversized integer
            // in a whole-number key, for instance, may pass or fail but must do so alike in both.
            const QString got = run(reader, changed);
            const Kind now = kindOf(value);
            // For "idPais":101 in a strict reader, null, 7 and the two extreme integers are
            // skipped here, and the other eight values have to fail. For a real-number key such as
            // "preco":4.5 the exempt values are null, 7.5, 1e308 and the three integers. A null in
            // the fixture would give no kind to compare with.
            if (loose || was == Kind::Null || now == Kind::Null || now == was || (was == Kind::Real && now == Kind::Int))
                continue;
            // The message gives the path and the value, cut to 40 characters so the long string
            // does not flood the log.
            QVERIFY2(got == "FAIL", qPrintable(QString::fromStdString(at.to_string() + " = " + value.dump().substr(0, 40))));
        }
    }
}

// Checks that a reader turns down a nest by its kind or its missing keys, without following it to
// the bottom and exhausting the stack.
void RecordsSweepTest::deeplyNested()
{
    FOR_EACH_READER();
    QList<Json::json_pointer> places;
    collect(fixture, Json::json_pointer(), places);
    for (const auto &at : places) {
        // Loose keys are still fed the nest, but their outcome is left open because they take
        // lists and objects as well.
        const bool loose = reader.anyKeys.contains(QString::fromStdString(at.back()));
        for (const bool objects : {false, true}) {
            // Uses runOne because only the nlohmann form can carry a nest this deep to a reader.
            // The nest is built and released for each call, so one is held at a time.
            const QString got = runOne(reader, withDeep(fixture, at, deepLevels, objects));
            // Every list and object place expects elements or keys that a nest of
            // one-key objects or lists does not have.
            if (!loose && kindOf(fixture[at]) != Kind::Null)
                QVERIFY2(got == "FAIL", at.to_string().c_str());
        }
    }
    // The whole input one deep list, and an object nested deep under an unknown key.
    std::string deep(deepLevels * 25, '[');
    // As many closing brackets as opening ones, 100000 of each, so the text is well formed and the
    // refusal below can only come from its depth.
    deep += std::string(deepLevels * 25, ']');
    // Text nested that deep is refused already by the parser, before any reader sees it.
    QVERIFY_THROWS_EXCEPTION(AppError, JsonRead::parse(QByteArray::fromStdString(deep)));
    // The pointer names a key that no fixture has, so withDeep adds it beside the valid ones.
    // Success shows that a reader passes over unknown keys, even when the value under one is
    // 100000 objects deep.
    QCOMPARE(runOne(reader, withDeep(fixture, Json::json_pointer("/chaveDesconhecida"), deepLevels * 25, true)),
             QStringLiteral("ok"));
}

// The .moc include below supplies the meta-object code for the class, which is needed because a
// Q_OBJECT class is declared in this source file and not in a header. Without it the program would
// not link.
TARVICO_TEST_MAIN(RecordsSweepTest)
#include "records_sweep_test.moc"
