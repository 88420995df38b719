/*
 * Holds a service order as plain data: its own fields, the customer's and branch's data flattened
 * beside them, and lists of service lines, product lines and attachments. Each type is filled by a
 * static fromJson that takes a JSON value and returns the struct by value. In OS nearly every
 * single value is std::optional, so a missing number stays apart from zero and a missing text from
 * an empty one; test a field before dereferencing it.
 */
#pragma once

#include "models/produto_os.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include "models/json_read.h"
#include <optional>

// A service line of an order; every field but the main description is always present.
struct ServicoOS
{
    QString descricaoServicoAdicional;
    // Orders are saved with it as text or null.
    std::optional<QString> descricaoServicoPrincipal;
    int idFilial = 0;
    int idOrganizacao = 0;
    int idOs = 0;
    int idOsServico = 0;
    int idServico = 0;
    double preco = 0.0;
    int sequencia = 0;
    int tecnicoResponsavel = 0;
    QString servico;

    static ServicoOS fromJson(const JsonRead::Value &json);
};

// An attachment of an order, its content in base64.
struct Media
{
    // Base64 spends four characters on three bytes, and QString two bytes on a character: a 3 MB
    // file takes about 8 MB here.
    QString base64Content;
    QString key;
    QString mimeType;

    static Media fromJson(const JsonRead::Value &json);
};

// A service order with its customer's and branch's data as the server sends them with it.
// Built by its reader only.
struct OS
{
    int idOs = 0;
    int idcontareceberos = 0;
    std::optional<QString> tecnicoresponsavel;
    // The totals are stored values; changing servicos or produtos does not update them.
    std::optional<double> totalprodutos;
    std::optional<double> totalservicos;
    std::optional<QString> cidadecliente;
    std::optional<QString> formapagamento;
    std::optional<int> qtdcfesemitidos;
    std::optional<QString> faturada;
    // The lists are not optional: an order without lines and one whose lines were not set look the
    // same, an empty list.
    QList<ServicoOS> servicos;
    QList<ProdutoOS> produtos;
    std::optional<QString> descServicosExecutados;
    std::optional<QString> descProdutosUtilizados;
    std::optional<QString> dadoscompracliente;
    std::optional<int> idOrganizacao;
    std::optional<int> idFilial;
    std::optional<int> idCliente;
    std::optional<int> idFormaPagamento;
    std::optional<QString> statusOs;
    std::optional<QDateTime> dataEmissao;
    std::optional<QDateTime> dataEmissaoBd;
    std::optional<QString> descricaoProblemaRelatado;
    std::optional<QString> descricaoProblemaEncontrado;
    std::optional<QString> obs;
    std::optional<QString> status;
    std::optional<int> idFuncionarioEmissao;
    std::optional<int> idFuncionarioUltimaEdicao;
    std::optional<QDateTime> dataUltimaEdicao;
    std::optional<int> idFuncionarioExclusao;
    std::optional<QDateTime> dataExclusao;
    // Optional here, while each ServicoOS line has a plain tecnicoResponsavel, whose 0 is also its
    // unset value.
    std::optional<int> idTecnicoResponsavel;
    std::optional<int> idVeiculo;
    std::optional<int> idEquipamento;
    std::optional<QString> placa;
    std::optional<QString> serie;
    std::optional<int> idTabelaPrecosProdutos;
    std::optional<QString> proximaRevisao;
    // A separate field from idcontareceberos, which is a plain int and cannot tell none from 0.
    std::optional<int> idContaReceber;
    std::optional<QDateTime> dataAtualizacaoContaReceber;
    std::optional<int> idFuncionarioFaturamento;
    std::optional<int> qtdParcelamentoFaturamento;
    std::optional<QString> atendimento;
    // Text, so convert before comparing: as text "100000" sorts before "99999".
    std::optional<QString> km;
    std::optional<QString> informacoesGeraisOs;
    std::optional<QString> razaoSocial;
    std::optional<QString> cpf;
    std::optional<QString> fantasia;
    std::optional<QString> nome;
    std::optional<QString> tipoPessoa;
    std::optional<QString> cnpj;
    std::optional<QString> ie;
    std::optional<QString> cepCorrespondencia;
    std::optional<QString> emailsRecebeNfe;
    std::optional<QString> bairroCorrespondencia;
    std::optional<QString> numeroCorrespondencia;
    std::optional<QString> logradouroCorrespondencia;
    std::optional<QString> telefoneFixo;
    std::optional<QString> telefoneCelular;
    std::optional<QString> nomeIndentificacaoFilial;
    std::optional<QString> nomeFantasiaFilial;
    std::optional<QString> foneFilial;
    std::optional<QString> logradouroFilial;
    std::optional<QString> numeroFilial;
    std::optional<QString> cidadeFilial;
    std::optional<QString> ufFilial;
    std::optional<QString> cepFilial;
    QList<Media> medias;

    static OS fromJson(const JsonRead::Value &json);
};
